#include "document/grid_focus.h"

#include "document/Document_host.h"
#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "entity_grids/CFitEntityGrid.h"
#include "figura/CEntityDocItem.h"
#include "mfc/afx_app.h"
#include "vqframe/CFocusState.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"

namespace {

bool holds_focus(CFitGrid* grid) {
    const HWND own = grid->GetSafeHwnd();
    return own != nullptr && ::GetFocus() == own;
}

// Whether the grid's window holds the cursor focus of the document its items come from.
bool holds_cursor_focus(CFitGrid* grid, bool live_window) {
    CDocument* document = grid->GetFactory() != nullptr ? grid->GetFactory()->GetDocument() : nullptr;
    const Cursor_focus_info* info = Doc2CursorInfo(document, live_window);
    return info != nullptr && info->window != nullptr && info->window == grid->GetSafeHwnd();
}

// The first half of every focus change: the activator drops the selection and the focus record.
void clear_focus() {
    focus_activator.clear_selection(nullptr);
}

// The entity item's kernel item becomes the focused one; a server that is no kernel item changes
// nothing.
void focus_entity_item(CEntityDocItem* entity) {
    if (qItem* item = data_server_item(entity))
        focus_activator.focus_object(item);
}

// The cursor's document item is there and stands for something.
bool cursor_row_is_bound(CFitGrid* grid) {
    auto* row = dynamic_cast<CFitServer*>(grid->GetFocusedItem());
    return row != nullptr && row->GetServerItem() != nullptr;
}

HWND grandparent_of(CWnd* window) {
    const HWND own = window != nullptr ? window->GetSafeHwnd() : nullptr;
    const HWND parent = own != nullptr ? ::GetParent(own) : nullptr;
    return parent != nullptr ? ::GetParent(parent) : nullptr;
}

// The window as a data-bound client: a base grid stands for its parent.
CFitClient* client_of_window(CWnd* window) {
    if (window == nullptr)
        return nullptr;
    if (dynamic_cast<CBaseGrid*>(window) != nullptr)
        return dynamic_cast<CFitClient*>(window->GetParent());
    return dynamic_cast<CFitClient*>(window);
}

} // namespace

CEntityDocItem* grid_cursor_entity_item(CFitGrid* grid) {
    return grid != nullptr ? entity_item_of_doc_item(grid->GetFocusedItem()) : nullptr;
}

bool focus_grid_cursor_item(CFitGrid* grid) {
    if (grid == nullptr || grid->GetUIMode() == 0)
        return false;
    if (!holds_focus(grid) && !holds_cursor_focus(grid, true))
        return false;
    return focus_grid_cursor_item_unchecked(grid);
}

bool focus_grid_cursor_item_unchecked(CFitGrid* grid) {
    if (grid == nullptr)
        return false;
    if (CEntityDocItem* entity = grid_cursor_entity_item(grid)) {
        focus_entity_item(entity);
        return true;
    }
    if (cursor_row_is_bound(grid)) {
        clear_focus();
        return true;
    }
    return false;
}

void on_grid_set_focus(CFitGrid* grid, HWND lost, bool fall_back) {
    if (grid == nullptr)
        return;
    const HWND grandparent = grandparent_of(grid);
    const HWND remembered = get_remembered_focus_window();
    const HWND lost_window = remembered != nullptr ? remembered : lost;
    if (grid->GetUIMode() != 0 && (holds_focus(grid) || holds_cursor_focus(grid, true))) {
        if (CEntityDocItem* entity = grid_cursor_entity_item(grid)) {
            focus_entity_item(entity);
            return;
        }
        if (cursor_row_is_bound(grid)) {
            focus_activator.clear_selection(nullptr);
            return;
        }
    }
    if (fall_back)
        on_control_set_focus(grid, CWnd::FromHandle(grandparent), lost_window);
}

void on_control_set_focus(CWnd* control, CWnd* page_window, HWND lost) {
    const HWND remembered = get_remembered_focus_window();
    const HWND lost_window = remembered != nullptr ? remembered : lost;
    (void)lost_window; // handed on for the page's sake; nothing here decides by it
    remember_focus_window(nullptr);
    Document_host* host = Document_host::get();
    const HWND page_hwnd = page_window != nullptr ? page_window->GetSafeHwnd() : nullptr;
    const Document_host::Focus_page page = host != nullptr && page_hwnd != nullptr
                                               ? host->focus_page_of(page_hwnd)
                                               : Document_host::Focus_page{};
    if (!page.is_page || !page.single_page)
        return;
    if (CFitClient* client = client_of_window(control)) {
        auto* grid = dynamic_cast<CBaseGrid*>(client->GetServer(0));
        auto* control_grid = dynamic_cast<CBaseGrid*>(control);
        if (grid != nullptr && !(control_grid != nullptr && control_grid->GetUIMode() != 0)) {
            if (CEntityDocItem* entity = grid_cursor_entity_item(grid))
                focus_entity_item(entity);
            else if (cursor_row_is_bound(grid))
                focus_data_object_item(nullptr);
            return;
        }
    }
    if (page.collaborates && control != nullptr)
        if (CVQApp* app = dynamic_cast<CVQApp*>(AfxGetApp()); app != nullptr && app->GetUIServer() != nullptr)
            app->GetUIServer()->LogoutDataEntriesFromWnd(control->GetParent(), control, FALSE);
    focus_data_object_item(page.single_server);
}

void refocus_grid_page(CFitGrid* grid, CDocument* document) {
    const Cursor_focus_info* info = Doc2CursorInfo(document, false);
    const HWND own = grid != nullptr ? grid->GetSafeHwnd() : nullptr;
    if (info == nullptr || own == nullptr || info->window != own || ::GetParent(own) == nullptr)
        return;
    on_control_set_focus(grid, CWnd::FromHandle(grandparent_of(grid)), own);
}

CBaseGrid* get_grid_server_of_window(CWnd* window) {
    CFitClient* client = client_of_window(window);
    return client != nullptr ? dynamic_cast<CBaseGrid*>(client->GetServer(0)) : nullptr;
}

bool is_grid_server_window(CWnd* window) {
    return get_grid_server_of_window(window) != nullptr;
}

bool is_grid_server_window_outside_ui_mode(CWnd* window) {
    if (!is_grid_server_window(window))
        return false;
    auto* grid = dynamic_cast<CBaseGrid*>(window);
    return grid == nullptr || grid->GetUIMode() == 0;
}

void install_grid_focus_hooks() {
    CFitGrid::Focus_hooks hooks;
    hooks.set_focus = [](CFitGrid* grid, HWND lost) { on_grid_set_focus(grid, lost, true); };
    hooks.kill_focus = [](CFitGrid* grid, HWND) { remember_main_view_focus(grid->GetSafeHwnd()); };
    hooks.connector_linked = [](CFitGrid* grid) { focus_grid_cursor_item(grid); };
    hooks.focus_item_lost = [](CFitGrid* grid) {
        refocus_grid_page(grid, grid->GetFactory() != nullptr ? grid->GetFactory()->GetDocument() : nullptr);
    };
    CFitGrid::SetFocusHooks(hooks);
}
