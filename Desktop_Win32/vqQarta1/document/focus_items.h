// Focus events of the user interface turned into updates of the focus activator, whose newly
// focused item becomes active 500 ms later, and the small focus queries around them.
#pragma once

#include <windows.h>

class CFitClient;
class CRureVevDoc;
class qItem;

// Makes the item behind a data-bound object the focused one (armed for activation); an object
// without an item changes nothing. No object: the selection and the focus are cleared.
void focus_data_object_item(CFitClient* object);
// The window that really lost the focus while a host forwards the focus to an inner window.
void remember_focus_window(HWND window);
// The recorded window while it exists, else null.
HWND get_remembered_focus_window();
// The item that holds the cursor focus, null when none.
qItem* get_cursor_focus_item(CRureVevDoc* document);
// The item of the explorer's active page.
qItem* get_active_page_item(CRureVevDoc* document);
// True when both are given and the window is not inside the outer one.
bool is_outside_window(HWND outer, HWND window);
