# Report bar codes: 100k texts made into symbols, and a page of 200 bar-code cells painted.
vq_benchmark(bench_report_shapes LIBS qarta_graphic_objects)
