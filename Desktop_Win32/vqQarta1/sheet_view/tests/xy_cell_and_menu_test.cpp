#include "sheet_view/Sheet_context_menu.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_cell_layout.h"

#include "vqcore/variant.h"
#include "vqcore/vq_exception.h"
#include "vqcore/vq_number.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

// ---- the XY cell ------------------------------------------------------------------------------------

TEST(Spreadsheet_xy_cell, graphics_column_fitting_table) {
    // G from 100 to 900 across and 50 to 450 down; I beside it.
    struct Case {
        const char* name;
        int mode;
        std::int32_t term;
        Sheet_rect item;
        std::int32_t width;
        std::uint32_t mask;
        Sheet_rect limits;
    };
    const Case cases[] = {
        {"mode 0: the width less the term", 0, 300, {0, 0, 50, 50}, 500, 0, {}},
        {"mode 6: the height less the term", 6, 100, {0, 0, 50, 50}, 300, 0, {}},
        {"mode 1, left edges differ", 1, 0, {40, 0, 300, 0}, 860, 1, {40, 0, 900, 0}},
        {"mode 1, left edges meet", 1, 0, {100, 0, 300, 0}, 600, 1, {300, 0, 900, 0}},
        {"mode 3, right edges differ", 3, 0, {0, 0, 700, 0}, 600, 1, {100, 0, 700, 0}},
        {"mode 3, right edges meet", 3, 0, {400, 0, 900, 0}, 300, 1, {100, 0, 400, 0}},
        {"mode 5, bottoms differ", 5, 0, {0, 10, 0, 300}, 250, 2, {0, 10, 0, 300}},
        {"mode 5, bottoms meet", 5, 0, {0, 10, 0, 450}, 40, 2, {0, 10, 0, 10}},
        {"mode 7, tops meet and a term", 7, 1, {0, 50, 0, 200}, 250, 2, {0, 200, 0, 450}},
        {"mode 7, otherwise", 7, 0, {0, 50, 0, 200}, 400, 2, {0, 50, 0, 450}},
    };
    for (const Case& c : cases) {
        Xy_fit_request q;
        q.mode = c.mode;
        q.term = c.term;
        q.grabbed_himetric = q.grabbed_pixels = q.grabbed_grid = {100, 50, 900, 450};
        q.item_himetric = q.item_pixels = q.item_grid = c.item;
        const Xy_fit_result r = xy_fit_graphics_column(q);
        EXPECT_EQ(r.width, c.width) << c.name;
        EXPECT_EQ(r.limit_mask, c.mask) << c.name;
        if (c.mask == 1) {
            EXPECT_EQ(r.limits.left, c.limits.left) << c.name;
            EXPECT_EQ(r.limits.right, c.limits.right) << c.name;
        } else if (c.mask == 2) {
            EXPECT_EQ(r.limits.top, c.limits.top) << c.name;
            EXPECT_EQ(r.limits.bottom, c.limits.bottom) << c.name;
        }
    }
}

TEST(Spreadsheet_xy_cell, sensor_numbers_and_refit_codes) {
    variant flagged(12L);
    flagged.SetFlag(0x10000000u);
    struct Case {
        const char* name;
        variant value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"long", variant(42L), 42}, {"text", variant("17 px"), 17}, {"number", variant(vq_number(3.9)), 3},
        {"empty", variant(), 0},    {"invalid", flagged, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xy_sensor_integer(c.value), c.expected) << c.name;
    for (std::uint32_t code : {0x1008u, 0x1010u, 0x1011u, 0x101Fu, 0x1022u, 0x1025u})
        EXPECT_TRUE(xy_cell_refits_on(code));
    for (std::uint32_t code : {0x1001u, 0x1006u, 0x100Au, 0u})
        EXPECT_FALSE(xy_cell_refits_on(code));
}

