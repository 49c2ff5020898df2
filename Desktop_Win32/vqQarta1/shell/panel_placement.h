// Where docking panels go: a floating panel kept on a screen that exists (the one nearest to where it
// was when its own is gone), and the extents a panel gets when it docks alone on an edge or beside
// another panel.
#pragma once

#include <windows.h>

namespace shell {

// The screen functions of the system, when it has them.
struct Monitor_functions {
    HMONITOR (*monitor_from_point)(POINT, DWORD) = nullptr;
    BOOL (*get_monitor_info)(HMONITOR, LPMONITORINFO) = nullptr;

    bool available() const noexcept { return monitor_from_point != nullptr && get_monitor_info != nullptr; }
};

// Looked up once from the system library and kept for the process.
const Monitor_functions& system_monitor_functions();

// The top-left corner at which a floating panel of size `size` remembered at `position` is shown:
// moved so that its bottom-right and then its top-left corner lie on a screen's work area. Without the
// screen functions it is kept inside the primary screen of size `primary`.
POINT place_floating_panel(POINT position, SIZE size, const Monitor_functions& monitors, SIZE primary);

// The extent across the edge (width on a side edge, height on the top or bottom) of a panel that docks
// alone on the edge: what it last had there, at least 20 once it was docked in that orientation;
// otherwise its default when the remembered one is under 20 or over two thirds of the frame's extent.
int lone_panel_extent(int last, bool was_docked, int default_extent, int frame_extent);

// The extent along the edge of a panel that docks beside another one on an edge of `area_extent`:
// what it had beside a neighbour before; otherwise the remembered extent while it leaves at least 40
// for each, else the default share of the area, leaving at least 200 for the neighbour.
int neighbour_panel_extent(int last_with_neighbour, bool was_docked_with_neighbour, int area_extent,
                           double default_share);

// The size of a panel that floats for the first time: each remembered extent of at least 40 (at most
// the virtual screen less 4); a smaller one takes a default: for a horizontal panel the width up to the
// frame's right edge and its docked height, for a vertical one its docked width and the height down to
// the frame's bottom. A panel the user floated takes its orientation from its size, and a square one
// under 40 opens 200 x 200. `docked` holds the vertical docked width and the horizontal docked height.
SIZE first_float_size(SIZE last, POINT position, bool vertical, bool user_floated, SIZE virtual_screen,
                      RECT frame_client, SIZE docked);

} // namespace shell
