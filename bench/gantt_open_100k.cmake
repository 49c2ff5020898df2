# A saved project of 100,000 activities and as many links opened on a real X server to its painted
# Gantt column: the time from the start of the program and its peak memory (goals: 2 s, 800 MB).
if(TARGET VorelGantt)
  vq_x11_benchmark(bench_gantt_open_100k GENERATOR make_gantt_project.vqs DEPENDS VorelGantt)
endif()
