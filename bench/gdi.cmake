# Full repaints through the GDI.
vq_benchmark(bench_gdi LIBS vq_win32)
