# Presentation model: resolving and collecting the activities presentation of a 10k-activity project
# (goal: under 30 ms).
if(TARGET vq_presentation)
  vq_benchmark(bench_presentation LIBS vq_presentation)
  if(TARGET vq_repositories)
    add_dependencies(bench_presentation vq_repositories)
  endif()
endif()
