# The Gantt column's mouse tools on a sheet of 10k activities: an insert and a link gesture (goal: 1 ms
# each), a mover step with 100 bars selected (goal: 0.5 ms), an autoscroll step with the 1920x1080 sheet
# painted again (goal: 8 ms).
if(TARGET vq_gantt_core AND TARGET vq_knobs_gantt_tools)
  vq_benchmark(bench_gantt_tools LIBS vq_gantt_core vq_sheet_view vq_knobs_gantt_tools)
endif()
# The same tools in the whole program on a real X server over a project of 10k activities: 100 links and
# 100 inserts by the mouse, the time from each release to the repainted window (median goal: 30 ms) and
# the resident memory grown after them (goal: 2 MB).
if(TARGET VorelGantt)
  vq_x11_benchmark(bench_gantt_tools_x11 GENERATOR make_gantt_tools_project.vqs SOURCES x11_screen_reader.cpp
                   DEPENDS VorelGantt)
  if(TARGET bench_gantt_tools_x11)
    target_link_libraries(bench_gantt_tools_x11 PRIVATE X11::Xext)
  endif()
endif()
