# Message round trips and full window repaints of the window manager.
vq_benchmark(bench_messages LIBS vq_win32)
