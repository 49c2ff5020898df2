# A planner's first project on a real X server (Xvfb, synthetic keys through XTest): the whole process
# from the program's start to the saved file, and the time from a key press to the painted cell (goal:
# 30 ms or less). Drives the program as the on-display tests do and shares their helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(journey_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_planner_journey LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_planner_journey PRIVATE ${journey_helpers}/x_session.cpp ${journey_helpers}/x_windows.cpp
                                               ${journey_helpers}/planner_journey.cpp)
  target_include_directories(bench_planner_journey PRIVATE ${journey_helpers})
  set_target_properties(bench_planner_journey PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_planner_journey PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>")
  add_dependencies(bench_planner_journey vqQARTA1 vq_repositories)
endif()
