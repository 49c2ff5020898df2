// Data-bound grids and the controls of run-time pages getting the keyboard focus: the item at a grid's
// cursor becomes the focused item (active 500 ms later); an empty row hands over to the page, whose
// single data server's item is focused, else the focus is cleared.
#pragma once

#include <windows.h>

class CBaseGrid;
class CDocument;
class CEntityDocItem;
class CFitGrid;
class CWnd;

// The entity item at the grid's cursor, null on an empty row or a row that stands for no item.
CEntityDocItem* grid_cursor_entity_item(CFitGrid* grid);
// Focuses the item at the grid's cursor; true when it acted. Nothing is done outside the grid's
// user-interface mode, or while the grid neither holds the keyboard focus nor its document's cursor
// focus.
bool focus_grid_cursor_item(CFitGrid* grid);
// The same without the two checks.
bool focus_grid_cursor_item_unchecked(CFitGrid* grid);
// After a grid took the focus from `lost`: focuses its cursor item; otherwise, with `fall_back`, the
// page around it (its parent's parent) takes over.
void on_grid_set_focus(CFitGrid* grid, HWND lost, bool fall_back);
// A control of a run-time page (`page_window`) took the focus from `lost`.
void on_control_set_focus(CWnd* control, CWnd* page_window, HWND lost);
// A grid's cursor left the items: when the grid holds its document's cursor focus, its page takes over.
void refocus_grid_page(CFitGrid* grid, CDocument* document);
// The grid a window's data comes from: the window as a data-bound client (a grid asks its parent),
// whose server is a base grid; else null.
CBaseGrid* get_grid_server_of_window(CWnd* window);
bool is_grid_server_window(CWnd* window);
// The same, and a window that is itself a base grid must be outside its user-interface mode.
bool is_grid_server_window_outside_ui_mode(CWnd* window);
// Makes every data-bound grid report its focus changes here.
void install_grid_focus_hooks();
