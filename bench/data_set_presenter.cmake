# Data-set spreadsheet presenter: refreshing a 40-row window over 100k collected rows (goal: under
# 1 ms) and committing one cell up to its repaint command (goal: under 0.2 ms plus the script).
if(TARGET vq_sheet_presenter)
  vq_benchmark(bench_data_set_presenter LIBS vq_sheet_presenter)
endif()
