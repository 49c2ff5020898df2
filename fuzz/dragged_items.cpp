// Items dragged in from another instance: any bytes either read as a record of dragged items or are
// refused, and a record read writes and reads back to the same bytes.
#include "fuzz_support.h"

#include "vqkernel/drag_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Clipboard_items_info first;
    if (!Clipboard_items_info::read(data, size, first))
        return 0;
    const std::vector<std::uint8_t> once = first.serialize();
    Clipboard_items_info second;
    if (!Clipboard_items_info::read(once.data(), once.size(), second))
        fuzz::fail("written dragged items do not read back");
    if (second.serialize() != once)
        fuzz::fail("dragged items written and read back write different bytes");
    return 0;
}
