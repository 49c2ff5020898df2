# The time-location page of a saved project of 100k activities on a real X server: the time from the
# click on the page's entry to the painted chart (goal 0.6 s), and from a scroll to the repainted chart
# (goal 16 ms).
vq_x11_benchmark(bench_tl_page_100k GENERATOR make_project.vqs)
