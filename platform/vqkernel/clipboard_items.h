// The program's data on the clipboard: the kernel items a copy took, in the "Nalqarta Data" format,
// with their display texts beside them for other programs. Both are made when a paste asks for them,
// so items deleted by then are left out.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <string>
#include <string_view>
#include <vector>

class qItem;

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
};
