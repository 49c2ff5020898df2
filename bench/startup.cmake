# Start of the program to its first idle pass, on the default repository with a new project.
if(TARGET vq_shell AND TARGET vq_program_resources)
  vq_benchmark(bench_startup LIBS vq_shell vq_program_resources)
  add_dependencies(bench_startup vq_repositories vqQARTA1)
endif()
