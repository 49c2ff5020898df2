#include "vqkernel/clipboard_items.h"

#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace kernel::clipboard {

namespace {
constexpr char items_magic[4] = {'N', 'Q', 'D', '1'};
constexpr std::size_t items_header = 12;

void clip_put_word(std::string& out, std::uint32_t word) {
    char bytes[4];
    std::memcpy(bytes, &word, 4);
    out.append(bytes, 4);
}

std::uint32_t clip_word_at(std::string_view in, std::size_t at) {
    std::uint32_t word;
    std::memcpy(&word, in.data() + at, 4);
    return word;
}
} // namespace

std::string encode_items(const std::vector<handle_t>& items) {
    std::string out(items_magic, 4);
    clip_put_word(out, static_cast<std::uint32_t>(::getpid()));
    clip_put_word(out, static_cast<std::uint32_t>(items.size()));
    for (handle_t h : items)
        clip_put_word(out, h);
    return out;
}

bool decode_items(std::string_view record, std::vector<handle_t>& items) {
    items.clear();
    if (record.size() < items_header || std::memcmp(record.data(), items_magic, 4) != 0)
        return false;
    if (clip_word_at(record, 4) != static_cast<std::uint32_t>(::getpid()))
        return false;
    const std::uint32_t count = clip_word_at(record, 8);
    // The count must say exactly what follows.
    if ((record.size() - items_header) % 4 != 0 || (record.size() - items_header) / 4 != count)
        return false;
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        items.push_back(clip_word_at(record, items_header + 4 * std::size_t(i)));
    return true;
}

} // namespace kernel::clipboard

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

// A deleted item is kept for undo, but it is no longer there to paste.
qItem* clipboard_live_item(kernel::handle_t h) {
    qItem* item = qItem::from_handle(h);
    return item && !item->is_deleted() ? item : nullptr;
}
} // namespace

bool Clipboard_selection_tool::copy(const std::vector<kernel::handle_t>& items, const std::string& text) {
    std::vector<kernel::handle_t> live;
    for (kernel::handle_t h : items)
        if (clipboard_live_item(h))
            live.push_back(h);
    if (live.empty())
        return false;
    cut_items().clear();
    Clipboard_renderer& clipboard = Clipboard_renderer::instance();
    clipboard.begin_content();
    // The text first: without an owner window it is a content of its own, which the promise joins.
    if (!text.empty())
        clipboard.put(Clipboard_renderer::text_format, text);
    auto still_living = [live] {
        std::vector<kernel::handle_t> out;
        for (kernel::handle_t h : live)
            if (clipboard_live_item(h))
                out.push_back(h);
        return out;
    };
    clipboard.promise(Clipboard_renderer::data_format(), [still_living] {
        const std::vector<kernel::handle_t> items = still_living();
        return items.empty() ? std::string() : kernel::clipboard::encode_items(items);
    });
    if (!text.empty())
        return true;
    clipboard.promise(Clipboard_renderer::text_format, [still_living] {
        std::string text;
        for (kernel::handle_t h : still_living())
            if (qItem* item = clipboard_live_item(h))
                text += item->GetDisplayText().str() + "\n";
        return text;
    });
    return true;
}

std::vector<qItem*> Clipboard_selection_tool::items() {
    std::vector<qItem*> out;
    std::vector<kernel::handle_t> handles;
    if (!kernel::clipboard::decode_items(Clipboard_renderer::clipboard_data(Clipboard_renderer::data_format()),
                                         handles))
        return out;
    for (kernel::handle_t h : handles)
        if (qItem* item = clipboard_live_item(h))
            out.push_back(item);
    return out;
}

void Clipboard_selection_tool::mark_cut(const std::vector<kernel::handle_t>& items) {
    cut_items() = items;
}

std::vector<qItem*> Clipboard_selection_tool::paste_into(qThread* thread, qCollection& target) {
    std::vector<qItem*> pasted;
    if (target.is_all_items())
        return pasted;
    std::vector<qItem*> on_clipboard = items();
    // Only items of the collection's own type go into it.
    std::erase_if(on_clipboard, [&](const qItem* on) { return on->get_type() != target.get_element_type(); });
    std::vector<kernel::handle_t> handles;
    handles.reserve(on_clipboard.size());
    for (qItem* on : on_clipboard)
        handles.push_back(on->get_handle());
    const bool move = !handles.empty() && handles == cut_items();
    for (qItem* on : on_clipboard) {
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

int iClipboard::paste(qThread* thread, Clipboard_paste_destination* destination,
                      const Clipboard_destination_info* info) {
    if (destination == nullptr || Clipboard_selection_tool::items().empty())
        return 0;
    Clipboard_destination_info place;
    if (info != nullptr)
        place = *info;
    else
        place.flags = Clipboard_destination_info::focused_row;
    const int answer = destination->find_paste_target(0, place);
    if (answer != 1)
        return answer;
    // The items go beside the one found: into the collection that holds it.
    qCollection* target = place.item != nullptr ? place.item->get_owner_collection() : nullptr;
    if (target == nullptr)
        return 3;
    const std::vector<qItem*> pasted = Clipboard_selection_tool::paste_into(thread, *target);
    if (m_items_to_select != nullptr)
        m_items_to_select->insert(m_items_to_select->end(), pasted.begin(), pasted.end());
    return 1;
}
