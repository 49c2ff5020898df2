// Where a grid cell is on the screen, for what drops down under it.
#pragma once

#include "win32/win32_types.h"

class CVQGridItem;

// The cell's rectangle in screen coordinates; `grid` gets the grid's window (null: the rectangle as it is).
RECT cell_on_screen(const CVQGridItem& cell, HWND& grid);
