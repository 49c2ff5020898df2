# Data index: random inserts with row lookups, memory per row.
vq_benchmark(bench_index LIBS vq_kernel)
