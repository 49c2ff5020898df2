# A draw area over a drawing of 10 000 rectangles: a repaint of an 800 x 600 view scrolled into it,
# a hit test under the mouse and a rubber-band selection.
vq_benchmark(bench_draw_area LIBS vq_figura)
