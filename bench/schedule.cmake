# Scheduling: the forward and backward passes over 10k and 100k activities with as many links (goals:
# 50 ms and 0.5 s), and the project's "Schedule" operation over 10k activities of the planning model,
# reading and writing the kernel's items.
if(TARGET vq_document)
  vq_benchmark(bench_schedule LIBS vq_document vq_shell)
  if(TARGET vq_repositories)
    add_dependencies(bench_schedule vq_repositories)
  endif()
endif()
