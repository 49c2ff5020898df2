// One row of a data set as its index holds it: a fixed record, copied into the index leaves as bytes.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <cstdint>
#include <tuple>
#include <type_traits>

struct Tree_data_item {
    // Bits of `flags`.
    enum : std::uint16_t {
        flag_hidden = 0x1, // filtered out; clear: shown
        flag_shown_override_4 = 0x4,
        flag_has_children = 0x20,
        flag_pending_mark = 0x40,
        flag_children_collected = 0x80,
        flag_collapsed = 0x100,
        flag_pending_expand = 0x200, // also a new row, until the row handler clears it
        flag_pending_consumed = 0x400,
        flag_group_own_value = 0x800, // also: children collected; no item to focus
        flag_shown_override_1000 = 0x1000,
        flag_shown_override_4000 = 0x4000,
        flag_selected = 0x8000,
        // Rows that give no item to focus.
        flags_no_focus_item = flag_group_own_value | flag_shown_override_1000 | flag_shown_override_4000,
        // The marks a view's change scan leaves on an entry, which stay in the index between scans:
        // gone from the view (its item was deleted: its row and the rows of its subtree leave), new
        // (no row shows it yet) and removed (its row left; walks of mode 2 pass over it).
        flag_gone = flag_pending_mark,
        flag_new = flag_pending_expand,
        flag_removed = flag_pending_consumed,
    };
    // Bits of `flags2`.
    enum : std::uint16_t {
        flag2_not_shown = 0x1,
        flag2_collapsed_below = 0x2, // kept for rows with byte_a_collapsed_below: a walk collapsed here
        flag2_zero_height = 0x8,
        // The row's value changed: a row of a kind without an item to focus shows it anew at the next walk.
        flag2_changed = 0x100,
        flag2_row_to_refresh = 0x200,    // the row's cells are read again when it is next shown
        flag2_refresh_requested = 0x400, // an expansion reads the row's cells again
        flag2_headline_band = 0x800,
    };
    // Bits of `byte_a` and `byte_b`.
    enum : std::uint8_t {
        byte_a_not_touched = 0x1,
        byte_a_collapsed_below = 0x10,
        byte_a_not_in_lookup = 0x20,
        byte_b_never_collapsed = 0x8,
    };
    // Bits of `leave_flags`.
    enum : std::uint8_t { leave_counted = 0x8 };
    // Values of `row_kind`: an item's row, a group's row, the sub-entries of a row's own sub-collection
    // (a description of the row, one linked to a figure), and beyond the plain kinds 0..6.
    enum : std::uint8_t {
        row_kind_item = 0,
        row_kind_group = 1,
        row_kind_description = 4,
        row_kind_linked_description = 5,
        row_kind_link = 100,
        row_kind_200 = 200,
    };
    // Kinds whose entries stand in a sub-collection of the row above them: a new entry after one of
    // them stays in that sub-collection.
    static bool is_subcollection_kind(std::uint8_t kind) noexcept {
        return kind == row_kind_description || kind == row_kind_linked_description;
    }

    std::uint16_t flags = 0;
    std::uint16_t flags2 = 0;
    std::uint8_t byte_a = 0;
    std::uint8_t byte_b = 0;
    std::uint8_t row_kind = 0;
    std::uint8_t leave_flags = 0;
    std::uint16_t level = 1; // 1 = top level
    std::uint16_t row_type = 0;
    std::uint16_t height = 0; // tenths
    std::uint16_t display_flags = 0;
    kernel::handle_t item = 0; // the presented item, by handle
    std::uint32_t accumulator_key = 0;
    kernel::handle_t memo = 0;
    std::uint32_t group_keys[4] = {0, 0, 0, 0};
    std::uint32_t linked_entries[2] = {0, 0};
    std::uint32_t continuation_masks[2] = {0, 0};

    bool is_hidden() const noexcept { return (flags & flag_hidden) != 0; }
    bool is_group() const noexcept { return row_kind == row_kind_group; }
    // The row's own height in sheet units: its kept tenths times 10; a row marked without height has
    // none (0), and 0 also means the row keeps no height of its own. A group row keeps the height the
    // user gave it: whoever draws group rows without height says so by its own rule.
    std::int32_t get_row_height() const noexcept {
        return (flags2 & flag2_zero_height) != 0 ? 0 : std::int32_t{height} * 10;
    }
    // What tells this row from another while the index changes under it: an entry's place may pass to
    // the entry after it when the entry goes, its item, group keys, level and kind stay its own.
    auto identity() const noexcept {
        return std::tuple(item, group_keys[0], group_keys[1], group_keys[2], group_keys[3], level, row_kind);
    }
};

static_assert(std::is_trivially_copyable_v<Tree_data_item>);
