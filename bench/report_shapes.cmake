# Report bar codes: 100k texts made into symbols, a page of 200 bar-code cells painted, and a
# procedure diagram of 10k boxes drawn.
vq_benchmark(bench_report_shapes LIBS qarta_graphic_objects)
