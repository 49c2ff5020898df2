# A saved project of 100k activities opened on a real X server to its painted Gantt page: the time from
# the start of the program to the painted page (goal 2 s), from a scroll to the repainted page, and the
# peak memory. Shares the on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND TARGET VorelGantt AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(gantt_page_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_gantt_page_100k LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_gantt_page_100k PRIVATE ${gantt_page_helpers}/x_session.cpp ${gantt_page_helpers}/x_windows.cpp)
  target_include_directories(bench_gantt_page_100k PRIVATE ${gantt_page_helpers})
  set_target_properties(bench_gantt_page_100k PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_gantt_page_100k PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                            VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_project.vqs")
  add_dependencies(bench_gantt_page_100k vqQARTA1 VorelGantt vq_repositories)
endif()
