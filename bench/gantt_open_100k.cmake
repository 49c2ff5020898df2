# A saved project of 100,000 activities and as many links opened on a real X server to its painted
# Gantt column: the time from the start of the program and its peak memory (goals: 2 s, 800 MB). Shares
# the on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND TARGET VorelGantt AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(gantt_open_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_gantt_open_100k LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_gantt_open_100k PRIVATE ${gantt_open_helpers}/x_session.cpp
                                               ${gantt_open_helpers}/x_windows.cpp)
  target_include_directories(bench_gantt_open_100k PRIVATE ${gantt_open_helpers})
  set_target_properties(bench_gantt_open_100k PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_gantt_open_100k PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                            VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_gantt_project.vqs")
  add_dependencies(bench_gantt_open_100k vqQARTA1 VorelGantt vq_repositories)
endif()
