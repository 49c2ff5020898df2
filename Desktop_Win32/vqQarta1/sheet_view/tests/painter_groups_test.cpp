// The painter's group passes (ribbons and headlines with their group attributes), the header and
// summary bands of each zone, column fitting and the device it paints on.
#include "sheet_fixture.h"

#include "presentation/Gantt_grouping_criterions.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sheet_test;

std::string str(const Sheet_rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

win32::Bitmap solid_bitmap(int w, int h, COLORREF colour) {
    const win32::Memory_dc dc{nullptr};
    win32::Bitmap bm{CreateCompatibleBitmap(dc.get(), w, h)};
    const win32::Selection selected{dc.get(), bm.get()};
    const RECT all{0, 0, w, h};
    win32::fill_solid(dc.get(), all, colour);
    return bm;
}

// Columns of 100, 200 and 150 pixels over rows of 45 pixels below a 50-pixel header, on a 600 x 300
// surface. Ten sheet units make a pixel.
struct Group_sheet : Paint_bench {
    Spreadsheet_layout layout = blank_view_layout();

    Group_sheet(std::initializer_list<std::pair<std::uint8_t, std::int32_t>> columns, int rows) {
        int i = 0;
        for (const auto& [type, width] : columns)
            sheet.add_column(("c" + std::to_string(i++)).c_str(), width, type);
        for (int r = 0; r < rows; ++r)
            sheet.add_row();
        layout = layout_for(sheet, 600, 300);
        // A grouped presentation names a handler of its groups' attributes, as the planning model's do.
        sheet.groups_handler = true;
    }
    // The attribute of the group rows of the first grouping level gets a background part: a solid
    // one-pixel line in that colour.
    void give_group_rows_a_line(COLORREF colour) {
        Grid_row_attribute_record a;
        a.key = Grid_row_attributes::make_key(1, 0);
        a.flags = Grid_row_attribute_record::background_given;
        a.background = colour;
        a.background_param1 = PS_SOLID;
        a.background_param2 = 1;
        fonts.set_grouping_amount(4);
        fonts.attributes().add(a);
    }
    // Makes the row the group row of a group, its rows after it filed under the same key.
    void group(int row, std::uint32_t key, int rows_after) {
        Row& g = sheet.rows[static_cast<std::size_t>(row)];
        g.record.flags |= Tree_data_item::flag_group_own_value | Tree_data_item::flag_has_children;
        g.record.level = 1;
        for (int r = row; r <= row + rows_after; ++r) {
            sheet.rows[static_cast<std::size_t>(r)].record.group_keys[0] = key;
            if (r > row)
                sheet.rows[static_cast<std::size_t>(r)].record.level = 2;
        }
    }
    // Rows of 30 pixels in two levels of groups, as a grouped data set gives them: only the group rows
    // (0, 1, 4 and 6) carry their group's key.
    void two_levels_of_groups() {
        struct Line {
            std::uint16_t level;
            bool group;
            std::uint32_t key;
        };
        const Line lines[] = {{1, true, 5}, {2, true, 6},  {3, false, 0}, {3, false, 0},
                              {2, true, 7}, {3, false, 0}, {1, true, 9},  {2, false, 0}};
        for (std::size_t r = 0; r < std::size(lines); ++r) {
            Tree_data_item& rec = sheet.rows[r].record;
            sheet.rows[r].height = 300; // 30 pixels
            rec.level = lines[r].level;
            rec.group_keys[0] = lines[r].key;
            if (lines[r].group)
                rec.flags |= Tree_data_item::flag_group_own_value;
        }
    }
    void paint(HDC dc = nullptr, std::int32_t ratio_x = ratio, std::int32_t ratio_y = ratio) {
        Spreadsheet_painter p(dc ? dc : screen.dc, sheet, fonts, settings, layout, screen.rect(),
                              screen.rect(), 0, ratio_x, ratio_y);
        p.set_log(&log);
        p.paint(nullptr);
    }
};

TEST(RibbonLabel, OrientationFollowsTheOptions) {
    constexpr std::uint32_t shown = Spreadsheet_painter::group_label_shown;
    constexpr std::uint32_t horizontal = Spreadsheet_painter::group_horizontal_label;
    const struct {
        const char* name;
        std::uint32_t options;
        bool headlines, transposed;
        bool drawn;
        std::int32_t angle;
        std::uint32_t align;
    } cases[] = {
        {"not shown", 0, false, false, false, 0, 0},
        {"headlines hide it", shown, true, false, false, 0, 0},
        {"along the rows: turned, at the far end", shown, false, false, true, -90, 2},
        {"horizontal", shown | horizontal, false, false, true, 0, 0},
        {"a transposed sheet runs it across", shown, false, true, true, 0, 0},
        {"middle across, far end along", shown | 0x1000, false, false, true, -90, 6},
        {"middle across, centred along", shown | 0x1000 | 0x4000, false, false, true, -90, 5},
        {"near end along", shown | 0x8000, false, false, true, -90, 0},
        {"horizontal: far end, bottom", shown | horizontal | 0x2000 | 0x8000, false, false, true, 0, 10},
        {"horizontal: centred, middle", shown | horizontal | 0x1000 | 0x4000, false, false, true, 0, 5},
    };
    for (const auto& c : cases) {
        std::int32_t angle = 7;
        std::uint32_t align = 7;
        EXPECT_EQ(
            Spreadsheet_painter::ribbon_label_orientation(c.options, c.headlines, c.transposed, angle, align),
            c.drawn)
            << c.name;
        if (c.drawn) {
            EXPECT_EQ(angle, c.angle) << c.name;
            EXPECT_EQ(align, c.align) << c.name;
        }
    }
}

// A RIBBON column over a group of four rows (its group row first) and a group of one row.
struct Ribbon_sheet : Group_sheet {
    Ribbon_sheet() : Group_sheet({{cell_ribbon, 1000}, {cell_text, 2000}, {cell_text, 1500}}, 5) {
        sheet.columns[0]->add_expression_set_long(1, 0, Spreadsheet_painter::expression_ribbon_level);
        sheet.columns[0]->add_expression_set_long(200, 0, Spreadsheet_painter::expression_ribbon_label_space);
        group(0, 5, 3);
        group(4, 9, 0);
        Group_attributes& a = sheet.attributes[0];
        a.back_colour = RGB(10, 120, 200);
        a.label = "North";
        a.options = Spreadsheet_painter::group_label_shown | Spreadsheet_painter::group_horizontal_label |
                    0x1000 | 0x4000; // centred both ways
    }
};

TEST(RibbonColumn, LabelKeepsToTheWholeGroupWhenScrolledHalfOutOfView) {
    const struct {
        const char* name;
        std::uint32_t options;
        bool headlines;
        const char* label; // its rectangle; empty: none drawn
    } cases[] = {
        {"the whole group, two rows of it above the header", 0, false, "0,-40,100,140"},
        {"the part in view only", Spreadsheet_painter::group_label_on_clipped, false, "0,50,100,140"},
        {"headlines shown: no label", 0, true, ""},
    };
    for (const auto& c : cases) {
        Ribbon_sheet s;
        s.sheet.attributes[0].options |= c.options;
        s.settings.show_headlines = c.headlines;
        s.layout[Spreadsheet_layout::scroll_origin] = 900; // rows 0 and 1 lie above the header
        s.paint();
        const auto bands = s.ops("ribbon");
        ASSERT_FALSE(bands.empty()) << c.name;
        // The band covers only what is in view, in the group's colour.
        EXPECT_EQ(str(bands[0].rect), "0,50,100,140") << c.name;
        EXPECT_EQ(bands[0].value, RGB(10, 120, 200)) << c.name;
        EXPECT_EQ(s.screen.pixel(3, 120), RGB(10, 120, 200)) << c.name;
        const auto labels = s.ops("ribbon label");
        if (!*c.label) {
            EXPECT_TRUE(labels.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(labels.size(), 1u) << c.name;
        EXPECT_EQ(str(labels[0].rect), c.label) << c.name;
        EXPECT_EQ(labels[0].text, "North") << c.name;
        EXPECT_EQ(labels[0].value, 5u) << c.name;
    }
}

// The rows held start inside a group whose group row is scrolled out above them, and end inside the
// next group: both ribbons take their rows beyond the held ones, and show no line where they go on.
TEST(RibbonColumn, GroupsGoOnBeyondTheRowsHeld) {
    Ribbon_sheet s;
    Tree_data_item group_row{}, data_row{};
    group_row.flags = Tree_data_item::flag_group_own_value | Tree_data_item::flag_has_children;
    data_row.level = 2;
    for (int r = 0; r < 5; ++r) {
        Tree_data_item& rec = s.sheet.rows[static_cast<std::size_t>(r)].record;
        rec.flags = 0;
        rec.level = 2;
        rec.group_keys[0] = 0; // data rows carry no group keys of their own
    }
    Tree_data_item& nine = s.sheet.rows[3].record;
    nine.flags = group_row.flags;
    nine.level = 1;
    nine.group_keys[0] = 9;
    s.sheet.rows.pop_back(); // rows 0-2 of group 5, row 3 the group row of group 9
    Tree_data_item five = group_row;
    five.level = 1;
    five.group_keys[0] = 5;
    s.sheet.above = {data_row, five};
    Tree_data_item eleven = five;
    eleven.group_keys[0] = 11;
    s.sheet.below = {data_row, data_row, eleven};
    // Group 5's attributes are those of its group row above the rows held.
    s.sheet.attributes[3] = s.sheet.attributes[0];
    s.sheet.attributes[3].label = "South";
    s.sheet.attributes_above[5] = s.sheet.attributes[0];
    s.sheet.attributes.erase(0);
    s.layout = layout_for(s.sheet, 600, 300);
    s.paint();
    const auto labels = s.ops("ribbon label");
    ASSERT_EQ(labels.size(), 2u);
    // Group 5 reaches two rows (90 pixels) above the first row held, group 9 two rows below the last.
    EXPECT_EQ(labels[0].text, "North");
    EXPECT_EQ(str(labels[0].rect), "0,-40,100,185");
    EXPECT_EQ(labels[1].text, "South");
    EXPECT_EQ(str(labels[1].rect), "0,185,100,320");
    const auto starts = s.ops("ribbon start"), ends = s.ops("ribbon end");
    ASSERT_EQ(starts.size(), 1u) << "only group 9 starts in view";
    EXPECT_EQ(starts[0].row, 3);
    ASSERT_EQ(ends.size(), 1u) << "only group 5 ends in view";
    EXPECT_EQ(ends[0].row, 2);
}

TEST(RibbonColumn, LabelBreaksBetweenWordsToFitItsBand) {
    const struct {
        const char* name;
        std::uint32_t options;
        std::vector<std::string> lines;
    } cases[] = {
        {"across a band 25 pixels wide", Spreadsheet_painter::group_horizontal_label, {"Aa", "Bb", "Cc"}},
        {"along the group's 180 pixels", 0, {"Aa Bb Cc"}},
    };
    for (const auto& c : cases) {
        Ribbon_sheet s;
        s.sheet.columns[0]->set_width(250);
        Group_attributes& a = s.sheet.attributes[0];
        a.label = "Aa Bb Cc";
        a.options = Spreadsheet_painter::group_label_shown | 0x1000 | 0x4000 | c.options;
        s.paint();
        std::vector<std::string> lines;
        std::int32_t last = -1000;
        for (const Sheet_paint_record& r : s.ops("text line")) {
            lines.push_back(r.text);
            EXPECT_GT(r.rect.top, last) << c.name; // each line below the one before
            last = r.rect.top;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(RibbonColumn, PictureBesideTheLabelBandWithItsSeparator) {
    // The group runs over rows 0 to 3 (50 to 230 pixels); the label band is the column's label space
    // deep (200 units).
    const struct {
        const char* name;
        std::uint32_t side;
        std::int32_t margins[4];
        std::int32_t fixed_height;
        const char* label;
        const char* picture;
        int separator_y;
    } cases[] = {
        {"label on top; the picture fills the rest, less its margins",
         0x20000,
         {100, 0, 100, 0},
         0,
         "0,50,100,70",
         "10,70,90,230",
         70},
        {"a fixed height keeps the picture's proportions",
         0x20000,
         {0, 0, 0, 0},
         40,
         "0,50,100,70",
         "0,70,20,110",
         70},
        {"label at the bottom; the separator on the picture area's far edge",
         0x30000,
         {100, 0, 100, 0},
         0,
         "0,210,100,230",
         "10,50,90,210",
         210},
    };
    for (const auto& c : cases) {
        Ribbon_sheet s;
        const win32::Bitmap green = solid_bitmap(10, 20, RGB(0, 160, 0));
        s.sheet.bitmaps[7] = green.get();
        Group_attributes& a = s.sheet.attributes[0];
        a.options = Spreadsheet_painter::group_label_shown | Spreadsheet_painter::group_horizontal_label |
                    Spreadsheet_painter::group_picture_shown | Spreadsheet_painter::group_picture_on_white |
                    c.side;
        a.picture_id = 7;
        std::copy(std::begin(c.margins), std::end(c.margins), a.picture_margins);
        a.picture_fixed_height = c.fixed_height;
        a.separator_colour = RGB(200, 0, 0);
        s.paint();
        const auto labels = s.ops("ribbon label");
        ASSERT_EQ(labels.size(), 1u) << c.name;
        EXPECT_EQ(str(labels[0].rect), c.label) << c.name;
        const auto pictures = s.ops("ribbon picture");
        ASSERT_EQ(pictures.size(), 1u) << c.name;
        EXPECT_EQ(str(pictures[0].rect), c.picture) << c.name;
        EXPECT_EQ(pictures[0].value, 7u) << c.name;
        EXPECT_EQ(s.screen.pixel(pictures[0].rect.left + 2, 100), RGB(0, 160, 0)) << c.name;
        // The picture area around the picture is white; the separator runs between band and picture.
        EXPECT_EQ(s.screen.pixel(95, 150), RGB(255, 255, 255)) << c.name;
        ASSERT_EQ(s.ops("ribbon separator").size(), 1u) << c.name;
        EXPECT_EQ(s.screen.pixel(60, c.separator_y), RGB(200, 0, 0)) << c.name;
    }
}

TEST(RibbonColumn, BordersAndColoursComeFromTheGroupAttributes) {
    Ribbon_sheet s;
    s.sheet.attributes[0].options = 0;
    s.sheet.attributes[0].border_colour = RGB(0, 0, 255);
    s.sheet.attributes[0].border_width = 2;
    s.paint();
    const auto bands = s.ops("ribbon");
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(str(bands[0].rect), "0,50,100,230");
    // The second group has no attributes of the sheet: a light colour of its own.
    EXPECT_EQ(str(bands[1].rect), "0,230,100,275");
    EXPECT_GE(GetRValue(bands[1].value), 100);
    EXPECT_GE(GetBValue(bands[1].value), 200);
    // The group's border line marks where it starts.
    EXPECT_EQ(s.screen.pixel(50, 50), RGB(0, 0, 255));
    EXPECT_EQ(s.screen.pixel(50, 140), RGB(10, 120, 200)); // no row lines across the band
    EXPECT_TRUE(s.ops("ribbon label").empty());
}

TEST(RibbonColumn, RowsWithoutKeysTakeThemFromTheGroupRowsAbove) {
    // Only the group rows carry their group, as a grouped data set gives them: two levels of groups.
    const struct {
        std::int32_t level;
        std::vector<std::string> bands; // first row: rectangle
    } cases[] = {
        {1, {"0:0,50,100,230", "6:0,230,100,290"}},
        // Level 2: the top group rows reach no second key; row 7 lies under a group of level 1 only.
        {2, {"1:0,80,100,170", "4:0,170,100,230"}},
        {0, {}}, // level 0: the column files nothing and paints nothing
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_ribbon, 1000}, {cell_text, 2000}}, 8);
        s.sheet.columns[0]->add_expression_set_long(c.level, 0, Spreadsheet_painter::expression_ribbon_level);
        s.two_levels_of_groups();
        s.paint();
        std::vector<std::string> bands;
        for (const Sheet_paint_record& r : s.ops("ribbon"))
            bands.push_back(std::to_string(r.row) + ":" + str(r.rect));
        EXPECT_EQ(bands, c.bands) << "level " << c.level;
    }
}

TEST(RibbonColumn, NestedRibbonsTakeTheLinesOfTheOuterGroupsTheyStartAndEndWith) {
    // Two levels of groups, each level in its own RIBBON column.
    const COLORREF red = RGB(220, 0, 0), green = RGB(0, 160, 0), grid = GetSysColor(COLOR_BTNSHADOW);
    const struct {
        bool headlines;
        std::vector<std::string> lines; // op, first row, colour of the level-2 ribbon's lines
    } cases[] = {
        // Group 6 starts with group 5, and group 7 ends where group 9 starts: their lines are the
        // outer groups'; the lines between the two inner groups are their own (the grid's).
        {false,
         {"ribbon start 1 " + std::to_string(red), "ribbon end 3 " + std::to_string(grid),
          "ribbon start 4 " + std::to_string(grid), "ribbon end 5 " + std::to_string(green)}},
        // With headlines every ribbon keeps its own lines.
        {true,
         {"ribbon start 1 " + std::to_string(grid), "ribbon end 3 " + std::to_string(grid),
          "ribbon start 4 " + std::to_string(grid), "ribbon end 5 " + std::to_string(grid)}},
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_ribbon, 1000}, {cell_ribbon, 1000}, {cell_text, 2000}}, 8);
        s.sheet.columns[0]->add_expression_set_long(1, 0, Spreadsheet_painter::expression_ribbon_level);
        s.sheet.columns[1]->add_expression_set_long(2, 0, Spreadsheet_painter::expression_ribbon_level);
        s.two_levels_of_groups();
        s.sheet.attributes[0].border_colour = red;
        s.sheet.attributes[6].border_colour = green;
        s.settings.show_headlines = c.headlines;
        s.paint();
        std::vector<std::string> drawn;
        for (const Sheet_paint_record& r : s.log)
            if ((r.op == "ribbon start" || r.op == "ribbon end") && r.column == 1)
                drawn.push_back(r.op + " " + std::to_string(r.row) + " " + std::to_string(r.value));
        EXPECT_EQ(drawn, c.lines) << "headlines " << c.headlines;
        if (!c.headlines) {
            EXPECT_EQ(s.screen.pixel(150, 80), red);
            EXPECT_EQ(s.screen.pixel(150, 230), green);
        }
    }
}

