// A press on a shape of a sheet's drawing (a Gantt bar) becomes either a drag along the drawing's time
// axis, which the drawing tracks, or a drag of the shape's row across the rows, which the sheet runs
// as a row drag. The first pixels of movement decide, once per gesture. The decision belongs to the
// drawing tools, which install their maker at start-up; without one the drawing tracks every drag.
#pragma once

#include "win32/win32_types.h"

#include <memory>

class Drawing_drag_latch {
public:
    enum Direction { undecided = 0, along_time = 1, across_rows = 2 };

    virtual ~Drawing_drag_latch();
    // The press; `rows_across`: the sheet's rows run along x (a transposed sheet).
    virtual void press(POINT at, bool rows_across) = 0;
    // A move with the button down; once decided the direction stays until the next press.
    virtual Direction move(POINT at) = 0;
};

using Drawing_drag_latch_maker = std::unique_ptr<Drawing_drag_latch> (*)();
void install_drawing_drag_latch(Drawing_drag_latch_maker maker);
Drawing_drag_latch_maker drawing_drag_latch_maker();
