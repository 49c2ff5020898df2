// What lies under a point of the sheet: zones, column and row borders, tree buttons, the current
// cell's click zones and the cell types and attributes the hit test reads.
#include "sheet_view/Sheet_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using G = Sheet_geometry;
using SL = Spreadsheet_layout;

// Ten sheet units per pixel.
constexpr std::int32_t hit_ratio = 100000;

// Leading column 0 (0..1000), scrolled columns 1 (1000..3000) and 2 (3000.., stretching to 5200), the
// trailing column 3 (5200..6000). The header takes 500 along the rows, the frozen band the last 300;
// rows of 450 start at 500.
struct Hit_sheet {
    std::uint16_t kind = 2;
    std::vector<Sheet_view_column> columns{{1000, true, 1}, {2000, true, 1}, {1500, true, 1}, {800, true, 1}};
    std::vector<Sheet_view_row> rows = std::vector<Sheet_view_row>(4, Sheet_view_row{450});
    std::int32_t active_column = -1, active_row = -1, edit_flag = 0;

    G make() const {
        SL l = blank_view_layout();
        l[SL::layout_kind] = kind;
        const bool t = (kind & 4) != 0;
        l[t ? SL::client_y : SL::client_x] = 6000;
        l[t ? SL::client_x : SL::client_y] = 3000;
        l[SL::header_size] = 500;
        l[SL::footer_size] = 300;
        l[SL::first_scrolled_column] = 1;
        l[SL::first_trailing_column] = 3;
        l[SL::active_column] = active_column;
        l[SL::active_row] = active_row;
        l[SL::edit_flag] = edit_flag;
        return G(l, columns, rows, hit_ratio, hit_ratio);
    }
};

Sheet_hit_result hit_at(const G& g, std::int32_t c, std::int32_t r, std::uint32_t flags = 0) {
    return g.hit_test(g.to_device(c, r), flags);
}

