# The chart base: quad index build, view query, hit test, element-index lookup and a row scan.
if(TARGET vq_charts)
  vq_benchmark(bench_chart_base LIBS vq_charts)
endif()
