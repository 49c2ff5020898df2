# User assistance: cross-thread post and take with four producers (goal: 1 us median), an idle pass
# with 1,000 updates waiting (goal: 20 us) and one physics step of a moving body (goal: 50 ns).
if(TARGET vq_assistance)
  vq_benchmark(bench_assistance LIBS vq_assistance)
  target_include_directories(bench_assistance PRIVATE ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1)
endif()
