# The build of a project's script modules: the default repository's, and fifty times as much.
vq_benchmark(bench_build LIBS vq_kernel)
add_dependencies(bench_build vq_repositories)
