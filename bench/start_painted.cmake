# The program started on a real X server to its painted window, without a project and with a project
# of 1,000 activities: the time from the start to the last change of the window's picture and the
# program's peak memory (goals: 50 ms and 40 MB empty, 50 ms with 1k).
vq_x11_benchmark(bench_start_painted GENERATOR make_project.vqs)
