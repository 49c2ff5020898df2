# Automation objects: a call by member name and by member number from a script item, and an array of
# 10k elements brought back as a script list.
vq_benchmark(bench_automation LIBS vq_script_types)
