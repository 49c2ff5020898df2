# Forms: building the activities page from the default repository, switching between two built pages.
if(TARGET vq_forms)
  vq_benchmark(bench_forms LIBS vq_forms)
  target_compile_definitions(bench_forms PRIVATE VQ_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
endif()
