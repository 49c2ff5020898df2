// The 16-byte record that names the source of a presentation's rows; it is also the key under which
// collector instructions, grid-rows attributes, lookups and tree paths are filed in a header.
#pragma once

#include <cstdint>
#include <type_traits>

struct Source_descriptor {
    // Bits of `flags`.
    enum : std::uint8_t {
        flag_recursive_tree = 0x1, // the tree definition walks recursively (source kind 6)
        flag_untyped_rows = 0x2,   // the tree rows carry no type
        flag_plain_collection = 0x4,
    };

    std::uint16_t size = 16; // own length; inside collector instructions: where the next part starts
    std::uint8_t version = 1;
    std::uint8_t flags = 0;
    std::uint32_t type_id = 0;
    std::uint16_t attribute_index = 0;
    std::uint8_t owner_flag = 0; // 1 for collection sources
    std::uint8_t reserved_byte = 0;
    std::uint16_t reserved_word = 0;
    std::uint8_t reserved_tail[2] = {0, 0};

    // The size word, the owner flag and the reserved bytes take no part: descriptors that differ only
    // in their owner flag name the same source.
    friend bool operator==(const Source_descriptor& a, const Source_descriptor& b) noexcept {
        return a.version == b.version && a.flags == b.flags && a.type_id == b.type_id &&
               a.attribute_index == b.attribute_index && a.reserved_word == b.reserved_word;
    }
    friend bool operator!=(const Source_descriptor& a, const Source_descriptor& b) noexcept {
        return !(a == b);
    }
};

static_assert(sizeof(Source_descriptor) == 16, "Source_descriptor is a 16-byte record");
static_assert(std::is_trivially_copyable_v<Source_descriptor>, "Source_descriptor is copied as bytes");
