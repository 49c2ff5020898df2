# Saving and reopening a project through each database driver.
vq_benchmark(bench_database LIBS vq_kernel)
target_include_directories(bench_database PRIVATE ${VQ_PLATFORM_ROOT}/vqkernel/database/tests)
add_dependencies(bench_database vqdb_sqlite)
if(TARGET vqdb_postgresql)
  add_dependencies(bench_database vqdb_postgresql)
endif()