// Rows of 450 in pages of `room`; the pager reports ends only the way the data window does, which can
// leave both ends unreported (an exactly full last page, or no rows at all).
TEST(Spreadsheet_xy_cell, placeholder_fills_the_cell_and_writes_its_text) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 200};
    HDC dc = page.dc();
    RECT all{0, 0, 200, 200};
    win32::fill_solid(dc, all, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    xy_draw_placeholder(dc, {10, 10, 110, 40}, RGB(200, 220, 255), "Placeholder");
    xy_draw_placeholder(dc, {150, 10, 170, 190}, RGB(200, 220, 255), "A long narrow text");
    ASSERT_TRUE(win32::detail::save_dc_png(dc, (::testing::TempDir() + "xy_placeholder.png").c_str()));
    EXPECT_EQ(::GetPixel(dc, 108, 38), RGB(200, 220, 255)) << "the cell's colour";
    EXPECT_EQ(::GetPixel(dc, 120, 20), RGB(255, 255, 255)) << "nothing outside the cell";
    auto dark_in = [&](int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += GetRValue(::GetPixel(dc, x, y)) < 128;
        return n;
    };
    EXPECT_GT(dark_in(16, 16, 100, 30), 0) << "the text across the wide cell";
    EXPECT_GT(dark_in(150, 100, 170, 184), 0) << "the turned text runs up the narrow cell";
    EXPECT_EQ(dark_in(171, 0, 200, 200), 0) << "and stays inside it";
}

// ---- context menus ------------------------------------------------------------------------------------

std::string ids(const std::vector<Sheet_menu_entry>& m) {
    std::string out;
    for (const Sheet_menu_entry& e : m) {
        if (!out.empty())
            out += ' ';
        out += e.kind == Sheet_menu_entry::separator       ? "-"
               : e.kind == Sheet_menu_entry::submenu_begin ? "[" + e.text
               : e.kind == Sheet_menu_entry::submenu_end   ? "]"
                                                           : std::to_string(e.id);
    }
    return out;
}

