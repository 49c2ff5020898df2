// The cursor focus of a document: the grid window whose cursor the planner works with last in that
// document, and the document item at that cursor. Grids note it when they take the keyboard focus and
// when their cursor moves while they hold it.
#pragma once

#include "vqcore/h_ptr.h"
#include "win32/win32_types.h"

class CDocument;

struct Cursor_focus_info {
    HWND window = nullptr;
    h_ptr object; // the document item at the cursor; empty on an empty row or once it went
};

// The document's cursor focus; null when no grid of it held one. With `live_window` an information
// whose window has been destroyed counts as none.
const Cursor_focus_info* Doc2CursorInfo(const CDocument* document, bool live_window);
// The document item holding the document's cursor focus, null when none.
h_target* GetCursorFocus(const CDocument* document);
void set_cursor_focus_info(const CDocument* document, HWND window, h_target* object);
// A closing document or a destroyed grid: the information it left goes.
void forget_cursor_focus_info(const CDocument* document);
void forget_cursor_focus_window(HWND window);
