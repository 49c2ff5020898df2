# Twenty wheel notches over the activities sheet of a 100,000-activity project on a real X server: the
# pictures of the glide come in steady succession (goal: every frame within 8 ms of its physics step)
# and the sheet is at rest soon after the last notch (goal: 400 ms). Shares the on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(wheel_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_wheel_100k LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_wheel_100k PRIVATE ${wheel_helpers}/x_session.cpp ${wheel_helpers}/x_windows.cpp)
  target_include_directories(bench_wheel_100k PRIVATE ${wheel_helpers})
  set_target_properties(bench_wheel_100k PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_wheel_100k PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                      VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_project.vqs")
  add_dependencies(bench_wheel_100k vqQARTA1 vq_repositories)
endif()
