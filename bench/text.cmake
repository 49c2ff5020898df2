# Text editor core: inserting 1 MB in small pieces at random places, repainting the end of a long module.
vq_benchmark(bench_text LIBS vq_script_ide)
