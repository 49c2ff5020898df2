# A tree port over a project of 100k items, its root open: the nodes read after a property write and
# after an element added.
vq_benchmark(bench_tree_port LIBS vq_kernel)