TEST(GroupLines, BorderElseRowAttributeLineElseGrid) {
    const COLORREF blue = RGB(0, 0, 230), red = RGB(230, 0, 0), grid = GetSysColor(COLOR_BTNSHADOW);
    const struct {
        const char* name;
        bool headlines;
        COLORREF border;    // 0x1000000: none
        COLORREF attribute; // the row attribute's line; 0x1000000: none
        int x, y;
        COLORREF expected;
    } cases[] = {
        {"headline: the group's border first", true, blue, red, 200, 50, blue},
        {"headline: the row attribute's line", true, 0x1000000, red, 200, 50, red},
        {"headline: the grid's line", true, 0x1000000, 0x1000000, 200, 50, grid},
        {"lone ribbon: the row attribute's line", false, 0x1000000, red, 50, 50, red},
        {"lone ribbon: the grid's line", false, 0x1000000, 0x1000000, 50, 50, grid},
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_ribbon, 1000}, {cell_text, 2000}, {cell_text, 1500}}, 3);
        s.sheet.columns[0]->add_expression_set_long(1, 0, Spreadsheet_painter::expression_ribbon_level);
        s.sheet.columns[1]->set_display_group_name(true);
        s.group(0, 3, 2);
        s.sheet.attributes[0].back_colour = RGB(250, 240, 200);
        s.sheet.attributes[0].border_colour = c.border;
        // The group row's attribute (one grouping level) has a background part: its line.
        if (c.attribute != 0x1000000)
            s.give_group_rows_a_line(c.attribute);
        s.settings.show_headlines = c.headlines;
        s.paint();
        EXPECT_EQ(s.screen.pixel(c.x, c.y), c.expected) << c.name;
    }
}

