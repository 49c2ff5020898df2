# Entity grids: filling and painting a 1,000-row grid, scrolling it by a page.
if(TARGET vq_entity_grids)
  vq_benchmark(bench_grid LIBS vq_entity_grids)
endif()