TEST(Sheet_context_menu, contents_per_area) {
    using M = Sheet_context_menu;
    const std::string expand = "[Espandi / riduci 1041 1042 1043 1044 1047 1045 ]";
    auto item_commands = [](std::vector<Sheet_menu_entry>& m, int expression) {
        m.push_back({Sheet_menu_entry::item, "item", 5000 + expression});
    };
    struct Case {
        const char* name;
        M::Request r;
        std::string expected;
    };
    auto req = [&](std::uint32_t area, int column = 3) {
        M::Request r;
        r.area = area;
        r.column = column;
        r.add_item_commands = item_commands;
        return r;
    };
    auto with = [](M::Request r, auto change) {
        change(r);
        return r;
    };
    const Case cases[] = {
        {"body cell", req(17), "5000 - " + expand + " 1048 - 1039 1040 -"},
        {"body cell of rows that take new items and deletions",
         with(req(17), [](auto& r) { r.new_row = r.delete_row = true; }),
         "1049 1050 - 5000 - " + expand + " 1048 - 1039 1040 -"},
        {"locked rows offer no row commands",
         with(req(17), [](auto& r) { r.new_row = r.delete_row = r.locked = true; }),
         expand + " 1048 - 1039 1040 -"},
        {"fill mode", with(req(17), [](auto& r) { r.fill_mode = true; }), "1046"},
        {"locked", with(req(17), [](auto& r) { r.locked = true; }), expand + " 1048 - 1039 1040 -"},
        {"properties in selection mode",
         with(req(17), [](auto& r) { r.selection_mode = r.show_properties = true; }),
         "5000 - " + expand + " 1048 - 1039 1040 - 11000"},
        {"gantt fixed area with a group row",
         with(req(272), [](auto& r) { r.gantt = r.group_row_selected = true; }),
         "5062 - 1038 - " + expand + " 1048 -"},
        {"header, frozen left column 1", req(0x101000, 1), "1033 - 1037 - 1027 - 1025"},
        {"header, column 2 may freeze right", req(0x101000, 2), "1033 1035 - 1037 - 1027 - 1025"},
        {"header, unfreeze right", req(0x100010), "1036 - 1037 - 1027 - 1025"},
        {"gantt header", with(req(0x110000), [](auto& r) { r.gantt = true; }), "5060 1034 - 1037 - 1027"},
        {"header while a column editor runs: no locking, no copying",
         with(req(0x101000, 2), [](auto& r) { r.editor_loop = true; }), "1027 - 1025"},
        {"embedded graphic", req(0x10000), ""},
        {"other area", req(0x8000), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(M::build(c.r)), c.expected) << c.name;

    EXPECT_EQ(ids(M::build_for_xy_cell(req(17))), "[Table 1025 ]") << "a body cell: Table, Setup only";
    EXPECT_EQ(ids(M::build_for_xy_cell(with(req(17), [](auto& r) { r.gantt = true; }))), "");
    EXPECT_EQ(ids(M::build_for_xy_cell(req(4352))), "5000 - " + expand + " 1048 - [Table 1025 ]");
    EXPECT_EQ(ids(M::build_for_xy_cell(req(0x100010))), "1037 - [Table 1025 ]");
    EXPECT_TRUE(M::is_menu_command(1048));
    EXPECT_TRUE(M::is_menu_command(11000));
    EXPECT_TRUE(M::is_menu_command(1050)) << "delete row";
    EXPECT_FALSE(M::is_menu_command(1051));
}

// Two frozen columns (0, 1), the scrolling ones (2 to 5), the right margin from column 6.
TEST(Sheet_context_menu, AHitsAreaIsItsBandOverItsColumnsZone) {
    using M = Sheet_context_menu;
    struct Case {
        const char* name;
        std::uint32_t code;
        int column;
        bool beyond_rows;
        std::uint32_t area;
    };
    const Case cases[] = {
        {"a row in a frozen column", sheet_hit_cell, 1, false, 0x10100},
        {"a row in a scrolling column", sheet_hit_cell, 2, false, 272},
        {"a row in the right margin", sheet_hit_cell, 6, false, 4352},
        {"the current date cell", sheet_hit_date, 4, false, 272},
        {"below the last row", sheet_hit_cell, 3, true, 0},
        {"a column edge", sheet_hit_column_edge, 3, false, 0},
        {"outside the sheet", sheet_hit_none, -1, false, 0},
        {"a frozen header", sheet_hit_header, 0, false, M::area_header_left_frozen},
        {"a scrolling header", sheet_hit_header, 5, false, M::area_header_left},
        {"a margin header", sheet_hit_header, 7, false, M::area_header_right_frozen},
    };
    for (const Case& c : cases) {
        Sheet_hit hit;
        hit.code = c.code;
        hit.column = c.column;
        hit.beyond_rows = c.beyond_rows;
        const std::uint32_t area = Spreadsheet_frame::menu_area(hit, 2, 6);
        EXPECT_EQ(area, c.area) << c.name;
        // Every row of a grid cell's sheet offers expanding, collapsing and the search.
        M::Request r;
        r.area = area;
        const std::string menu = ids(M::build_for_xy_cell(r));
        EXPECT_EQ(menu.find("1048") != std::string::npos, (c.area & 0x100) != 0 && area < 0x100000) << c.name;
    }
    Sheet_hit hit;
    hit.code = sheet_hit_cell;
    hit.column = 6;
    EXPECT_EQ(Spreadsheet_frame::menu_area(hit, 0, -1), 272u) << "without a margin every column scrolls";
}

// "Vai all'attività" keeps the earliest start of the activities under a row: a later or equal date
// never replaces the kept one, and a kept value that is no date is the variant's type error.
TEST(Frame_commands, OnlyAStrictlyEarlierStartReplacesTheKeptDate) {
    const variant kept(vq_date(2027, 3, 10));
    struct Case {
        const char* what;
        variant candidate;
        bool earlier;
    };
    const Case cases[] = {
        {"a day before", variant(vq_date(2027, 3, 9)), true},
        {"a minute before", variant(vq_date(2027, 3, 9, 23, 59)), true},
        {"the same date", variant(vq_date(2027, 3, 10)), false},
        {"a day after", variant(vq_date(2027, 3, 11)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spreadsheet_frame::is_earlier_date(kept, c.candidate), c.earlier) << c.what;
    try {
        Spreadsheet_frame::is_earlier_date(variant(3L), kept);
        ADD_FAILURE() << "a kept number is no date";
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), variant_error::type_mismatch);
    }
}

} // namespace