// Behind a drawing's rows a group row's line is its group's border before its attribute's own line.
TEST(GroupLines, BehindADrawingAGroupRowTakesItsBorderElseItsAttributesLine) {
    const COLORREF blue = RGB(0, 0, 230), red = RGB(230, 0, 0), none = 0x1000000;
    const struct {
        const char* name;
        COLORREF border, attribute; // none: not given
        bool own;
        COLORREF line;
    } cases[] = {
        {"both: the border", blue, red, true, blue},
        {"the attribute's line", none, red, true, red},
        {"neither: the band's", none, none, false, 0},
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_text, 2000}}, 3);
        s.group(0, 3, 2);
        s.sheet.attributes[0].border_colour = c.border;
        if (c.attribute != none)
            s.give_group_rows_a_line(c.attribute);
        Spreadsheet_painter p(s.screen.dc, s.sheet, s.fonts, s.settings, s.layout, s.screen.rect(),
                              s.screen.rect(), 0, ratio, ratio);
        const Spreadsheet_painter::Row_band band = p.row_band(0);
        EXPECT_EQ(band.own_line, c.own) << c.name;
        if (c.own)
            EXPECT_EQ(band.line_colour, c.line) << c.name;
    }
}

TEST(GroupingCriterions, AnOriginMovesACriterionsRibbonsAndHeadlinesToItsLevel) {
    const struct {
        std::int32_t origin; // of criterion 1; 0: none
        std::vector<int> ribbon_columns;
        const char* band;
    } cases[] = {
        // The top criterion shows in the first ribbon; the headline reaches into it.
        {0, {0}, "95,50,600,95"},
        // Moved to level 3: the first two ribbons hold placeholders only, and the headline stands for
        // level 3.
        {3, {2}, "295,50,600,95"},
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_ribbon, 1000}, {cell_ribbon, 1000}, {cell_ribbon, 1000}, {cell_text, 3000}}, 3);
        for (int i = 0; i < 3; ++i)
            s.sheet.columns[static_cast<std::size_t>(i)]->add_expression_set_long(
                i + 1, 0, Spreadsheet_painter::expression_ribbon_level);
        s.sheet.columns[3]->set_display_group_name(true);
        s.group(0, 3, 2);
        Gantt_grouping_criterions criterions;
        if (c.origin)
            criterions.set_ribbon_column_origin(1, c.origin);
        s.sheet.criterions = &criterions;
        s.settings.show_headlines = true;
        s.paint();
        std::vector<int> columns;
        for (const Sheet_paint_record& r : s.ops("ribbon"))
            columns.push_back(r.column);
        EXPECT_EQ(columns, c.ribbon_columns) << "origin " << c.origin;
        const auto bands = s.ops("headline");
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(str(bands[0].rect), c.band) << "origin " << c.origin;
    }
}

