// The window that is modal now, and how a script's request ends it.
#pragma once

class CWnd;

// Set by a modal dialog or sheet for the length of its modal run (the previous value is put back after).
extern CWnd* g_pModalWnd;

// Whether the window is one of the program's edit controls (a text editor or an edit box).
bool is_edit_control(CWnd* window);

// Ends the window with the code (IDOK, IDCANCEL, IDCLOSE, ...): a drop-down is first queued for closing
// (accepted unless the code cancels), a user dialog closes the way its kind requires, any other dialog or
// a modal sheet ends its modal loop. False for no window or one of another kind.
bool end_modal_window(CWnd* window, int code);
// The same for the window that is modal now.
bool end_modal_window(int code);

// What a script's "close the dialog I am in" asks: the drop-down dialog on top, when one is open, is
// closed as accepted; otherwise the modal window ends with IDOK.
void close_active_dialog();

// Whether a grid sits in a modal dialog: its parent is a user dialog, or a run-time page whose
// parent's parent is a modal sheet.
bool is_grid_in_modal_dialog(CWnd* grid);
