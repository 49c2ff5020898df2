// The two blocks a row drag sends to another running instance: kind 3 asks "could these items be
// dropped on the window under your cursor?", kind 4 carries the dropped items. Both start with a 12-byte
// header (kind byte, three spare bytes, the receiver's window token, a count) in little-endian order.
// A block is read only when its size is exactly what its header announces.
#pragma once

#include "figura/IVQDragNdrop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class Row_drag_block_error {
    none,
    too_short,     // less than a header
    unknown_kind,  // neither 3 nor 4
    size_mismatch, // the count does not give the block's size
    too_large,     // more than one message may carry
};

struct Row_drag_block_header {
    static constexpr std::size_t size = 12;
    static constexpr std::uint8_t kind_can_drop = 3;
    static constexpr std::uint8_t kind_drop = 4;
    // What one message between instances carries at most.
    static constexpr std::size_t max_block = 4u << 20;
};

// Kind 3: the header, then n records of two 32-bit words (handle, type key).
struct Drag_item_block {
    std::uint32_t target = 0; // 0: whichever window lies under the receiver's cursor
    std::vector<Drag_item_record> items;

    static constexpr std::size_t record_size = 8;
    static constexpr std::size_t max_items =
        (Row_drag_block_header::max_block - Row_drag_block_header::size) / record_size;

    // Empty when there are no items or more than max_items.
    std::vector<std::uint8_t> encode() const;
    static Row_drag_block_error decode(const void* data, std::size_t size, Drag_item_block& out);
};

// Kind 4: the header, then s bytes of serialised items.
struct Dropped_items_block {
    std::uint32_t target = 0;
    std::vector<std::uint8_t> payload;

    static constexpr std::size_t max_payload = Row_drag_block_header::max_block - Row_drag_block_header::size;

    // Empty when the payload is empty or larger than max_payload.
    std::vector<std::uint8_t> encode() const;
    static Row_drag_block_error decode(const void* data, std::size_t size, Dropped_items_block& out);
};

// The kind byte of a block, 0 when it has none.
std::uint8_t row_drag_block_kind(const void* data, std::size_t size);