TEST(GroupHeadline, BandStartsAfterLeadingColumnsAndLabelsTheFirstGroupNameColumn) {
    const struct {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::int32_t>> columns; // type, ribbon level
        int label_column;                                           // shows group names; -1 none
        const char* band;
        bool label;
    } cases[] = {
        {"numbering and graphics first",
         {{cell_numbering, 0}, {cell_graphics, 0}, {cell_text, 0}},
         2,
         "200,50,600,95",
         true},
        {"a ribbon of the headline's level: 5 pixels into it",
         {{cell_ribbon, 1}, {cell_text, 0}, {cell_text, 0}},
         1,
         "95,50,600,95",
         true},
        {"a ribbon then numbering: after both, with no overlap",
         {{cell_ribbon, 1}, {cell_numbering, 0}, {cell_text, 0}},
         2,
         "200,50,600,95",
         true},
        {"a deeper ribbon is an ordinary column",
         {{cell_ribbon, 2}, {cell_text, 0}, {cell_text, 0}},
         1,
         "0,50,600,95",
         true},
        {"no column shows group names: band and cells, no label",
         {{cell_text, 0}, {cell_text, 0}, {cell_text, 0}},
         -1,
         "0,50,600,95",
         false},
    };
    for (const auto& c : cases) {
        Group_sheet s({{c.columns[0].first, 1000}, {c.columns[1].first, 1000}, {c.columns[2].first, 1000}},
                      3);
        for (int i = 0; i < 3; ++i)
            if (c.columns[static_cast<std::size_t>(i)].second)
                s.sheet.columns[static_cast<std::size_t>(i)]->add_expression_set_long(
                    c.columns[static_cast<std::size_t>(i)].second, 0,
                    Spreadsheet_painter::expression_ribbon_level);
        if (c.label_column >= 0)
            s.sheet.columns[static_cast<std::size_t>(c.label_column)]->set_display_group_name(true);
        s.group(0, 3, 2);
        s.sheet.set(c.label_column < 0 ? 0 : c.label_column, 0, variant("Phase one"));
        s.settings.show_headlines = true;
        s.paint();
        const auto bands = s.ops("headline");
        ASSERT_EQ(bands.size(), 1u) << c.name;
        EXPECT_EQ(str(bands[0].rect), c.band) << c.name;
        const auto labels = s.ops("headline label");
        EXPECT_EQ(labels.size(), c.label ? 1u : 0u) << c.name;
        EXPECT_EQ(s.ops("node open").size(), c.label ? 1u : 0u) << c.name;
        if (c.label && !labels.empty()) {
            EXPECT_EQ(labels[0].text, "Phase one") << c.name;
        }
    }
}

