# A saved project of 100k activities opened on a real X server to its painted Gantt page: the time from
# the start of the program to the painted page (goal 2 s), from a scroll to the repainted page, and the
# peak memory.
if(TARGET VorelGantt)
  vq_x11_benchmark(bench_gantt_page_100k GENERATOR make_project.vqs DEPENDS VorelGantt)
endif()
