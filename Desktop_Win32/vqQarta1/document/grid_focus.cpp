#include "document/grid_focus.h"

#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "vqgrid/CFitGrid.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"

namespace {

bool holds_focus(CFitGrid* grid) {
    const HWND own = grid->GetSafeHwnd();
    return own != nullptr && ::GetFocus() == own;
}

} // namespace

qItem* grid_cursor_item(CFitGrid* grid) {
    Doc_item* row = grid != nullptr ? grid->GetFocusedItem() : nullptr;
    qItem* item = row != nullptr ? row->GetQItem() : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

bool focus_grid_cursor_item(CFitGrid* grid) {
    if (grid == nullptr || grid->GetUIMode() == 0 || !holds_focus(grid))
        return false;
    if (qItem* item = grid_cursor_item(grid)) {
        focus_activator.focus_object(item);
        return true;
    }
    if (grid->GetFocusedItem() != nullptr) {
        focus_activator.clear_selection(nullptr);
        return true;
    }
    return false;
}

void on_grid_set_focus(CFitGrid* grid, HWND lost, bool fall_back) {
    (void)lost;
    if (grid == nullptr)
        return;
    if (grid->GetUIMode() != 0 && holds_focus(grid)) {
        if (qItem* item = grid_cursor_item(grid)) {
            focus_activator.focus_object(item);
            return;
        }
        if (grid->GetFocusedItem() != nullptr) {
            focus_activator.clear_selection(nullptr);
            return;
        }
    }
    // The page the grid sits on takes over; the window remembered for this hand-over is spent.
    if (fall_back)
        remember_focus_window(nullptr);
}

void on_grid_focus_item_lost(CFitGrid* grid) {
    const HWND own = grid != nullptr ? grid->GetSafeHwnd() : nullptr;
    // The focus tracking that named this grid goes on to the page around it.
    if (own != nullptr && get_remembered_focus_window() == own)
        remember_focus_window(::GetParent(::GetParent(own)));
}

void install_grid_focus_hooks() {
    CFitGrid::Focus_hooks hooks;
    hooks.set_focus = [](CFitGrid* grid, HWND lost) { on_grid_set_focus(grid, lost, true); };
    hooks.focus_item_lost = &on_grid_focus_item_lost;
    CFitGrid::SetFocusHooks(hooks);
}