TEST(GroupHeadline, AttributesGiveLabelColourAndBorderAndCellsBoundTheLabel) {
    Group_sheet s({{cell_text, 1000}, {cell_text, 2000}, {cell_text, 1500}}, 3);
    s.sheet.columns[0]->set_display_group_name(true);
    s.group(0, 3, 2);
    s.sheet.set(0, 0, variant("from the cell"));
    s.sheet.set(2, 0, variant("42")); // the group's total in the last column
    Group_attributes& a = s.sheet.attributes[0];
    a.back_colour = RGB(250, 230, 160);
    a.label = "Phase one";
    a.border_colour = RGB(0, 120, 0);
    a.options = Spreadsheet_painter::group_own_font | Spreadsheet_painter::group_bold;
    a.font_colour = RGB(0, 0, 180);
    s.settings.show_headlines = true;
    s.paint();
    const auto labels = s.ops("headline label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Phase one");
    // The label ends before the first cell that shows something, with its margin.
    EXPECT_GT(labels[0].rect.right, 280);
    EXPECT_LE(labels[0].rect.right, 300);
    const auto texts = s.ops("text");
    const auto label_text = std::find_if(texts.begin(), texts.end(),
                                         [](const Sheet_paint_record& r) { return r.text == "Phase one"; });
    ASSERT_NE(label_text, texts.end());
    EXPECT_EQ(label_text->value, RGB(0, 0, 180));
    // The headline's cells are drawn after its band, by the headline pass.
    const auto band = std::find_if(s.log.begin(), s.log.end(),
                                   [](const Sheet_paint_record& r) { return r.op == "headline"; });
    const auto total = std::find_if(s.log.begin(), s.log.end(), [](const Sheet_paint_record& r) {
        return r.op == "text" && r.text == "42";
    });
    ASSERT_NE(total, s.log.end());
    EXPECT_LT(band - s.log.begin(), total - s.log.begin());
    EXPECT_EQ(s.screen.pixel(200, 80), RGB(250, 230, 160));
    EXPECT_EQ(s.screen.pixel(200, 50), RGB(0, 120, 0)); // the border line along its top

    // A border of style "none" gives the grid's line.
    s.log.clear();
    a.border_style = PS_NULL;
    s.paint();
    EXPECT_EQ(s.screen.pixel(200, 50), GetSysColor(COLOR_BTNSHADOW));
}

