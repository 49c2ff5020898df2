# The histograms page of a project of 10,000 activities, 50 resources and five years on a real X server:
# the time from the click on the page's entry to the painted histograms (goal: 100 ms median). Shares the
# on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(page_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_histograms_page LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_histograms_page PRIVATE ${page_helpers}/x_session.cpp ${page_helpers}/x_windows.cpp)
  target_include_directories(bench_histograms_page PRIVATE ${page_helpers})
  set_target_properties(bench_histograms_page PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_histograms_page PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                           VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_histogram_project.vqs")
  add_dependencies(bench_histograms_page vqQARTA1 vq_repositories)
endif()
