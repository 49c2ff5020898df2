# Incremental search: typing a text whose only match is the last of 100k rows, so the presenter's
# search reads every row once (goal: under 20 ms).
if(TARGET vq_sheet_view)
  vq_benchmark(bench_sheet_search LIBS vq_sheet_view)
endif()
