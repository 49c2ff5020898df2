# A collection's link index: the link rows of 10k and 100k links filed in the rows' order, and a change
# of a hundred links.
vq_benchmark(bench_link_index LIBS vq_kernel)
