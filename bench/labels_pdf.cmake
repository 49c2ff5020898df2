# A label layout of 1,000 bar codes printed to PDF from its page on a real X server: the time from the
# confirmation of the PDF's place to the written file (goal: 2 s).
vq_x11_benchmark(bench_labels_pdf GENERATOR make_labels_project.vqs DEPENDS QartaGraphic)
