# Data sets: synchronous collection of activities into a tree-data index, memory per row.
vq_benchmark(bench_collection LIBS vq_kernel)
