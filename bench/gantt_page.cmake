if(TARGET vq_gantt_core)
  vq_benchmark(bench_gantt_page LIBS vq_gantt_core)
endif()
