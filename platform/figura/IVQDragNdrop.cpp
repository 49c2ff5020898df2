#include "figura/IVQDragNdrop.h"

#include "figura/Drag_loop.h"

namespace {

Drag_window_table<IVQDragNdrop>& drag_windows() {
    static Drag_window_table<IVQDragNdrop> table;
    return table;
}

} // namespace

unsigned drag_modifier_flags(const Row_drag_contract& contract, bool ctrl, bool shift) {
    unsigned f = contract.alternative_paste ? drag_flag_alternative_paste : drag_flag_plain_paste;
    if (ctrl)
        f |= drag_flag_ctrl;
    if (shift)
        f |= drag_flag_shift;
    return f;
}

void IVQDragNdrop::register_window(HWND hwnd, IVQDragNdrop* dnd) {
    drag_windows().add(hwnd, dnd);
}

void IVQDragNdrop::unregister_window(HWND hwnd) {
    drag_windows().remove(hwnd);
}

IVQDragNdrop* IVQDragNdrop::from_window(HWND hwnd) {
    return drag_windows().find(hwnd);
}
