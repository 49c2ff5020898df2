# Spin lock, atomic counter and growable array of the core runtime against the standard library.
vq_benchmark(bench_runtime LIBS vq_core)
