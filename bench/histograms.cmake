# Histograms and allocation: a year of allocation from 10k items, resource bars over five years of days,
# the value scale of eight cost series, and a resource histogram painted at 1920 x 1080.
vq_benchmark(bench_histograms LIBS vq_histograms)
