# Project document: saving and reopening a project of 10k activities (goal: each under 200 ms).
if(TARGET vq_document)
  vq_benchmark(bench_document LIBS vq_document vq_shell)
  if(TARGET vq_repositories)
    add_dependencies(bench_document vq_repositories)
  endif()
endif()
