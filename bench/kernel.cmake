# Object kernel: item creation, property writes, project save and reopen.
vq_benchmark(bench_kernel LIBS vq_kernel)