TEST(GroupHeadline, EachZoneDrawsItsShareOfTheBand) {
    // The label column is frozen: the scrolled zone's part of the band still shows the group's cells.
    Group_sheet s({{cell_text, 1000}, {cell_text, 2000}, {cell_text, 1500}}, 2);
    s.sheet.columns[0]->set_display_group_name(true);
    s.group(0, 3, 1);
    s.sheet.set(0, 0, variant("Phase one"));
    s.sheet.set(1, 0, variant("42"));
    s.layout[Spreadsheet_layout::first_scrolled_column] = 1;
    s.settings.show_headlines = true;
    s.paint();
    std::vector<std::string> bands;
    for (const Sheet_paint_record& r : s.ops("headline"))
        bands.push_back(str(r.rect));
    EXPECT_EQ(bands, (std::vector<std::string>{"100,50,600,95", "0,50,100,95"}));
    EXPECT_EQ(s.ops("headline label").size(), 1u);
    const auto texts = s.ops("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const Sheet_paint_record& r) { return r.text == "42" && r.row == 0; }));
}

// Under a selection a row shows its attribute's background, lightened; a headline of groups that a
// handler fills shows white instead.
TEST(GroupHeadline, SelectionOverAHeadlineOfHandledGroupsIsWhite) {
    struct Case {
        bool headlines, handler;
        COLORREF ground;
    };
    const Case cases[] = {{false, false, RGB(0, 0, 200)},
                          {true, false, RGB(0, 0, 200)},
                          {false, true, RGB(0, 0, 200)},
                          {true, true, 0xFFFFFF}};
    for (const Case& c : cases) {
        Group_sheet s({{cell_text, 2000}}, 3);
        s.give_group_rows_a_line(RGB(0, 0, 200));
        s.group(0, 3, 2);
        s.sheet.rows[0].record.flags |= Tree_data_item::flag_selected;
        s.settings.show_headlines = c.headlines;
        s.sheet.groups_handler = c.handler;
        s.paint();
        const auto fills = s.ops("selection");
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0].value, selection_colour(c.ground)) << c.headlines << c.handler;
    }
}

