# A planner's first project on a real X server (Xvfb, synthetic keys through XTest): the whole process
# from the program's start to the saved file, and the time from a key press to the painted cell (goal:
# 30 ms or less). Drives the program as the on-display tests do.
vq_x11_benchmark(bench_planner_journey
                 SOURCES ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11/planner_journey.cpp)