std::string rect_text(const Sheet_rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(SheetHitTest, ZonesBordersAndCellsInEachOrientation) {
    struct Case {
        const char* name;
        std::int32_t c, r;
        std::uint32_t zone, action;
        std::int32_t column, row;
        const char* rect; // empty: not checked
    };
    const Case cases[] = {
        {"the sheet's start corner lies outside", 0, 0, 0, G::action_none, -1, -1, "0,0,0,0"},
        {"a data cell", 2000, 1170, G::hit_band_rows | G::hit_zone_scrolled, G::action_cell, 1, 1,
         "1000,950,3000,1400"},
        {"a column's and a row's end border together", 2990, 1390, 0x1100, G::action_corner, 1, 1, ""},
        {"4 units before the row's end: well inside the row, no longer the corner", 2990, 1360, 0x1100,
         G::action_cell, 1, 1, ""},
        {"a leading cell", 500, 1170, 0x10100, G::action_cell, 0, 1, "0,950,1000,1400"},
        {"a row's end at the first column's start sizes the row", 50, 1390, 0x10100, G::action_row_border, 0,
         1, ""},
        {"a trailing cell", 5600, 1170, 0x110, G::action_cell, 3, 1, "5200,950,6000,1400"},
        {"beyond the last row: the last row's cell", 2000, 2500, 0x1100, G::action_cell, 1, 3, ""},
        {"the frozen band answers no action", 2000, 2850, G::hit_band_frozen | G::hit_zone_scrolled,
         G::action_none, 1, -1, ""},
        {"a header cell", 2000, 250, 0x101000, G::action_header, 1, 0, "1000,0,3000,500"},
        {"a scrolled column's end border", 2990, 250, 0x101000, G::action_column_border, 1, 0, ""},
        {"the leading column's end border", 990, 250, 0x110000, G::action_column_border, 0, 0, ""},
        {"just past the scrolled room's start sizes the last leading column", 1010, 250, 0x101000,
         G::action_column_border, 0, 0, "0,0,1000,0"},
        {"the stretching column's end sizes the first trailing column", 5190, 250, 0x101000,
         G::action_next_column_border, 3, 0, "5200,0,6000,0"},
        {"just past a trailing column's start sizes it", 5210, 250, 0x100010, G::action_next_column_border, 3,
         0, ""},
        {"the last trailing column's end sizes nothing", 5990, 250, 0x100010, G::action_none, 3, 0, ""},
        {"beyond the client", 6100, 1170, 0, G::action_none, -1, -1, ""},
    };
    for (const std::uint16_t kind : {2, 3, 4, 5}) {
        Hit_sheet s;
        s.kind = kind;
        const G g = s.make();
        for (const Case& c : cases) {
            const Sheet_hit_result h = hit_at(g, c.c, c.r);
            const std::string what = std::string(c.name) + " (kind " + std::to_string(kind) + ")";
            EXPECT_EQ(h.zone, c.zone) << what;
            EXPECT_EQ(h.action, c.action) << what;
            EXPECT_EQ(h.column, c.column) << what;
            EXPECT_EQ(h.row, c.row) << what;
            if (*c.rect)
                EXPECT_EQ(rect_text(h.rect), c.rect) << what;
        }
    }
}

TEST(SheetHitTest, BeyondTheRowsAndTheFrozenBandSetExtraFlags) {
    const G g = Hit_sheet{}.make();
    EXPECT_EQ(hit_at(g, 2000, 2500).extra, G::extra_beyond_rows);
    EXPECT_EQ(hit_at(g, 2000, 1170).extra, 0u);
    EXPECT_EQ(hit_at(g, 2000, 2850).extra, G::extra_frozen_band);
    Hit_sheet empty;
    empty.rows.clear();
    const Sheet_hit_result h = hit_at(empty.make(), 2000, 1000);
    EXPECT_EQ(h.row, 0) << "row 0 in an empty window";
    EXPECT_EQ(h.extra, G::extra_beyond_rows);
    Hit_sheet none;
    none.columns.clear();
    const Sheet_hit_result n = hit_at(none.make(), 2000, 1000);
    EXPECT_EQ(n.zone, 0u) << "without columns";
    EXPECT_EQ(n.action, 0u);
}

TEST(SheetHitTest, ResizingLockedColumnsAnswerTheHeader) {
    struct Case {
        const char* name;
        int locked;
        std::int32_t c;
        std::uint32_t action;
    };
    const Case cases[] = {
        {"scrolled end border", 1, 2990, G::action_header},
        {"leading end border", 0, 990, G::action_header},
        {"the last leading column from the scrolled room's start", 0, 1010, G::action_header},
        {"the first trailing column from the stretch end", 3, 5190, G::action_header},
        {"a trailing column's start", 3, 5210, G::action_header},
        {"another column's lock changes nothing", 2, 2990, G::action_column_border},
    };
    for (const Case& c : cases) {
        Hit_sheet s;
        s.columns[static_cast<std::size_t>(c.locked)].flags = 0x200;
        EXPECT_EQ(hit_at(s.make(), c.c, 250).action, c.action) << c.name;
    }
}

TEST(SheetHitTest, TheCurrentCellAnswersByItsType) {
    struct Case {
        std::uint8_t type;
        std::int32_t edit_flag;
        std::uint32_t action;
    };
    const Case cases[] = {
        {2, 0, G::action_combobox},      {10, 0, G::action_date},    {16, 0, G::action_dictionary_box},
        {11, 0, G::action_color},        {15, 0, G::action_pattern}, {12, 0, G::action_sline},
        {14, 0, G::action_windows_line}, {13, 0, G::action_bitmap},  {18, 0, G::action_font},
        {1, 0, G::action_edit},          {4, 0, G::action_edit},     {5, 0, G::action_edit},
        {6, 0, G::action_edit},          {3, 0, G::action_cell},     {9, 1, G::action_numbering},
        {9, 0, G::action_cell},
    };
    for (const Case& c : cases) {
        Hit_sheet s;
        s.columns[1].cell_type = c.type;
        s.active_column = 1;
        s.active_row = 1;
        s.edit_flag = c.edit_flag;
        const G g = s.make();
        EXPECT_EQ(hit_at(g, 2000, 1170).action, c.action) << "type " << int(c.type);
        // Another cell of the column is no current cell; a numbering cell still answers the edit flag.
        EXPECT_EQ(hit_at(g, 2000, 700).action,
                  c.type == 9 && c.edit_flag ? G::action_numbering : G::action_cell)
            << "type " << int(c.type);
    }
    // The leading band answers the current cell's type only when asked to.
    Hit_sheet lead;
    lead.columns[0].cell_type = 2;
    lead.active_column = 0;
    lead.active_row = 1;
    const G g = lead.make();
    EXPECT_EQ(hit_at(g, 500, 1170).action, G::action_cell);
    EXPECT_EQ(hit_at(g, 500, 1170, G::hit_leading_current).action, G::action_combobox);
}

TEST(SheetHitTest, TreeButtons) {
    // Column 1 starts at pixel 100; the indent is 44 pixels and the button 23: level 1's button
    // starts 8 pixels in, level 2's 52, with 6 pixels of slack.
    struct Case {
        const char* name;
        std::uint16_t item_flags, level;
        std::int32_t px; // pixels past the cell's start
        std::uint32_t hit_flags, action;
    };
    const Case cases[] = {
        {"a closed row's button", 0x120, 1, 20, 0, G::action_expand_closed},
        {"an open row's button", 0x20, 1, 20, 0, G::action_expand_open},
        {"within the slack before the button", 0x20, 1, 2, 0, G::action_expand_open},
        {"past the button", 0x20, 1, 50, 0, G::action_cell},
        {"a row without children has no button", 0x100, 1, 20, 0, G::action_cell},
        {"level 2's button lies one indent further", 0x120, 2, 60, 0, G::action_expand_closed},
        {"level 2 misses level 1's spot", 0x120, 2, 20, 0, G::action_cell},
        {"flag 2 takes every row for level 1", 0x120, 2, 20, G::hit_level_one, G::action_expand_closed},
    };
    for (const Case& c : cases) {
        Hit_sheet s;
        s.columns[1].cell_type = 4;
        s.rows[1].item_flags = c.item_flags;
        s.rows[1].level = c.level;
        const G g = s.make();
        Sheet_point p = g.to_device(1000, 1170);
        p.x += c.px;
        EXPECT_EQ(g.hit_test(p, c.hit_flags).action, c.action) << c.name;
    }
}

TEST(SheetHitTest, CellTypesAndAttributes) {
    Hit_sheet s;
    s.columns[1].cell_type = 4;
    s.rows[1].item_flags = 0x20;
    s.rows[1].level = 2;
    s.rows[2].item_flags = 0x800 | 0x20 | 0x100;
    s.rows[3].entry_flags = 0; // an entry of the window without a row
    G g = s.make();
    std::uint16_t level = 0;
    EXPECT_EQ(g.get_cell_attributes(1, 1, level, 0), 4u | 0x2000 | 0x400 | 0x800 | 0x100 | 0x200);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(g.get_cell_attributes(1, 9, level, 0), 4u | 0x1000000) << "a row outside the window";
    EXPECT_EQ(g.get_cell_attributes(0, 0, level, 0), 1u | 0x800 | 0x200) << "first row, lower bound";
    // Group rows show the tree in their group-name column when the hit test's flag 1 asks for it.
    s.columns[2].flags = 0x4;
    g = s.make();
    EXPECT_EQ(g.get_cell_attributes(2, 2, level, 0) & 0x3000u, 0u);
    EXPECT_EQ(g.get_cell_attributes(2, 2, level, 1) & 0x3000u, 0x1000u);
    EXPECT_EQ(g.get_cell_attributes(1, 1, level, 1) & 0x3000u, 0u) << "not a group row";
    // A tree cell of the first column deeper than level 1.
    s.columns[0].cell_type = 6;
    s.rows[1].item_flags = 0;
    EXPECT_EQ(s.make().get_cell_attributes(0, 1, level, 0) & 0x4000u, 0x4000u);

    // A row's expression set overrides the type: in get_cell_type only where the column says so and the
    // row is filled; in the attributes for every filled row.
    g = s.make();
    g.expression_cell_type = [](std::int32_t, std::int32_t row) -> std::uint8_t { return row == 0 ? 0 : 10; };
    EXPECT_EQ(g.get_cell_type(1, 1), 4) << "the column does not mix types";
    EXPECT_EQ(g.get_cell_attributes(1, 1, level, 0) & 0xFFu, 10u);
    s.columns[1].flags = 0x4000;
    g = s.make();
    g.expression_cell_type = [](std::int32_t, std::int32_t row) -> std::uint8_t { return row == 0 ? 0 : 10; };
    EXPECT_EQ(g.get_cell_type(1, 1), 10);
    EXPECT_TRUE(g.is_date(1, 1));
    EXPECT_EQ(g.get_cell_type(1, 0), 4) << "no type byte: the column's own";
    EXPECT_EQ(g.get_cell_type(1, 3), 4) << "an unfilled entry";
    EXPECT_EQ(g.get_cell_attributes(1, 3, level, 0) & 0xFFu, 4u);
    EXPECT_TRUE(g.is_editable_type(1, 0));
    EXPECT_EQ(g.get_cell_type(9, 0), 0);
    Hit_sheet none;
    none.columns.clear();
    EXPECT_FALSE(none.make().is_date(0, 0)) << "no columns";
}

} // namespace
