// One level of a presentation's tree preview: which expression set feeds it and how its rows are
// ordered, grouped, filtered and shown.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>

struct Tree_preview_item {
    enum : std::uint32_t { flag_show_summary_lines = 0x4 };

    std::uint16_t reference = 0;
    std::uint16_t expression_set = 0;
    vq_string order_by;
    vq_string group_by;
    vq_string filter;
    std::int32_t order_direction = 0;
    std::uint16_t display_to_level = 0;
    std::uint32_t flags = 0;
    std::uint8_t user_tag = 0;

    void set_flag(std::uint32_t bit, bool on) noexcept { flags = on ? (flags | bit) : (flags & ~bit); }
    bool has_flag(std::uint32_t bit) const noexcept { return (flags & bit) != 0; }
};
