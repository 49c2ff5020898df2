# A label layout of 1,000 bar codes printed to PDF from its page on a real X server: the time from the
# confirmation of the PDF's place to the written file (goal: 2 s). Shares the on-display helpers.
find_package(X11)
find_package(PNG)
if(TARGET vqQARTA1 AND X11_FOUND AND X11_Xtst_FOUND AND PNG_FOUND)
  set(page_helpers ${CMAKE_SOURCE_DIR}/Desktop_Win32/vqQarta1/main/tests/x11)
  vq_benchmark(bench_labels_pdf LIBS X11::X11 X11::Xtst PNG::PNG)
  target_sources(bench_labels_pdf PRIVATE ${page_helpers}/x_session.cpp ${page_helpers}/x_windows.cpp)
  target_include_directories(bench_labels_pdf PRIVATE ${page_helpers})
  set_target_properties(bench_labels_pdf PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(bench_labels_pdf PRIVATE VQ_BENCH_PROGRAM="$<TARGET_FILE:vqQARTA1>"
                                                      VQ_BENCH_GENERATOR="${CMAKE_CURRENT_SOURCE_DIR}/whole_process/make_labels_project.vqs")
  add_dependencies(bench_labels_pdf vqQARTA1 vq_repositories QartaGraphic)
endif()
