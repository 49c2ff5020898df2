# The histograms page of a project of 10,000 activities, 50 resources and five years on a real X server:
# the time from the click on the page's entry to the painted histograms (goal: 100 ms median).
vq_x11_benchmark(bench_histograms_page GENERATOR make_histogram_project.vqs)
