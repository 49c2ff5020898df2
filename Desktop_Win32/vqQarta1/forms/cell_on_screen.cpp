#include "forms/cell_on_screen.h"

#include "vqgrid/grid_items.h"
#include "win32/win32_user.h"

RECT cell_on_screen(const CVQGridItem& cell, HWND& grid) {
    grid = vqgrid::grid_window(cell);
    RECT r = cell.GetRect();
    if (grid != nullptr) {
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ::ClientToScreen(grid, &tl);
        ::ClientToScreen(grid, &br);
        r = RECT{tl.x, tl.y, br.x, br.y};
    }
    return r;
}
