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

POINT drop_down_position(const RECT& owner, SIZE size, const RECT& main, Drop_down_left_edge left) {
    POINT p{owner.right - size.cx, owner.bottom};
    if (p.x < main.left && (left == Drop_down_left_edge::in_main || p.x <= 0))
        p.x = main.left;
    if (owner.bottom + size.cy > main.bottom) {
        p.y = owner.top - size.cy;
        if (p.y <= 0)
            p.y = 0;
    }
    return p;
}

int drop_down_key_answer(const MSG& message) {
    if (message.message != WM_KEYDOWN)
        return 0;
    return message.wParam == VK_RETURN ? 1 : message.wParam == VK_ESCAPE ? 2 : 0;
}
