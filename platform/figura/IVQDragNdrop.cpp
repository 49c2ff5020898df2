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

Row_drag_items Row_drag_items::of(const Clipboard_items_info& info) {
    Row_drag_items out;
    out.records.reserve(info.items.size());
    for (const Clipboard_item_record& r : info.items)
        out.records.push_back({r.handle, r.type_key});
    return out;
}

std::vector<Drag_item_record> Row_drag_items::of(const std::vector<Clipboard_item_record>& records) {
    std::vector<Drag_item_record> out;
    out.reserve(records.size());
    for (const Clipboard_item_record& r : records)
        out.push_back({r.handle, r.type_key});
    return out;
}

std::vector<Clipboard_item_record> Row_drag_items::kernel_records() const {
    std::vector<Clipboard_item_record> out;
    out.reserve(records.size());
    for (const Drag_item_record& r : records)
        out.push_back({0, r.type_key, r.handle});
    return out;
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
