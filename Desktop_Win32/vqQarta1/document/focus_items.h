// Focus events of the user interface turned into updates of the focus activator, whose newly
// focused item becomes active 500 ms later, and the small focus queries around them.
#pragma once

#include "vqframe/CFocusState.h"

#include <windows.h>

class CDocument;
class CEntityDocItem;
class CFitClient;
class CRureVevDoc;
class h_target;
class uiFocus_activator;
class Doc_item;
class qItem;

// The kernel item an object's data-server query answers with: a server that stands for an item
// answers that item, a client the item of its primary server when that is one item; else null.
qItem* data_server_item(CFitClient* object);
// Makes the item behind a data-bound object the focused one (armed for activation): only when the
// object's data server is one kernel item. No object: the selection and the focus are cleared.
void focus_data_object_item(CFitClient* object);
// The object becomes the activator's pending object, due after the activation delay, and the scripts'
// "Target" the item it answers for (its long data 200790, a checked handle); the activator keeps it as
// its target word. Nothing when it is that word already; null forgets the word.
void set_focus_target(uiFocus_activator& activator, h_target* object);
// The window that really lost the focus while a host forwards the focus to an inner window
// (remember_focus_window, get_remembered_focus_window) is the frame library's record.
// The kernel item holding the document's cursor focus (the grid cursor the planner works with), null
// when none.
qItem* get_cursor_focus_item(CRureVevDoc* document);
// The item of the explorer's active page.
qItem* get_active_page_item(CRureVevDoc* document);
// The entity document item a document item stands for: itself, or for a tree node that stands for an
// item, that item's communicator; else null.
CEntityDocItem* entity_item_of_doc_item(Doc_item* doc_item);
// True when both are given and the window is not inside the outer one.
bool is_outside_window(HWND outer, HWND window);
// The idle pass of the document's cursor items.
void process_cursor_item_idle(CDocument* document);
