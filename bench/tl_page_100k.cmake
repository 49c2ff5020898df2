# The time-location page of a saved project of 100k activities on a real X server: the time from the
# click on the page's entry to the painted chart (goal 0.6 s), and from a scroll to the repainted chart
# (goal 16 ms). Shares the on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(page_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_tl_page_100k LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_tl_page_100k PRIVATE ${page_helpers}/x_session.cpp ${page_helpers}/x_windows.cpp)
  target_include_directories(bench_tl_page_100k PRIVATE ${page_helpers})
  set_target_properties(bench_tl_page_100k PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_tl_page_100k PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                        VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_project.vqs")
  add_dependencies(bench_tl_page_100k vqQARTA1 vq_repositories)
endif()
