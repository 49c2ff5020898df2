// Where a grid cell is on the screen, where what drops down under it opens, and the keys that end it.
#pragma once

#include "win32/win32_types.h"

class CVQGridItem;

// The cell's rectangle in screen coordinates; `grid` gets the grid's window (null: the rectangle as it is).
RECT cell_on_screen(const CVQGridItem& cell, HWND& grid);

// How a drop-down's left edge is kept when it opens right-aligned with its owner.
enum class Drop_down_left_edge {
    in_main,   // never left of the main window
    on_screen, // left of the main window only while still on the screen
};
// Where a drop-down of `size` opens: under `owner`, right-aligned with it, and above it when below would
// pass the bottom of `main` (never above the screen's top).
POINT drop_down_position(const RECT& owner, SIZE size, const RECT& main, Drop_down_left_edge left);

// The answer a key ends a drop-down with: 1 for Enter, 2 for Escape, 0 for any other message.
int drop_down_key_answer(const MSG& message);
