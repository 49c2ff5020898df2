#include "figura/CEntityClipboard.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

namespace {

// The items of the last cut, while the clipboard still holds them: their paste moves them.
std::vector<kernel::handle_t>& cut_items() {
    static std::vector<kernel::handle_t> cut;
    return cut;
}

// A copy of the item's values in a new element of the collection; null when the collection makes none.
qItem* paste_copy(qThread* thread, qCollection& target, const qItem& item) {
    qItem* copy = target.CreateNewElement(thread);
    if (copy == nullptr)
        return nullptr;
    const qType* type = item.get_type();
    for (int no = 0; no < type->get_members_count(); ++no)
        if (const qMember* member = type->get_member(no);
            member != nullptr && member->kind == member_property)
            copy->set_property(thread, no, item.get_property(no));
    return copy;
}

} // namespace

bool CEntityClipboard::put(const std::vector<qItem*>& items, bool cut) {
    std::vector<kernel::handle_t> handles;
    handles.reserve(items.size());
    for (qItem* item : items)
        if (item != nullptr && !item->is_deleted())
            handles.push_back(item->get_handle());
    if (handles.empty() || !Clipboard_selection_tool::copy(handles))
        return false;
    cut_items() = cut ? handles : std::vector<kernel::handle_t>();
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

bool CEntityClipboard::CopyPort(const qCollection& collection) {
    return put(live_items(collection), false);
}

bool CEntityClipboard::CutPort(const qCollection& collection) {
    return put(live_items(collection), true);
}

std::vector<qItem*> CEntityClipboard::PasteItem(qThread* thread, qCollection& target) {
    std::vector<qItem*> pasted;
    if (target.is_all_items())
        return pasted;
    std::vector<qItem*> items = Clipboard_selection_tool::items();
    // Only items of the collection's own type go into it.
    std::erase_if(items, [&](const qItem* on) { return on->get_type() != target.get_element_type(); });
    std::vector<kernel::handle_t> handles;
    handles.reserve(items.size());
    for (qItem* on : items)
        handles.push_back(on->get_handle());
    const bool move = !handles.empty() && handles == cut_items();
    for (qItem* on : items) {
        if (move) {
            // A cut item leaves its collection for the target; it is never lost on the way.
            qCollection* from = on->get_owner_collection();
            if (from == &target || !target.add_element(thread, on))
                continue;
            if (from != nullptr)
                from->remove_element(thread, on);
            pasted.push_back(on);
        } else if (qItem* copy = paste_copy(thread, target, *on)) {
            pasted.push_back(copy);
        }
    }
    if (move)
        cut_items().clear();
    return pasted;
}
