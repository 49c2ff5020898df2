#include "vqkernel/clipboard_items.h"

#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/qItem.h"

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
