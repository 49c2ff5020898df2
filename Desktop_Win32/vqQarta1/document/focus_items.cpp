#include "document/focus_items.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/context_operations.h"
#include "document/uiFocus_activator.h"

#include "figura/CEntityDocItem.h"
#include "figura/CursorItem.h"
#include "vqframe/CFocusState.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"

void set_focus_target(uiFocus_activator& activator, h_target* object) {
    if (object == activator.target_word())
        return;
    activator.focus_after_delay(object);
    activator.set_target_word(object);
    auto* face = dynamic_cast<CFitFace*>(object);
    long item_handle = 0;
    if (face != nullptr && face->GetLongData(item_handle, CVQDocItem::data_target_item) != 0) {
        // The object answers with a checked handle of its item, never with an address.
        if (qItem* item = qItem::from_handle(static_cast<kernel::handle_t>(item_handle)))
            // Set on the thread's machine for good, not for the length of a command.
            if (kernel::script::Value* target =
                    kernel::script::Script_machine::current().global_slot("Target"))
                *target = kernel::script::Value::from_object(kernel::binding::item_object(item).get());
    }
}

qItem* data_server_item(CFitClient* object) {
    qItem* item = nullptr;
    if (auto* server = dynamic_cast<CFitServer*>(object);
        server != nullptr && server->GetServerItem() != nullptr) {
        item = server->GetServerItem();
    } else if (object != nullptr) {
        void* out = nullptr;
        if (object->get_data_server(&out, 0, 0) == CFitClient::server_item)
            item = static_cast<qItem*>(out);
    }
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

void focus_data_object_item(CFitClient* object) {
    if (object == nullptr) {
        focus_activator.clear_selection(nullptr);
        return;
    }
    qItem* item = data_server_item(object);
    if (item == nullptr)
        return;
    // Clears the selection and the focus, focuses the item and arms its activation.
    focus_activator.focus_object(item);
}

qItem* get_cursor_focus_item(CRureVevDoc* document) {
    h_target* object = GetCursorFocus(static_cast<CDocument*>(document));
    if (object == nullptr)
        return nullptr;
    auto* entity = dynamic_cast<CEntityDocItem*>(object);
    if (entity == nullptr) {
        // Another object names the entity item it stands for by its checked handle.
        auto* face = dynamic_cast<CFitFace*>(object);
        long handle = 0;
        if (face != nullptr && face->GetLongData(handle, CVQDocItem::data_doc_item) != 0)
            entity = dynamic_cast<CEntityDocItem*>(
                CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)));
    }
    qItem* item = entity != nullptr ? entity->GetQItem() : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

qItem* get_active_page_item(CRureVevDoc* document) {
    // The active page of the explorer of the document's view, of whatever kind: its data server's item.
    Document_host* host = Document_host::get();
    CView* view = document != nullptr ? document->GetDocumentView() : nullptr;
    if (host == nullptr || view == nullptr)
        return nullptr;
    const Document_host::Explorer_page page = host->explorer_page(view);
    h_target* server = page.shown ? page.server : nullptr;
    qItem* item = dynamic_cast<qItem*>(server);
    if (item == nullptr)
        if (auto* entity = dynamic_cast<CEntityDocItem*>(server))
            item = entity->GetQItem();
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

CEntityDocItem* entity_item_of_doc_item(Doc_item* doc_item) {
    if (auto* entity = dynamic_cast<CEntityDocItem*>(doc_item))
        return entity;
    if (auto* node = dynamic_cast<CSuperDocItem*>(doc_item))
        if ((node->GetLastMarks() & CSuperDocItem::mark_item) != 0)
            return dynamic_cast<CEntityDocItem*>(node->GetLastDocItem());
    return nullptr;
}

bool is_outside_window(HWND outer, HWND window) {
    return outer != nullptr && window != nullptr && !::IsChild(outer, window);
}

void process_cursor_item_idle(CDocument* document) {
    CursorItem::ProcessOnIdle(document);
}
