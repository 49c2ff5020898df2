#include "figura/CEntityClipboard.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

bool CEntityClipboard::put(const std::vector<qItem*>& items, bool cut) {
    std::vector<kernel::handle_t> handles;
    handles.reserve(items.size());
    for (qItem* item : items)
        if (item != nullptr && !item->is_deleted())
            handles.push_back(item->get_handle());
    if (handles.empty() || !Clipboard_selection_tool::copy(handles))
        return false;
    if (cut)
        Clipboard_selection_tool::mark_cut(handles);
    return true;
}

std::vector<qItem*> CEntityClipboard::live_items(const qCollection& collection) {
    std::vector<qItem*> items;
    for (int i = 0; i < collection.GetElementsNo(); ++i)
        if (qItem* element = collection.GetAt(i); element != nullptr && !element->is_deleted())
            items.push_back(element);
    return items;
}

bool CEntityClipboard::CopyItem(const std::vector<qItem*>& items) {
    return put(items, false);
}

bool CEntityClipboard::CutItem(const std::vector<qItem*>& items) {
    return put(items, true);
}

bool CEntityClipboard::CanPaste() const {
    return !Clipboard_selection_tool::items().empty();
}

bool CEntityClipboard::CopyPort(const qCollection& collection) {
    return put(live_items(collection), false);
}

bool CEntityClipboard::CutPort(const qCollection& collection) {
    return put(live_items(collection), true);
}

std::vector<qItem*> CEntityClipboard::PasteItem(qThread* thread, qCollection& target) {
    return Clipboard_selection_tool::paste_into(thread, target);
}
