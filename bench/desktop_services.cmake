# Desktop services: a worker's progress step handed to the frame (goal: 1 us), the notification
# balloon's layout of ten messages (goal: 20 us), the tray window's layout (goal: 20 us) and the status
# bar's 100 desktop buttons (goal: 20 us).
if(TARGET vq_desktop)
  vq_benchmark(bench_desktop_services LIBS vq_desktop)
  target_include_directories(bench_desktop_services PRIVATE ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1)
endif()
