// The archive's value codec: any bytes either decode to a value or end in a format error, and a decoded
// value writes and reads back to the same bytes.
#include "fuzz_records.h"
#include "fuzz_support.h"

#include "vqkernel/archive_codec.h"

using namespace kernel::storage;

namespace {

std::vector<std::uint8_t> encode(const variant& v) {
    Byte_writer w;
    encode_value(w, v);
    return w.take();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Item_resolver no_items = [](std::uint32_t, std::uint32_t) -> qItem* { return nullptr; };
    variant first;
    if (!fuzz::read_input(data, size, "value", [&](Byte_reader& r) { first = decode_value(r, no_items); }))
        return 0;
    const std::vector<std::uint8_t> once = encode(first);
    Byte_reader again(once.data(), once.size(), "value written back");
    const variant second = decode_value(again, no_items);
    if (again.left() != 0)
        fuzz::fail("a written value reads back shorter than it was written");
    if (encode(second) != once)
        fuzz::fail("a value written and read back writes different bytes");
    return 0;
}
