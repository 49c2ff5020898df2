# Spreadsheet presenter: expanding and collapsing a whole 10k-activity tree (goal: expand under 50 ms)
# and paging down through 100k rows (goal: under 1 ms a page).
if(TARGET vq_sheet_presenter)
  vq_benchmark(bench_sheet_presenter LIBS vq_sheet_presenter)
endif()