// A group row is shown by its headline where headlines are shown and a handler fills the groups'
// attributes: the cell pass then leaves its ground and its cells to the headline, all but its row
// number. Anywhere else it is painted as any other row.
TEST(GroupHeadline, AGroupRowIsItsHeadlineOnlyWithHeadlinesAndAHandler) {
    struct Case {
        bool headlines, handler, headline;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        Group_sheet s({{cell_numbering, 600}, {cell_text, 2000}}, 3);
        s.sheet.columns[1]->set_display_group_name(true);
        s.give_group_rows_a_line(RGB(0, 0, 200));
        s.group(0, 3, 2);
        s.sheet.set(1, 0, variant("Phase"));
        s.settings.show_headlines = c.headlines;
        s.sheet.groups_handler = c.handler;
        s.paint();
        const auto on_group_row = [&](const char* op, std::int32_t column) {
            return std::count_if(s.log.begin(), s.log.end(), [&](const Sheet_paint_record& r) {
                return r.op == op && r.row == 0 && (column < 0 || r.column == column);
            });
        };
        const std::string what = std::to_string(c.headlines) + std::to_string(c.handler);
        EXPECT_EQ(on_group_row("headline", -1), c.headline ? 1 : 0) << what;
        EXPECT_EQ(on_group_row("row background", -1), c.headline ? 0 : 1) << what;
        EXPECT_EQ(on_group_row("cell", 1), c.headline ? 0 : 1) << what;
        EXPECT_EQ(on_group_row("cell", 0), 1) << what << ": the row keeps its number";
    }
}

TEST(GroupHeadline, TreeLabelOnHeadlines) {
    Group_sheet s({{cell_tree, 2000}, {cell_text, 2000}}, 3);
    s.sheet.columns[0]->set_display_group_name(true);
    s.group(0, 3, 2);
    s.sheet.attributes[0].label = "Phase one";
    s.settings.show_headlines = true;
    s.settings.tree_on_headlines = true;
    s.paint();
    const auto labels = s.ops("headline label");
    ASSERT_EQ(labels.size(), 1u);
    // Drawn as the row's tree cell: its node mark and the label as its text.
    const auto marks = s.ops("node open");
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks[0].row, 0);
    const auto texts = s.ops("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const Sheet_paint_record& r) { return r.text == "Phase one" && r.row == 0; }));
}

TEST(HeaderAndSummaryBands, EachZoneHasItsOwnBandCode) {
    Group_sheet s({{cell_text, 1000}, {cell_text, 2000}, {cell_text, 1500}}, 2);
    s.layout[Spreadsheet_layout::first_scrolled_column] = 1;
    s.layout[Spreadsheet_layout::first_trailing_column] = 2;
    s.layout[Spreadsheet_layout::footer_size] = 400;
    s.layout[Spreadsheet_layout::column_offset] = -500; // the scrolled column runs under the frozen one
    s.sheet.totals = {{0, "1"}, {1, "2"}, {2, "3"}};
    s.paint();
    std::vector<std::uint32_t> headers, summaries;
    for (const Sheet_paint_record& r : s.ops("header"))
        headers.push_back(r.value);
    for (const Sheet_paint_record& r : s.ops("summary"))
        summaries.push_back(r.value);
    EXPECT_EQ(headers, (std::vector<std::uint32_t>{28, 20, 22}));
    EXPECT_EQ(summaries, (std::vector<std::uint32_t>{44, 0, 2}));
    // Every zone shows its captions; only the scrolled columns show their totals.
    EXPECT_EQ(s.ops("caption").size(), 3u);
    const auto values = s.ops("summary value");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].column, 1);
    // The scrolled band starts where the frozen columns end; the margin band draws its leading line.
    EXPECT_EQ(s.ops("header")[0].rect.left, 100);
    const Sheet_rect margin = s.ops("header")[2].rect;
    EXPECT_EQ(s.screen.pixel(margin.left, 40), GetSysColor(COLOR_BTNSHADOW));
}

