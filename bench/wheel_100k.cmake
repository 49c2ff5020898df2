# Twenty wheel notches over the activities sheet of a 100,000-activity project on a real X server: the
# pictures of the glide come in steady succession (goal: every frame within 8 ms of its physics step)
# and the sheet is at rest soon after the last notch (goal: 400 ms).
vq_x11_benchmark(bench_wheel_100k GENERATOR make_project.vqs)
