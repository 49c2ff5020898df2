# The system object's members against a module routine, called from script text the same way.
vq_benchmark(bench_script_types LIBS vq_script_types)