TEST(ColumnFit, MeasuresTheWidestTextOfEachRowOnce) {
    const auto fit = [](std::vector<std::pair<const char*, std::uint16_t>> rows, std::uint8_t type) {
        Memory_sheet m;
        m.add_column("fit", 1000, type);
        m.add_column("pad", 1000, cell_text);
        for (const auto& [text, level] : rows) {
            m.add_row(level);
            m.set(0, static_cast<int>(m.rows.size()) - 1, variant(text));
        }
        Cell_font_cache fonts;
        const Spreadsheet_layout l = layout_for(m, 400, 200);
        return measure_column_fit(m, fonts, {}, l, {0, 0, 400, 200}, 0, ratio, ratio);
    };
    const std::int32_t short_text = fit({{"ab", 1}}, cell_text);
    const std::int32_t long_text = fit({{"ab", 1}, {"a much longer text", 1}, {"abc", 1}}, cell_text);
    EXPECT_GT(short_text, 0);
    EXPECT_GT(long_text, short_text);
    // Texts wider than the cell are measured as drawn, not cut to the cell.
    EXPECT_GT(fit({{"a text much wider than its cell of one hundred pixels", 1}}, cell_text), 1000);
    // A tree cell counts its indentation: two tree steps more at level 3.
    const std::int32_t deep = fit({{"ab", 3}}, cell_tree), top = fit({{"ab", 1}}, cell_tree);
    EXPECT_NEAR(deep - top, 2 * Sheet_geometry::tree_step, 20);
    // Even at the top level a tree cell's text starts past its node and the room of its icon, two and a
    // half steps in (less the cell's margin), where the cell's editor starts too: the fit keeps that room.
    EXPECT_NEAR(top - fit({{"ab", 1}}, cell_text), 2.5 * Sheet_geometry::tree_step, 80);
    Memory_sheet empty;
    empty.add_column("none", 1000, cell_text);
    Cell_font_cache fonts;
    EXPECT_EQ(measure_column_fit(empty, fonts, {}, layout_for(empty, 400, 200), {0, 0, 400, 200}, 0), 0);
    EXPECT_EQ(measure_column_fit(empty, fonts, {}, layout_for(empty, 400, 200), {0, 0, 400, 200}, 5), 0);
}

TEST(PaintDevice, PrintersAndMetafilesUseTheirOwnResolutionAndShowNoSelection) {
    const struct {
        const char* name;
        int technology, dpi;
        int row_height;
        bool selection;
    } cases[] = {
        {"screen", DT_RASDISPLAY, 96, 17, true},
        {"printer at 300 dpi", DT_RASPRINTER, 300, 53, false},
        {"metafile", DT_METAFILE, 96, 17, false},
    };
    for (const auto& c : cases) {
        Group_sheet s({{cell_text, 1000}, {cell_text, 1000}}, 3);
        s.group(0, 3, 2);
        s.sheet.columns[0]->set_display_group_name(true);
        s.settings.show_headlines = true;
        s.layout[Spreadsheet_layout::active_row] = 1;
        s.layout[Spreadsheet_layout::active_column] = 1;
        ASSERT_TRUE(win32::detail::set_dc_device(s.screen.dc, c.technology, c.dpi, c.dpi)) << c.name;
        s.paint(nullptr, 0, 0);
        const auto cells = s.ops("cell");
        ASSERT_FALSE(cells.empty()) << c.name;
        EXPECT_NEAR(cells[0].rect.bottom - cells[0].rect.top, c.row_height, 1) << c.name;
        EXPECT_EQ(!s.ops("selection").empty(), c.selection) << c.name;
        // Expand marks are for screens only; the label is printed.
        EXPECT_EQ(!s.ops("node open").empty(), c.selection) << c.name;
        EXPECT_EQ(s.ops("headline label").size(), 1u) << c.name;
    }
}

} // namespace

// Captions: a NUMBERING column's is "#" whatever its own; one wider than its cell starts at the cell's
// edge, a narrow one is centred; the sort mark follows the caption only where it ends inside the cell.
TEST(HeaderAndSummaryBands, CaptionsArePlacedByTheirWidthAndSortMarksFitOrAreLeftOut) {
    Group_sheet s({{cell_numbering, 1000}, {cell_text, 600}, {cell_text, 2400}}, 1);
    s.sheet.columns[0]->set_caption(vq_string("Numero"));
    s.sheet.columns[1]->set_caption(vq_string("Una didascalia larga"));
    s.sheet.columns[1]->set_flags(Column_definition::flag_sort_ascending);
    s.sheet.columns[2]->set_caption(vq_string("Nome"));
    s.sheet.columns[2]->set_flags(Column_definition::flag_sort_descending);
    s.paint();
    const auto captions = s.ops("caption");
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0].text, "#");
    const auto first_ink = [&](const Sheet_rect& cell, COLORREF ink_of = CLR_INVALID) {
        const COLORREF ground = s.screen.pixel(cell.left + 1, cell.top + 1);
        for (int x = cell.left + 1; x < cell.right; ++x)
            for (int y = cell.top + 2; y < cell.bottom - 1; ++y) {
                const COLORREF p = s.screen.pixel(x, y);
                if (ink_of == CLR_INVALID ? p != ground && GetRValue(p) < 128 : p == ink_of)
                    return x;
            }
        return -1;
    };
    EXPECT_LE(first_ink(captions[1].rect), captions[1].rect.left + 2)
        << "the wide caption starts at the edge";
    EXPECT_GT(first_ink(captions[2].rect), captions[2].rect.left + 40) << "the narrow caption is centred";
    const auto marks = s.ops("sort mark");
    ASSERT_EQ(marks.size(), 1u) << "no room for the wide caption's mark";
    EXPECT_EQ(marks[0].column, 2);
    EXPECT_EQ(marks[0].value, Column_definition::flag_sort_descending);
    const int mark = first_ink(captions[2].rect, RGB(200, 200, 200));
    EXPECT_GT(mark, first_ink(captions[2].rect) + 20) << "after the caption";
    EXPECT_LT(mark, captions[2].rect.right);
}
