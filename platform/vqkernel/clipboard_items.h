// The program's data on the clipboard: the kernel items a copy took, in the "Nalqarta Data" format,
// with their display texts beside them for other programs. Both are made when a paste asks for them,
// so items deleted by then are left out.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class qCollection;
class qItem;
class qThread;

namespace kernel::clipboard {

// The record of the data format: "NQD1", the copying process's id, the count, then one item handle
// per item, each a 32-bit word in the machine's byte order. Handles name items only in the process
// that made them.
std::string encode_items(const std::vector<handle_t>& items);
// False, and `items` left empty, for a record that is cut short, too long, of another kind or of
// another process.
bool decode_items(std::string_view record, std::vector<handle_t>& items);

} // namespace kernel::clipboard

class Clipboard_selection_tool {
public:
    // A new clipboard content of the items, in the order given; false (and the clipboard as it was)
    // when none of them lives. A text given is the plain-text content at once, instead of the items'
    // display texts made on request.
    static bool copy(const std::vector<kernel::handle_t>& items, const std::string& text = {});
    // The items of the program's data on the clipboard that still live, in the order they were copied;
    // empty when the clipboard holds none.
    static std::vector<qItem*> items();
    // The items copied last are a cut: their paste moves them. Any later copy forgets the cut.
    static void mark_cut(const std::vector<kernel::handle_t>& items);
    // The clipboard's items of the collection's element type put into it on the thread: what was cut
    // moves (an item already there stays), anything else goes in as new elements with the items'
    // values. The pasted items, in the clipboard's order; none for the list of all items of a type.
    static std::vector<qItem*> paste_into(qThread* thread, qCollection& target);
};

// Where a paste lands, as its destination finds it. The caller sets the flags (focused_row: the paste
// goes to the focused row; point or drop_point: to the row under the point, in the destination's
// client pixels); the destination writes the rest.
struct Clipboard_destination_info {
    enum : std::uint32_t {
        focused_row = 0x1,
        point = 0x2,
        drop_point = 0x40,
        // Added to the result flags when the point lies below the rows.
        result_no_row = 0x10,
    };
    std::uint32_t flags = 0;
    std::int32_t x = 0, y = 0;
    std::uint32_t result_flags = 0;
    // The item that owns the place (a row's visible parent), the row's item, and the graphics entry
    // the place belongs to, where the destination has drawings.
    qItem* owner = nullptr;
    const void* graphics_entry = nullptr;
    qItem* item = nullptr;
};

// A window that takes pastes answers where they land: 1 found (or nothing to ask), 2 refused, 3 no
// such place; the destination's own answers pass as they are.
class Clipboard_paste_destination {
public:
    virtual ~Clipboard_paste_destination() = default;
    virtual int find_paste_target(std::uint32_t id, Clipboard_destination_info& destination) = 0;
};

// One paste of the program's items: the destination says where it lands, and the items go into the
// collection that holds the item found there.
class iClipboard {
public:
    // The list the pasted items are added to, so that the destination can select them.
    void set_items_to_select(std::vector<qItem*>* items) noexcept { m_items_to_select = items; }
    // 0: the clipboard holds none of the program's items; otherwise the destination's answer, the
    // paste made only when it found an item (1). Without info the paste goes to the focused row.
    int paste(qThread* thread, Clipboard_paste_destination* destination,
              const Clipboard_destination_info* info = nullptr);

private:
    std::vector<qItem*>* m_items_to_select = nullptr;
};
