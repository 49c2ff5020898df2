# A project of 10,000 activities open on a real X server and left alone for a minute: the wake-ups of
# the program's threads meanwhile (goal: none).
vq_x11_benchmark(bench_idle_10k GENERATOR make_project.vqs)
