# The whole program over a saved project of 100k activities: the time-location chart's tool made and
# built over the collected activities (goals: 80 ms and 40 MB beyond the open).
if(TARGET vq_shell AND TARGET vq_program_resources AND TARGET vq_charts)
  vq_benchmark(bench_chart_base_100k LIBS vq_shell vq_program_resources vq_charts)
  add_dependencies(bench_chart_base_100k vq_repositories vqQARTA1)
  target_compile_definitions(bench_chart_base_100k
                             PRIVATE VQ_PROJECT_GENERATOR="${CMAKE_SOURCE_DIR}/bench/whole_process/make_project.vqs")
endif()
