# Spreadsheet view: a full 1920x1080 paint of the activities presentation (goal: under 8 ms), the repaint
# after a one-cell change (goal: under 0.5 ms) and the font cache's size across saves (bounded).
if(TARGET vq_sheet_view)
  vq_benchmark(bench_sheet_view LIBS vq_sheet_view)
  target_include_directories(bench_sheet_view PRIVATE ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/sheet_view/tests)
endif()
