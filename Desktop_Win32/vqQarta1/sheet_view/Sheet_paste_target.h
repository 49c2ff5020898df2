// Where a paste or a drop lands in a sheet: the kernel's clipboard asks the table, which answers 1 (no
// sheet to take it), 2 (refused) or what the presenter says for the row or focus it found.
#pragma once

#include "vqkernel/clipboard_items.h"
#include "win32/win32_types.h"

#include <cstdint>

class Sheet_paste_target {
public:
    enum : std::uint32_t {
        // Flags of the destination record.
        destination_focused_row = 0x1,
        destination_point = 0x2,
        destination_drop_point = 0x40,
        // Added to its result flags for a point below the rows.
        result_no_row = 0x10,
        // Hit codes and flags of the table's hit test.
        hit_cell = 0x1,
        hit_flag_no_row = 0x1,
        hit_flag_refused = 0x4,
    };

    // The kernel's record: the point is in the sheet window's client pixels.
    using Destination = Clipboard_destination_info;

    struct Hit {
        std::uint32_t code = 0;
        std::uint32_t flags = 0;
        int column = -1;
        int row = -1;
    };

    // The table's side.
    class Sheet {
    public:
        virtual ~Sheet() = default;
        virtual bool has_presenter() = 0;
        virtual bool is_clipboard_disabled() = 0;
        virtual bool has_column_manually_ordered() = 0;
        virtual Hit hit_test_point(POINT client) = 0;
        virtual int find_graphics_for_focused_row(std::uint32_t id, Destination& d) = 0;
        virtual int find_graphics_for_focused_item(std::uint32_t id, Destination& d) = 0;
        virtual int find_graphics_for_row(std::uint32_t id, int column, int row, Destination& d) = 0;
    };

    // Cells and the focus cell's zones take a paste; headers, edges, expanders and numbering do not.
    static bool is_landing_place(std::uint32_t hit_code);
    static int find_paste_target(Sheet& sheet, std::uint32_t id, Destination& destination);
    // A drop target is an ordinary cell with a row under it.
    static bool is_drop_target(const Hit& hit);
};
