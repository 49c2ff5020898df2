#include "document/focus_items.h"

#include "document/context_operations.h"
#include "document/uiFocus_activator.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_value.h"

namespace {

HWND remembered_focus_window = nullptr;

qItem* item_of(h_target* object) {
    if (auto* item = dynamic_cast<qItem*>(object))
        return item->is_deleted() ? nullptr : item;
    auto* doc_item = dynamic_cast<Doc_item*>(object);
    return doc_item != nullptr ? doc_item->GetQItem() : nullptr;
}

} // namespace

void focus_data_object_item(CFitClient* object) {
    if (object == nullptr) {
        focus_activator.clear_selection(nullptr);
        return;
    }
    CFitServer* server = object->GetServer(0);
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    if (item == nullptr || item->is_deleted())
        return;
    // Clears the selection and the focus, focuses the item and arms its activation.
    focus_activator.focus_object(item);
}

void remember_focus_window(HWND window) {
    remembered_focus_window = window;
}

HWND get_remembered_focus_window() {
    return remembered_focus_window != nullptr && ::IsWindow(remembered_focus_window) ? remembered_focus_window
                                                                                     : nullptr;
}

qItem* get_cursor_focus_item(CRureVevDoc*) {
    if (qItem* item = item_of(focus_activator.focused_object()))
        return item;
    return item_of(focus_activator.focus_record().object.get());
}

qItem* get_active_page_item(CRureVevDoc* document) {
    kernel::script::Value value;
    if (!get_active_page_info(document, 1, value))
        return nullptr;
    return kernel::binding::object_item(value.object());
}

bool is_outside_window(HWND outer, HWND window) {
    return outer != nullptr && window != nullptr && !::IsChild(outer, window);
}
