#include "sheet_view/Row_drag_blocks.h"

#include <cstring>

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::vector<std::uint8_t> header(std::uint8_t kind, std::uint32_t target, std::uint32_t count,
                                 std::size_t body) {
    std::vector<std::uint8_t> block(Row_drag_block_header::size + body, 0);
    block[0] = kind;
    put32(&block[4], target);
    put32(&block[8], count);
    return block;
}

// The header's fields when the block has one of the kind; the count is left for the caller to check.
Row_drag_block_error read_header(const void* data, std::size_t size, std::uint8_t kind, std::uint32_t& target,
                                 std::uint32_t& count) {
    if (data == nullptr || size < Row_drag_block_header::size)
        return Row_drag_block_error::too_short;
    if (size > Row_drag_block_header::max_block)
        return Row_drag_block_error::too_large;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p[0] != kind)
        return Row_drag_block_error::unknown_kind;
    target = get32(p + 4);
    count = get32(p + 8);
    return Row_drag_block_error::none;
}

} // namespace

std::vector<std::uint8_t> Drag_item_block::encode() const {
    if (items.empty() || items.size() > max_items)
        return {};
    std::vector<std::uint8_t> block =
        header(Row_drag_block_header::kind_can_drop, target, static_cast<std::uint32_t>(items.size()),
               items.size() * record_size);
    std::uint8_t* p = block.data() + Row_drag_block_header::size;
    for (const Drag_item_record& r : items) {
        put32(p, r.handle);
        put32(p + 4, r.type_key);
        p += record_size;
    }
    return block;
}

Row_drag_block_error Drag_item_block::decode(const void* data, std::size_t size, Drag_item_block& out) {
    std::uint32_t target = 0, count = 0;
    if (auto e = read_header(data, size, Row_drag_block_header::kind_can_drop, target, count);
        e != Row_drag_block_error::none)
        return e;
    // The count is checked against the size in 64 bits: a forged count cannot wrap the product.
    if (static_cast<std::uint64_t>(count) * record_size != size - Row_drag_block_header::size || count == 0)
        return Row_drag_block_error::size_mismatch;
    out.target = target;
    out.items.resize(count);
    const auto* p = static_cast<const std::uint8_t*>(data) + Row_drag_block_header::size;
    for (Drag_item_record& r : out.items) {
        r.handle = get32(p);
        r.type_key = get32(p + 4);
        p += record_size;
    }
    return Row_drag_block_error::none;
}

std::vector<std::uint8_t> Dropped_items_block::encode() const {
    if (payload.empty() || payload.size() > max_payload)
        return {};
    std::vector<std::uint8_t> block = header(Row_drag_block_header::kind_drop, target,
                                             static_cast<std::uint32_t>(payload.size()), payload.size());
    std::memcpy(block.data() + Row_drag_block_header::size, payload.data(), payload.size());
    return block;
}

Row_drag_block_error Dropped_items_block::decode(const void* data, std::size_t size,
                                                 Dropped_items_block& out) {
    std::uint32_t target = 0, count = 0;
    if (auto e = read_header(data, size, Row_drag_block_header::kind_drop, target, count);
        e != Row_drag_block_error::none)
        return e;
    if (count != size - Row_drag_block_header::size || count == 0)
        return Row_drag_block_error::size_mismatch;
    out.target = target;
    const auto* p = static_cast<const std::uint8_t*>(data) + Row_drag_block_header::size;
    out.payload.assign(p, p + count);
    return Row_drag_block_error::none;
}

std::uint8_t row_drag_block_kind(const void* data, std::size_t size) {
    return data != nullptr && size > 0 ? *static_cast<const std::uint8_t*>(data) : 0;
}
