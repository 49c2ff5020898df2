# The activities spreadsheet: a saved project of 10k activities opened to its painted sheet (goal: under
# 0.2 s and 150 MB) and one page of a million-row sheet scrolled and painted (goal: under 5 ms); the heap
# grown while the 10k sheet is paged through with its Gantt column.
if(TARGET vq_sheet_view AND TARGET vq_document)
  vq_benchmark(bench_activities_sheet LIBS vq_sheet_view vq_document vq_shell vq_knobs_gantt_tools vq_gantt_core)
  if(TARGET vq_repositories)
    add_dependencies(bench_activities_sheet vq_repositories)
  endif()
endif()
