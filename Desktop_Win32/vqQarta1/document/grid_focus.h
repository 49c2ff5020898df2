// Data-bound grids getting the keyboard focus: the item at the grid's cursor becomes the focused item
// (active 500 ms later), an empty row leaves the focus to the page.
#pragma once

#include <windows.h>

class CFitGrid;
class qItem;

// The kernel item at the grid's cursor, null on an empty row or without a bound item.
qItem* grid_cursor_item(CFitGrid* grid);
// Focuses the item at the grid's cursor; true when it acted. Nothing is done while the grid is not in
// its user-interface mode or does not hold the keyboard focus.
bool focus_grid_cursor_item(CFitGrid* grid);
// After a grid took the focus from `lost`: focuses its cursor item; on an empty row the selection is
// cleared. With `fall_back`, a grid that is not the focus holder forgets the window remembered for it.
void on_grid_set_focus(CFitGrid* grid, HWND lost, bool fall_back);
// An entity or super grid's focused item became none: when the remembered focus window is the grid,
// the page around it (the grid's parent's parent) takes that place.
void on_grid_focus_item_lost(CFitGrid* grid);
// Makes every data-bound grid report its focus changes here.
void install_grid_focus_hooks();
