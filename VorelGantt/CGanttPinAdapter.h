// Where a description pinned in a Gantt chart stands: its pin point along time comes from its
// master task's bar (its middle, or the end the pin names: 17 its start, 19 its finish), or, without a
// master, from its own date; across the rows it is the middle of its row. The description's box
// hangs from the pin point: its left edge there, centred across the row (turned for a chart whose
// time runs down).
#pragma once

#include "win32/win32_gdi.h"

class CGanttPinAdapter {
public:
    enum : long { pin_none = 0, pin_middle = 1, pin_start = 17, pin_finish = 19 };

    // `bar` is the master task's bar (null without one), `free_at` the coordinate along time of the
    // description's own date, `row_lo`/`row_hi` its row's extent across.
    static POINT GetPinPoint(const RECT* bar, long pin, long free_at, long row_lo, long row_hi,
                             bool across) noexcept;
    // The box of a description of w by h (along, across) hung from its pin point.
    static RECT box_at(POINT pin, long w, long h, bool across) noexcept;
};
