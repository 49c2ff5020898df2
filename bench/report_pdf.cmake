# The report engine printing "Activities list" of 10,000 activities to a PDF file, one page composed
# at a time (goal: 1.5 s for the whole printout, memory flat whatever the length).
vq_benchmark(bench_report_pdf LIBS vq_print)
