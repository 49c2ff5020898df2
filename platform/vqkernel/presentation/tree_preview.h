// One level of a presentation's tree preview: the item type it lists, where it hangs in the tree,
// which expression set its rows evaluate, and how its rows are ordered, grouped, filtered and shown.
#pragma once

#include "vqcore/vq_string.h"

#include "vqkernel/kernel_handles.h"

#include <cstdint>

class qType;

struct Tree_preview_item {
    enum : std::uint32_t { flag_show_summary_lines = 0x4 };

    // The row of the parent level in the editor's level table (its index plus 1); 0 for none.
    std::uint16_t reference = 0;
    std::uint16_t depth = 1;
    // The association path and the listed type: "allInstances : Activity", "Resources.Calendar : Calendar".
    vq_string caption;
    kernel::handle_t item = 0;
    std::uint16_t expression_set = 0;
    vq_string order_by;
    vq_string group_by;
    vq_string filter;
    std::int32_t order_direction = 0;
    std::uint16_t display_to_level = 0;
    std::uint32_t flags = 0;
    std::uint8_t user_tag = 0;
    // The type the level lists; types live as long as the kernel. Null when unknown.
    qType* item_type = nullptr;

    void set_flag(std::uint32_t bit, bool on) noexcept { flags = on ? (flags | bit) : (flags & ~bit); }
    bool has_flag(std::uint32_t bit) const noexcept { return (flags & bit) != 0; }
    // The caption's association path, before " : ".
    vq_string get_assoc_path() const;
};
