# Ctrl+Tab among 50 opened items on a real X server: the key to the page of the item used before
# painted (goal: 16 ms).
vq_x11_benchmark(bench_desktops_ctrl_tab GENERATOR make_project.vqs)
