# The system object's members against a module routine, called from script text the same way, and a
# script's ExpandAll over 100k grouped activities, and the type of an expression read without running it.
vq_benchmark(bench_script_types LIBS vq_script_types)
if(TARGET bench_script_types AND TARGET vq_repositories)
  add_dependencies(bench_script_types vq_repositories)
endif()
