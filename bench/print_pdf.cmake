# Printing a project of 1,000 activities to a PDF file through the File > Stampa path: the activities
# sheet with its Gantt column, every page as vectors with its header and footer (goal: under 3 s, the
# memory flat whatever the length: one page is held at a time).
if(TARGET vq_sheet_grids AND TARGET vq_document)
  vq_benchmark(bench_print_pdf LIBS vq_sheet_grids vq_sheet_view vq_document vq_shell vq_knobs_gantt_tools vq_gantt_core)
  if(TARGET vq_repositories)
    add_dependencies(bench_print_pdf vq_repositories)
  endif()
endif()
