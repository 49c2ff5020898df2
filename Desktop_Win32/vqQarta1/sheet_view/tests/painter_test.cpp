// The painter on an offscreen surface, watched through its log of draw calls and a few pixels.
#include "sheet_fixture.h"

#include "display/paint.h"
#include "presentation/Presentation_contract.h"
#include "sheet_view/Sheet_refresh_planner.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/tests/packed_picture_sample.h"
#include "vqkernel/qThread.h"
#include "win32/gdi_scoped.h"
#include "win32/gdi_smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace sheet_test;

// Three text columns (100, 200 and 150 pixels wide) over rows of 45 pixels, below a 50-pixel header.
struct Small_sheet : Paint_bench {
    explicit Small_sheet(int rows = 4) {
        sheet.add_column("A", 1000, cell_text);
        sheet.add_column("B", 2000, cell_text);
        sheet.add_column("C", 1500, cell_text);
        for (int r = 0; r < rows; ++r) {
            sheet.add_row();
            for (int c = 0; c < 3; ++c)
                sheet.set(c, r, variant(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str()));
        }
    }
    Spreadsheet_layout layout(std::uint16_t kind = 2) const { return layout_for(sheet, 600, 300, kind); }
    std::unique_ptr<Spreadsheet_painter> painter(const Sheet_rect& update, std::uint32_t flags = 0,
                                                 std::uint16_t kind = 2) {
        return painter_for(layout(kind), update, flags);
    }
    std::unique_ptr<Spreadsheet_painter> painter_for(const Spreadsheet_layout& l, const Sheet_rect& update,
                                                     std::uint32_t flags = 0) {
        auto p = std::make_unique<Spreadsheet_painter>(screen.dc, sheet, fonts, settings, l, screen.rect(),
                                                       update, flags, ratio, ratio);
        p->set_log(&log);
        return p;
    }
};

std::string str(const Sheet_rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(SpreadsheetPainter, SixRepaintsMakeTheUpdateRectangleTheOnlyArea) {
    Small_sheet s;
    Update_content_commands commands(nullptr);
    for (int i = 0; i < 7; ++i)
        commands.add_command(
            std::make_unique<Sheet_repaint_command>(Sheet_rect{0, 50 + i * 10, 100, 55 + i * 10}, 4));
    auto p = s.painter({300, 0, 400, 40});
    p->paint(&commands);
    EXPECT_EQ(p->dirty_count(), 1);
    EXPECT_TRUE(p->painter_flags() & Spreadsheet_painter::flag_whole_area);
    const auto areas = s.ops("area");
    ASSERT_EQ(areas.size(), 1u);
    // Every piece and the exposed rectangle are covered, with all passes.
    EXPECT_EQ(str(areas[0].rect), "0,0,400,105"); // the seventh was ignored
    EXPECT_EQ(areas[0].value, 4095u);
    EXPECT_FALSE(p->add_dirty({0, 0, 10, 10}, 1));
    EXPECT_EQ(commands.command_count(), 0);
}

TEST(SpreadsheetPainter, ScrollsMovePixelsAndOthersCommandsStayInOrder) {
    Small_sheet s;
    const RECT top{0, 50, 600, 95};
    win32::fill_solid(s.screen.dc, top, RGB(255, 0, 0));
    Update_content_commands commands(nullptr);
    commands.add_command(0x1001);
    commands.add_command(std::make_unique<Sheet_scroll_command>(0, 45, Sheet_rect{0, 51, 600, 225},
                                                                Sheet_rect{0, 50, 600, 270}));
    commands.add_command(0x2002);
    auto p = s.painter({}); // nothing exposed
    std::vector<std::pair<int, int>> moved;
    p->set_scroll_hook([&moved](int dx, int dy) { moved.emplace_back(dx, dy); });
    p->paint(&commands);
    EXPECT_EQ(s.ops("scroll").size(), 1u);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 45}})) << "a running editor moves with the pixels";
    EXPECT_TRUE(s.ops("area").empty()); // only the scroll: nothing else painted
    EXPECT_EQ(s.screen.pixel(300, 120), RGB(255, 0, 0));
    ASSERT_EQ(commands.command_count(), 2);
    EXPECT_EQ(commands.first_command()->code(), 0x1001u);
    EXPECT_EQ(commands.last_command()->code(), 0x2002u);
}

TEST(SpreadsheetPainter, ExposedRectangleIsPaintedBesideQueuedRepaints) {
    Small_sheet s;
    Update_content_commands commands(nullptr);
    commands.add_command(std::make_unique<Sheet_repaint_command>(Sheet_rect{0, 50, 600, 95}, 4095));
    auto p = s.painter({0, 200, 600, 300});
    p->paint(&commands);
    const auto areas = s.ops("area");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(str(areas[1].rect), "0,200,600,300");
    EXPECT_EQ(str(p->get_dirty_union()), "0,50,600,300");
    EXPECT_EQ(str(p->intersect_painted_bounds({0, 0, 600, 60})), "0,50,600,60");
}

TEST(SheetClipGuard, CombineRectsIntersectsUnitesOrCopies) {
    const struct {
        Sheet_rect a, b;
        int mode;
        const char* expected;
    } cases[] = {
        {{0, 0, 100, 50}, {50, 20, 150, 90}, 1, "50,20,100,50"},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, 1, "0,0,0,0"}, // disjoint: empty
        {{0, 0, 100, 50}, {50, 20, 150, 90}, 2, "0,0,150,90"},
        {{}, {50, 20, 150, 90}, 2, "50,20,150,90"},
        {{0, 0, 100, 50}, {50, 20, 150, 90}, 5, "50,20,150,90"},
        {{0, 0, 100, 50}, {50, 20, 150, 90}, 0, "50,20,150,90"},
    };
    for (const auto& c : cases) {
        Sheet_rect out{-1, -1, -1, -1};
        EXPECT_EQ(&combine_rects(out, c.a, c.b, c.mode), &out);
        EXPECT_EQ(str(out), c.expected) << "mode " << c.mode;
    }
}

TEST(SheetClipGuard, NarrowsWidensAndRestores) {
    Offscreen screen(200, 100);
    Sheet_dc_holder holder;
    holder.dc = screen.dc;
    {
        Sheet_clip_guard outer(holder, {-10, 10, 150, 90}); // cut by the surface's own clip box
        ASSERT_TRUE(outer.enabled());
        EXPECT_EQ(str(holder.clip), "0,10,150,90");
        {
            Sheet_clip_guard inner(holder, {100, 0, 190, 50}, 1);
            EXPECT_EQ(str(holder.clip), "100,10,150,50");
            Sheet_clip_guard wider(holder, {0, 0, 20, 20}, 2);
            EXPECT_EQ(str(holder.clip), "0,0,150,50");
        }
        EXPECT_EQ(str(holder.clip), "0,10,150,90");
        Sheet_clip_guard none(holder, {}, 1);
        EXPECT_FALSE(none.enabled());
    }
    EXPECT_TRUE(holder.clip_unknown());
    // Drawing outside a disjoint clip changes nothing.
    {
        Sheet_clip_guard a(holder, {0, 0, 50, 50});
        Sheet_clip_guard b(holder, {100, 60, 150, 90}, 1);
        EXPECT_TRUE(b.enabled());
        const RECT all{0, 0, 200, 100};
        FillRect(screen.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EXPECT_EQ(screen.pixel(120, 70), RGB(255, 255, 255));
    EXPECT_EQ(screen.pixel(10, 10), RGB(255, 255, 255));
}

TEST(SpreadsheetPainter, FindCellRange) {
    Small_sheet s(6);
    s.sheet.rows[3].record.flags2 = Tree_data_item::flag2_headline_band;
    s.sheet.rows[4].height = 0;
    struct Case {
        const char* name;
        Sheet_rect sheet; // sheet units
        std::int32_t c0, c1, r0, r1;
        Sheet_point origin; // where the first column and the first row begin
    };
    const Case cases[] = {
        {"one cell", {1100, 1000, 2000, 1300}, 1, 1, 1, 2, {1000, 950}},
        {"edge of a column belongs to the next", {1000, 500, 1000, 900}, 1, 0 + 1, 0, 1, {1000, 500}},
        {"last row runs over headline bands, zero rows and one more",
         {0, 1800, 500, 1900},
         0,
         0,
         2,
         5,
         {0, 1400}},
        {"beyond the rows", {0, 2900, 6000, 3000}, 0, 2, 5, 5, {0, 2300}},
        {"the stretched last column", {5000, 500, 5900, 600}, 2, 2, 0, 1, {3000, 500}},
    };
    for (const Case& c : cases) {
        auto p = s.painter({});
        p->find_cell_range(c.sheet);
        EXPECT_EQ(p->first_column(), c.c0) << c.name;
        EXPECT_EQ(p->last_column(), c.c1) << c.name;
        EXPECT_EQ(p->first_row(), c.r0) << c.name;
        EXPECT_EQ(p->last_row(), c.r1) << c.name;
        EXPECT_EQ(p->first_cell_origin().x, c.origin.x) << c.name;
        EXPECT_EQ(p->first_cell_origin().y, c.origin.y) << c.name;
    }
    // A transposed sheet's columns run down the screen: the origin's coordinates swap.
    auto turned = s.painter({}, 0, 4);
    turned->find_cell_range(cases[0].sheet);
    EXPECT_EQ(turned->first_cell_origin().x, 950);
    EXPECT_EQ(turned->first_cell_origin().y, 1000);
    // A sheet without columns paints its background only.
    Small_sheet empty(0);
    empty.sheet.columns.clear();
    auto p = empty.painter({0, 0, 600, 300});
    p->paint(nullptr);
    EXPECT_EQ(p->last_column(), -1);
    EXPECT_EQ(empty.ops("background").size(), 1u);
    EXPECT_TRUE(empty.ops("header").empty());
}

// The cell pass runs zone by zone: each zone's cells lie where the geometry puts them and paint only
// inside the zone, and a zone the sheet lacks (or an unknown code) paints nothing.
TEST(SpreadsheetPainter, TheCellPassPaintsEachZoneInsideItsOwnRectangle) {
    struct Case {
        const char* name;
        std::int32_t frozen, trailing; // the layout's first scrolled and first right-margin column
        std::uint32_t zone;
        std::vector<std::int32_t> columns; // of the cells painted, once per column
    };
    const Case cases[] = {
        {"scrolling area", 1, 2, Spreadsheet_painter::cells_scrolling, {1}},
        {"frozen columns", 1, 2, Spreadsheet_painter::cells_frozen, {0}},
        {"right margin", 1, 2, Spreadsheet_painter::cells_margin, {2}},
        {"no frozen column", 0, 2, Spreadsheet_painter::cells_frozen, {}},
        {"no right margin", 1, -1, Spreadsheet_painter::cells_margin, {}},
        {"every column scrolls", 0, -1, Spreadsheet_painter::cells_scrolling, {0, 1, 2}},
        {"an unknown zone", 1, 2, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Small_sheet s(3);
        Spreadsheet_layout l = s.layout();
        l[Spreadsheet_layout::first_scrolled_column] = c.frozen;
        l[Spreadsheet_layout::first_trailing_column] = c.trailing;
        l[Spreadsheet_layout::column_offset] = -500; // the scrolled columns run under the frozen one
        auto p = s.painter_for(l, {0, 0, 600, 300});
        p->paint(nullptr, Spreadsheet_painter::pass_background);
        s.log.clear();
        const Sheet_rect before = p->dc_holder().clip;
        p->paint_cells(c.zone);
        EXPECT_EQ(str(p->dc_holder().clip), str(before)) << "the clip is put back";
        std::vector<std::int32_t> columns;
        for (const Sheet_paint_record& r : s.ops("cell")) {
            if (std::find(columns.begin(), columns.end(), r.column) == columns.end())
                columns.push_back(r.column);
            EXPECT_EQ(str(r.rect), str(p->range_device_rect(r.column, r.row, r.column, r.row)))
                << "column " << r.column << " row " << r.row;
        }
        EXPECT_EQ(columns, c.columns);
    }
    // An area that meets none of the rows paints no cell.
    Small_sheet s(3);
    auto p = s.painter({0, 0, 600, 20});
    p->paint(nullptr);
    EXPECT_TRUE(s.ops("cell").empty());
}

// The rows painted with the last visible one: the zero-height rows after it and the row after them. A
// row without a record counts as the row with a record before it; right after the last visible row
// it ends the walk. A contract without rows yet changes nothing.
TEST(SpreadsheetPainter, ExtraRowsAfterTheLastVisibleRow) {
    Small_sheet s(8);
    s.sheet.rows[2].height = 0;
    s.sheet.rows[3].record.flags2 = Tree_data_item::flag2_zero_height;
    s.sheet.rows[4].has_record = false; // stands for row 3: zero height
    s.sheet.rows[6].has_record = false; // stands for row 5
    s.sheet.rows[7].record.flags2 = Tree_data_item::flag2_zero_height;
    struct Case {
        const char* name;
        std::int32_t row, extra;
    };
    const Case cases[] = {
        {"a row of height follows", 0, 1},
        {"zero-height rows, one without a record, then a row of height", 1, 4},
        {"a row without a record right after", 5, 1},
        {"only zero-height rows up to the end", 6, 1},
        {"the last row", 7, 0},
    };
    ipointer<Presentation_contract> contract(new Presentation_contract());
    for (Presentation_contract* shown : {static_cast<Presentation_contract*>(nullptr), contract.get()}) {
        auto p = s.painter({});
        p->set_contract(shown);
        for (const Case& c : cases)
            EXPECT_EQ(p->extra_rows_after(c.row), c.extra) << c.name << (shown ? " (contract)" : "");
    }
    s.sheet.rows[6].has_record = true;
    s.sheet.rows[6].record.flags2 = Tree_data_item::flag2_zero_height;
    auto p = s.painter({});
    EXPECT_EQ(p->extra_rows_after(5), 2) << "zero-height rows up to the end of the sheet";
}

TEST(SpreadsheetPainter, DispatchPerCellType) {
    Memory_sheet m;
    Cell_font_cache fonts;
    struct Case {
        std::uint8_t type;
        variant value;
        const char* logged; // the cell record's name, null: no cell record
        const char* drawn;  // an op the cell routine logs, null: none
    };
    const Case cases[] = {
        {cell_text, variant("text"), "TEXT", "text"},
        {cell_combobox, variant("choice"), "COMBOBOX", "text"},
        {cell_checkbox, variant(true), "CHECKBOX", "checkbox"},
        {cell_graphics, variant(1), nullptr, nullptr},
        {cell_numbering, variant(), "NUMBERING", "text"},
        {cell_date, variant(vq_date(2027, 1, 2)), "DATE", "text"},
        {cell_color, variant(0xFF), "COLOR", "colour"},
        {cell_color, variant(0x1000000), "COLOR", "colour outline"},
        {cell_sline, variant("<none>"), "SLINE", "text"},
        {cell_windows_line, variant(2), "WINDOWS LINE", "line"},
        {cell_pattern, variant(3), "PATTERN", "pattern"},
        {cell_pattern, variant(7), "PATTERN", nullptr},
        {cell_circle, variant("1\n255\n"), "CIRCLE", "circle"},
        {cell_circle, variant("2\n255\nlate"), "CIRCLE", "text"},
        {cell_conditional_circle, variant(10), "CONDITIONAL CIRCLE", "circle"},
        {cell_conditional_text, variant(10), "CONDITIONAL TEXT", "text"},
        {cell_ribbon, variant(1), "RIBBON", nullptr},
        {0, variant(vq_date(2027, 1, 2)), "DATE", "text"},
        {0, variant(false), "CHECKBOX", "checkbox"},
        {0, variant(12), "TEXT", "text"},
        {22, variant("x"), "", nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        m.add_column("c", 1500, c.type);
        m.set(i, 0, c.value);
        ++i;
    }
    m.add_row();
    Offscreen screen(static_cast<int>(m.columns.size()) * 150, 100);
    std::vector<Sheet_paint_record> log;
    Spreadsheet_layout l = layout_for(m, screen.width, 100);
    Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
    p.set_log(&log);
    p.paint(nullptr);
    for (int c = 0; c < i; ++c) {
        const Case& k = cases[c];
        std::string logged, drawn_op;
        bool drawn = false;
        for (const Sheet_paint_record& r : log) {
            if (r.column != c || r.row != 0)
                continue;
            if (r.op == "cell")
                logged = r.text;
            else if (k.drawn && r.op == k.drawn)
                drawn = true;
        }
        EXPECT_EQ(logged, k.logged ? k.logged : "") << "column " << c;
        EXPECT_EQ(drawn, k.drawn != nullptr) << "column " << c << " " << (k.drawn ? k.drawn : "");
    }
    // Type 0 keeps no type in the column: the column still says 0.
    EXPECT_EQ(m.columns[17]->get_cell_type(), 0);
}

TEST(SpreadsheetPainter, HeadlineBandRowsShowOnlyRibbonsAndNumberingSkipsThem) {
    Small_sheet s(4);
    s.sheet.columns[0]->set_cell_type(cell_numbering);
    s.sheet.rows[0].record.flags2 = Tree_data_item::flag2_headline_band;
    auto p = s.painter({0, 0, 600, 300});
    p->paint(nullptr);
    std::vector<std::string> numbers;
    for (const Sheet_paint_record& r : s.log)
        if (r.op == "text" && r.column == 0 && r.row >= 0)
            numbers.push_back(r.text);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    for (const Sheet_paint_record& r : s.log)
        EXPECT_FALSE(r.op == "text" && r.row == 0) << r.text;
}

TEST(SpreadsheetPainter, TextPlacementSuppressionAndHashes) {
    Small_sheet s(1);
    s.sheet.columns[0]->set_suppress_zero(true);
    s.sheet.set(0, 0, variant(0));
    s.sheet.set(1, 0, variant(123456789012.0 > 0 ? "0" : ""));
    s.sheet.columns[2]->set_width(150); // 15 pixels: a long number does not fit
    s.sheet.columns.push_back(std::make_unique<Column_definition>(3, vq_string("D"), 3000, cell_text));
    s.sheet.set(2, 0, variant(123456789));
    auto p = s.painter({0, 0, 600, 300});
    p->paint(nullptr);
    std::vector<std::string> texts(4);
    for (const Sheet_paint_record& r : s.log)
        if (r.op == "text" && r.row == 0 && r.column >= 0)
            texts[static_cast<std::size_t>(r.column)] = r.text;
    EXPECT_EQ(texts[0], "");          // a numeric 0 is suppressed
    EXPECT_EQ(texts[1], "0");         // a text "0" is not
    EXPECT_EQ(texts[2], "#########"); // a number that does not fit
    std::string twelve = "twelve chars";
    EXPECT_EQ(p->fit_text(twelve, {0, 0, 20, 20}, 0, true).x, 0);
    EXPECT_EQ(twelve, "############");
    // One "#" a character, not a byte.
    std::string accented = "Attivit\xC3\xA0 gi\xC3\xA0 finita";
    p->fit_text(accented, {0, 0, 20, 20}, 0, true);
    EXPECT_EQ(accented, std::string(19, '#'));
}

// A text of megabytes in a cell is measured and drawn only as far as the cell shows it, and a text set at
// the cell's start that does not fit still turns into hashes.
TEST(SpreadsheetPainter, ALongTextInACellIsLaidOutOnlyAsFarAsTheCellShowsIt) {
    std::string huge;
    while (huge.size() < (std::size_t(4) << 20))
        huge += "Getto del solaio, lotto " + std::to_string(huge.size()) + " ";
    Small_sheet s(1);
    s.sheet.set(1, 0, variant(vq_string(huge)));
    auto p = s.painter({0, 0, 600, 300});
    const std::uint64_t before = display::shaped_characters();
    p->paint(nullptr);
    std::string hashed = huge;
    EXPECT_EQ(p->fit_text(hashed, {0, 0, 200, 20}, 0, true).x, 0);
    EXPECT_LT(display::shaped_characters() - before, 100000u);
    EXPECT_EQ(hashed, std::string(huge.size(), '#'));
    bool shown = false;
    for (const Sheet_paint_record& r : s.log)
        shown = shown || (r.op == "text" && r.row == 0 && r.column == 1 && r.text == huge);
    EXPECT_TRUE(shown);
}

TEST(SpreadsheetPainter, CheckBoxSizeFollowsTheCell) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t half;
    };
    const Case cases[] = {{30, 30, 5}, {30, 8, 3}, {8, 30, 2}};
    for (const Case& c : cases) {
        Memory_sheet m;
        Cell_font_cache fonts;
        m.add_column("x", c.width * 10, cell_checkbox);
        m.add_column("pad", 100, cell_text);
        m.add_row().height = c.height * 10;
        m.set(0, 0, variant(true));
        Offscreen screen(100, 100);
        std::vector<Sheet_paint_record> log;
        Spreadsheet_layout l = layout_for(m, 100, 100);
        Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
        p.set_log(&log);
        p.paint(nullptr);
        const auto it = std::find_if(log.begin(), log.end(), [](auto& r) { return r.op == "checkbox"; });
        ASSERT_NE(it, log.end());
        EXPECT_EQ(it->value, c.half) << c.width << "x" << c.height;
        EXPECT_EQ(it->text, "checked");
    }
}

TEST(SpreadsheetPainter, TreeLinesFollowTheContinuationMasks) {
    // Step 449 at 10 units per pixel: U = 44 pixels.
    Memory_sheet m;
    Cell_font_cache fonts;
    m.add_column("tree", 30000, cell_tree);
    struct Level {
        std::uint16_t level;
        std::uint16_t flags;
        std::uint32_t mask0, mask1;
    };
    const Level levels[] = {
        {1, Tree_data_item::flag_has_children, 0, 0}, // root, open
        {2, 0, 0, 0},                                 // child with a following sibling
        {2, 0, 0, 0},                                 // last child
        {33, 0, 0, 0x40000000},                       // deep row: level 33 from bit 30 of the second mask
        {70, 0, 0xFFFFFFFF, 0xFFFFFFFF},              // deeper than the masks reach
    };
    for (const Level& l : levels) {
        Row& r = m.add_row(l.level, l.flags);
        r.height = 450;
        r.record.continuation_masks[0] = l.mask0;
        r.record.continuation_masks[1] = l.mask1;
    }
    Offscreen screen(3400, 300);
    std::vector<Sheet_paint_record> log;
    Spreadsheet_layout l = layout_for(m, 3400, 300);
    Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
    p.set_log(&log);
    p.paint(nullptr);
    std::vector<std::vector<std::string>> lines(5);
    for (const Sheet_paint_record& r : log)
        if (r.op == "tree line" && r.row >= 0)
            lines[static_cast<std::size_t>(r.row)].push_back(str(r.rect));
    // Root: connector at half a step, line down at one and a half steps.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"22,72,66,73", "66,72,67,95"}));
    // A child with a sibling: its full level line and the connector.
    EXPECT_EQ(lines[1], (std::vector<std::string>{"66,95,67,140", "66,117,110,118"}));
    // The last child: only the upper half.
    EXPECT_EQ(lines[2], (std::vector<std::string>{"66,140,67,162", "66,162,110,163"}));
    // Level 33: its own bit in the second mask gives the full line at slot 33.
    const std::string slot33 =
        std::to_string(22 + 32 * 44) + ",185," + std::to_string(22 + 32 * 44 + 1) + ",230";
    EXPECT_NE(std::find(lines[3].begin(), lines[3].end(), slot33), lines[3].end());
    // Level 70: the masks carry levels up to 63, so past slot 63 only the row's own line stands.
    for (const Sheet_paint_record& r : log) {
        if (r.op == "tree line" && r.row == 4 && r.rect.right - r.rect.left == 1) {
            EXPECT_TRUE(r.rect.left <= 22 + 62 * 44 || r.rect.left == 22 + 69 * 44) << r.rect.left;
        }
    }
    // Dots sit on one checkerboard, a line running on unbroken into the next row's band (which starts on
    // an even pixel where this one started on an odd one); the white squares are the halftone's own.
    const COLORREF dot = screen.pixel(66, 97);
    EXPECT_TRUE(dot == RGB(0, 0, 0) || dot == RGB(255, 255, 255));
    EXPECT_EQ(screen.pixel(66, 96), dot ^ 0xFFFFFF);
    EXPECT_EQ(screen.pixel(66, 139), dot);
    EXPECT_EQ(screen.pixel(66, 141), dot) << "the next row's band goes on in step (140 is the row line)";
    EXPECT_EQ(screen.pixel(67 + 42, 117), screen.pixel(67, 117)) << "and so does the connector";
    // The brush origin in force before the lines is in force after them.
    POINT origin{-1, -1};
    GetBrushOrgEx(screen.dc, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

TEST(SpreadsheetPainter, SearchMatchIsHighlightedInTheCurrentCell) {
    struct Case {
        const char* search;
        const char* text;
        std::int32_t start, end;
    };
    const Case cases[] = {{"abX", "xxABc", 2, 4},
                          {"", "abc", 0, 0},
                          {"abc", "", 0, 0},
                          {"q", "abc", 0, 0},
                          {"B", "abc", 1, 2},
                          // Whole characters are dropped from the search text, and accented letters fold too.
                          {"Citt\xC3\xA0\xC3\xA8", "la citt\xC3\xA0 vecchia", 3, 9},
                          {"CITT\xC3\x80", "citt\xC3\xA0", 0, 6}};
    for (const Case& c : cases) {
        std::int32_t s = -1, e = -1;
        find_search_match(c.search, c.text, s, e);
        EXPECT_EQ(s, c.start) << c.search << " in " << c.text;
        EXPECT_EQ(e, c.end) << c.search << " in " << c.text;
    }
    // The match is highlighted; on a highlighted list row it shows on white instead.
    const struct {
        std::uint32_t flags;
        COLORREF back;
    } looks[] = {{0, GetSysColor(COLOR_HIGHLIGHT)},
                 {Spreadsheet_painter::flag_list_highlight, RGB(255, 255, 255)}};
    for (const auto& look : looks) {
        Small_sheet sheet(3);
        sheet.sheet.set(1, 1, variant("Foundations"));
        sheet.sheet.search_at = 1;
        sheet.sheet.search = "FOUNX";
        Spreadsheet_layout l = sheet.layout();
        l[Spreadsheet_layout::active_row] = 1;
        l[Spreadsheet_layout::active_column] = 1;
        auto p = sheet.painter_for(l, {0, 0, 600, 300}, Spreadsheet_painter::flag_search_active | look.flags);
        p->paint(nullptr);
        const auto matches = sheet.ops("search match");
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].text, "Foun");
        EXPECT_EQ(matches[0].value, look.back) << "list highlight " << look.flags;
    }
}

TEST(SpreadsheetPainter, ASearchedTreeTextStaysAfterTheNodeAndShowsWithoutAMatch) {
    // Step 449 at 10 units per pixel: U = 44 pixels; a level-1 row's node sits at 66.
    Memory_sheet m;
    Cell_font_cache fonts;
    m.add_column("tree", 30000, cell_tree);
    for (int r = 0; r < 2; ++r) {
        Row& row = m.add_row(1, Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed);
        row.height = 450;
    }
    m.set(0, 0, variant("Foundations"));
    m.set(0, 1, variant("Frames"));
    m.search_at = 1;
    m.search = "FR";
    Offscreen screen(3400, 300);
    std::vector<Sheet_paint_record> log;
    Spreadsheet_layout l = layout_for(m, 3400, 300);
    l[Spreadsheet_layout::active_row] = 1;
    l[Spreadsheet_layout::active_column] = 0;
    Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(),
                          Spreadsheet_painter::flag_search_active, ratio, ratio);
    p.set_log(&log);
    p.paint(nullptr);
    const auto match =
        std::find_if(log.begin(), log.end(), [](const auto& r) { return r.op == "search match"; });
    ASSERT_NE(match, log.end());
    EXPECT_EQ(match->text, "Fr");
    // The searched text starts where the row's text does, past the node mark, not at the cell's edge.
    EXPECT_GT(match->rect.left, 66) << str(match->rect);

    // A search that found nothing of its text in the cell still shows the cell's text, in its place.
    m.search = "Q";
    log.clear();
    Spreadsheet_painter again(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(),
                              Spreadsheet_painter::flag_search_active, ratio, ratio);
    again.set_log(&log);
    again.paint(nullptr);
    const auto shown = std::find_if(log.begin(), log.end(), [](const auto& r) {
        return r.op == "text" && r.row == 1 && r.text == "Frames";
    });
    ASSERT_NE(shown, log.end()) << "the current cell went blank";
    EXPECT_GT(shown->rect.left, 66) << str(shown->rect);
}

TEST(SpreadsheetPainter, SelectionAndFocusFrame) {
    Small_sheet s(3);
    s.sheet.rows[0].record.flags |= Tree_data_item::flag_selected;
    Spreadsheet_layout l = s.layout();
    l[Spreadsheet_layout::active_row] = 2;
    l[Spreadsheet_layout::active_column] = 1;
    auto p = s.painter_for(l, {0, 0, 600, 300});
    p->paint(nullptr);
    EXPECT_EQ(s.ops("selection").size(), 2u);
    const auto focus = s.ops("focus");
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].row, 2);
    // The current cell's place and zone are left in the sheet for the refresh planner.
    EXPECT_EQ(str(s.sheet.focus_cell().rect), str(p->range_device_rect(1, 2, 1, 2)));
    EXPECT_EQ(s.sheet.focus_cell().zone, static_cast<std::uint32_t>(Sheet_geometry::zone_scrolling));
    // In list-highlight mode the place is left too, but no focus frame is drawn.
    s.sheet.set_focus_cell({}, 0);
    s.log.clear();
    s.painter_for(l, {0, 0, 600, 300}, Spreadsheet_painter::flag_list_highlight)->paint(nullptr);
    EXPECT_TRUE(s.ops("focus").empty());
    EXPECT_EQ(str(s.sheet.focus_cell().rect), str(p->range_device_rect(1, 2, 1, 2)));
    // The selection fill of white: 94 % lightness.
    EXPECT_EQ(selection_colour(0xFFFFFF), RGB(239, 239, 239));
    s.log.clear();
    s.settings.screen = false; // printers show no selection
    s.painter_for(l, {0, 0, 600, 300})->paint(nullptr);
    EXPECT_TRUE(s.ops("selection").empty());
}

// A row's cells take the fonts of the row's own expression set: another set without font expressions
// takes set 0's, a set without a source expression the default font.
TEST(SpreadsheetPainter, CellsTakeTheFontsOfTheirRowsExpressionSet) {
    Small_sheet s(4);
    Column_definition& b = *s.sheet.columns[1];
    b.add_expression_set("65280", 0, 12); // "Font text color" of set 0: green
    b.add_expression_set("self.Value", 2, 1);
    b.add_expression_set("255", 2, 12); // set 2: red
    b.add_expression_set("self.Value", 4, 1);
    const std::uint8_t kinds[] = {0, 2, 3, 4};
    for (std::size_t r = 0; r < std::size(kinds); ++r)
        s.sheet.rows[r].record.row_kind = kinds[r];
    s.painter({0, 0, 600, 300})->paint(nullptr);
    const COLORREF expected[] = {65280, 255, 0, 65280};
    for (std::int32_t r = 0; r < 4; ++r) {
        const auto texts = s.ops("text");
        const auto it = std::find_if(texts.begin(), texts.end(), [r](const Sheet_paint_record& t) {
            return t.column == 1 && t.row == r;
        });
        ASSERT_NE(it, texts.end()) << r;
        EXPECT_EQ(it->value, expected[r]) << "row of kind " << int(kinds[r]);
    }
}

TEST(SpreadsheetPainter, GroupColoursAreLightAndStableWithinAPaint) {
    // Draws at the ends of their ranges give the range's corners.
    static unsigned draws[3];
    static int at;
    const auto next = []() { return draws[at++ % 3]; };
    // The three draws give blue, then green, then red.
    const struct {
        unsigned b, g, r;
        COLORREF colour;
    } cases[] = {
        {0, 0, 0, RGB(100, 150, 200)}, {54, 99, 149, RGB(249, 249, 254)}, {1, 2, 3, RGB(103, 152, 201)}};
    for (const auto& c : cases) {
        draws[0] = c.b, draws[1] = c.g, draws[2] = c.r;
        at = 0;
        EXPECT_EQ(random_group_colour(next), c.colour);
    }
    Small_sheet s(4);
    s.sheet.columns[0]->set_display_group_name(true);
    s.settings.show_headlines = true;
    s.sheet.groups_handler = true; // one that fills no group's attributes
    for (int r : {0, 2}) {
        s.sheet.rows[static_cast<std::size_t>(r)].record.flags |= Tree_data_item::flag_group_own_value;
        s.sheet.rows[static_cast<std::size_t>(r)].record.item = 0;
        s.sheet.rows[static_cast<std::size_t>(r)].record.group_keys[0] = 7; // the same group
    }
    auto p = s.painter({0, 0, 600, 300});
    p->paint(nullptr);
    const auto bands = s.ops("headline");
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].value, bands[1].value);
    EXPECT_GE(GetRValue(bands[0].value), 100);
    EXPECT_GE(GetGValue(bands[0].value), 150);
    EXPECT_GE(GetBValue(bands[0].value), 200);
    EXPECT_EQ(s.screen.pixel(590, 60), bands[0].value);
    // The headline rows' cells are not drawn by the cell pass, only by the headline pass after their band.
    EXPECT_EQ(s.ops("headline label").size(), 2u);
    const auto first_band = std::find_if(s.log.begin(), s.log.end(),
                                         [](const Sheet_paint_record& r) { return r.op == "headline"; });
    for (auto it = s.log.begin(); it != first_band; ++it)
        EXPECT_FALSE(it->op == "cell" && (it->row == 0 || it->row == 2));
}

// A COLOR column and a text column over one row, its colour green.
void colour_row(Memory_sheet& m) {
    m.add_column("colour", 1000, cell_color);
    m.add_column("pad", 1000, cell_text);
    m.add_row();
    m.set(0, 0, variant(static_cast<int>(RGB(10, 200, 30))));
}

TEST(SpreadsheetPainter, ColourCellFillsItsInsetRectangle) {
    Memory_sheet m;
    Cell_font_cache fonts;
    colour_row(m);
    Offscreen screen(200, 100);
    Spreadsheet_layout l = layout_for(m, 200, 100);
    Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
    p.paint(nullptr);
    EXPECT_EQ(screen.pixel(50, 72), RGB(10, 200, 30));
    EXPECT_EQ(screen.pixel(1, 72), RGB(255, 255, 255)); // the 2-pixel inset stays white
}

// The current cell of a COLOR column shows the drop-down button at its far end: a light top edge, a
// dark right edge and a grey arrow; 12 pixels further back in the marked column.
TEST(SpreadsheetPainter, TheDropDownButtonSitsAtTheFarEndOfTheCurrentCell) {
    for (const bool marked : {false, true}) {
        Memory_sheet m;
        Cell_font_cache fonts;
        colour_row(m);
        Offscreen screen(200, 100);
        Spreadsheet_layout l = layout_for(m, 200, 100);
        l[Spreadsheet_layout::active_row] = 0;
        l[Spreadsheet_layout::active_column] = 0;
        Sheet_paint_settings settings;
        settings.marked_column = marked ? 0 : -1;
        std::vector<Sheet_paint_record> log;
        Spreadsheet_painter p(screen.dc, m, fonts, settings, l, screen.rect(), screen.rect(), 0, ratio,
                              ratio);
        p.set_log(&log);
        p.paint(nullptr);
        const auto it = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.op == "button"; });
        ASSERT_NE(it, log.end()) << marked;
        const Sheet_rect b = it->rect;
        // The cell is 100 pixels wide: the button's 16 pixels start 17 before its end, less the insets.
        EXPECT_EQ(b.left, 100 - 17 + 2 - (marked ? 12 : 0)) << marked;
        EXPECT_EQ(b.right - b.left, 16 - 3);
        EXPECT_EQ(screen.pixel(b.left + 4, b.top), RGB(254, 254, 254));
        EXPECT_EQ(screen.pixel(b.right, b.top + 4), RGB(164, 164, 164));
        const int w = b.right - b.left, h = b.bottom - b.top;
        EXPECT_EQ(screen.pixel(b.left + w / 2, b.top + h / 3 + 1), RGB(100, 100, 100)) << "the arrow";
    }
}

// Icons turn with the sheet: upside down in a reversed sheet.
TEST(SpreadsheetPainter, IconsTurnWithTheSheet) {
    for (const std::uint16_t kind : {std::uint16_t(2), std::uint16_t(3)}) {
        Memory_sheet m;
        Cell_font_cache fonts;
        m.add_column("icon", 3000, cell_icon);
        m.add_row();
        // An icon whose top half is red and bottom half blue.
        const win32::Memory_dc dc{nullptr};
        const win32::Bitmap colour{CreateCompatibleBitmap(dc.get(), 16, 16)};
        const win32::Bitmap mask{CreateCompatibleBitmap(dc.get(), 16, 16)};
        {
            const win32::Selection selected{dc.get(), colour.get()};
            const RECT top{0, 0, 16, 8}, bottom{0, 8, 16, 16};
            win32::fill_solid(dc.get(), top, RGB(220, 0, 0));
            win32::fill_solid(dc.get(), bottom, RGB(0, 0, 220));
            selected.select(mask.get());
            const RECT all{0, 0, 16, 16};
            FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        ICONINFO info{TRUE, 0, 0, mask.get(), colour.get()};
        const HICON icon = CreateIconIndirect(&info);
        m.icons[{0, 0}] = icon;
        Offscreen screen(400, 100);
        Spreadsheet_layout l = layout_for(m, 400, 100, kind);
        std::vector<Sheet_paint_record> log;
        {
            Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
            p.set_log(&log);
            p.paint(nullptr);
        }
        DestroyIcon(icon);
        const auto it = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.op == "icon"; });
        ASSERT_NE(it, log.end()) << kind;
        const int x = (it->rect.left + it->rect.right) / 2;
        const COLORREF upper = screen.pixel(x, it->rect.top + 2),
                       lower = screen.pixel(x, it->rect.bottom - 3);
        EXPECT_EQ(upper, kind == 3 ? RGB(0, 0, 220) : RGB(220, 0, 0)) << kind;
        EXPECT_EQ(lower, kind == 3 ? RGB(220, 0, 0) : RGB(0, 0, 220)) << kind;
    }
}

// The value as a whole number: a date, an item or no value is no number.
TEST(SpreadsheetPainter, CheckBoxesReadWholeNumbersOnly) {
    const std::pair<variant, bool> cases[] = {
        {variant(1), true}, {variant("2 giorni"), true},           {variant(0), false},
        {variant(), false}, {variant(vq_date(2027, 3, 1)), false}, {variant(vq_number(3.7)), true}};
    for (const auto& [value, checked] : cases) {
        Memory_sheet m;
        Cell_font_cache fonts;
        m.add_column("done", 1000, cell_checkbox);
        m.add_row();
        m.set(0, 0, value);
        Offscreen screen(200, 100);
        std::vector<Sheet_paint_record> log;
        Spreadsheet_painter p(screen.dc, m, fonts, {}, layout_for(m, 200, 100), screen.rect(), screen.rect(),
                              0, ratio, ratio);
        p.set_log(&log);
        p.paint(nullptr);
        const auto it =
            std::find_if(log.begin(), log.end(), [](const auto& r) { return r.op == "checkbox"; });
        ASSERT_NE(it, log.end());
        EXPECT_EQ(it->text == "checked", checked) << value.ToString().str();
    }
}

// One cell of the type in a 200 by 100 sheet, painted, with its log; the current cell when asked.
struct One_cell {
    Memory_sheet sheet;
    Cell_font_cache fonts;
    Offscreen screen{200, 100};
    std::vector<Sheet_paint_record> log;
    One_cell(std::uint8_t type, const variant& value, const char* intervals = nullptr) {
        Column_definition& c = sheet.add_column("cell", 1000, type);
        if (intervals)
            c.add_expression_set(intervals, 0, 45);
        sheet.add_column("pad", 1000, cell_text);
        sheet.add_row();
        sheet.set(0, 0, value);
    }
    void paint(bool current = false) {
        Spreadsheet_layout l = layout_for(sheet, 200, 100);
        if (current) {
            l[Spreadsheet_layout::active_row] = 0;
            l[Spreadsheet_layout::active_column] = 0;
        }
        Spreadsheet_painter p(screen.dc, sheet, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
        p.set_log(&log);
        p.paint(nullptr);
    }
    // The first record of the op in the cell.
    const Sheet_paint_record* op(const std::string& name) const {
        const auto it = std::find_if(log.begin(), log.end(), [&](const auto& r) {
            return r.op == name && r.column == 0 && r.row == 0;
        });
        return it == log.end() ? nullptr : &*it;
    }
};

// A conditional cell takes the colour of the first of its column's intervals that holds its number, and
// the text colour where none does or the definition does not read.
TEST(SpreadsheetPainter, ConditionalCellsTakeTheColourOfTheirColumnsIntervals) {
    const char* const three = "..-1 = #DC3C3C; 0..9 = 255\n10.. = #3CAA50";
    struct Case {
        const char* what;
        const char* intervals;
        int value;
        COLORREF colour;
    } cases[] = {
        {"below the first upper bound", three, -5, RGB(220, 60, 60)},
        {"a bound belongs to its interval", three, 9, RGB(255, 0, 0)},
        {"open above", three, 4000, RGB(60, 170, 80)},
        {"the first interval holding it wins", "0..100 = #000080; 5..6 = #800000", 5, RGB(0, 0, 128)},
        {"a number between intervals", "0..1 = #000080; 5..6 = #800000", 3, RGB(0, 0, 0)},
        {"a definition that does not read", "0..1 = blue", 0, RGB(0, 0, 0)},
        {"no definition", nullptr, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        One_cell circle(cell_conditional_circle, variant(c.value), c.intervals);
        circle.paint();
        const Sheet_paint_record* drawn = circle.op("circle");
        ASSERT_NE(drawn, nullptr) << c.what;
        EXPECT_EQ(drawn->value, c.colour) << c.what;
        // The circle hangs from the top of the cell, inset by 2 pixels.
        EXPECT_EQ(circle.screen.pixel((drawn->rect.left + drawn->rect.right) / 2,
                                      (drawn->rect.top + drawn->rect.bottom) / 2),
                  c.colour)
            << c.what;
        // A conditional text shows its number in that colour.
        One_cell label(cell_conditional_text, variant(c.value), c.intervals);
        label.paint();
        const Sheet_paint_record* text = label.op("text");
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(text->text, std::to_string(c.value)) << c.what;
        EXPECT_EQ(text->value, c.colour) << c.what << " (text)";
    }
}

// A BITMAP cell shows the bitmap of that identifier from the calling thread's document, stretched over
// its inset rectangle; an identifier the document does not hold leaves it empty, with the button still
// in the current cell; "<none>" is shown as text, without the button.
TEST(SpreadsheetPainter, BitmapCellsShowTheBitmapOfTheCallingThreadsDocument) {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    CZadIvoruDoc doc;
    thread->m_pDocument = &doc;
    doc.SetBitmap(7, picture_sample::two_colour_picture(4, 4, RGB(0, 160, 0), RGB(0, 0, 200)));
    struct Case {
        const char* what;
        variant value;
        bool current;
        bool drawn, button, text;
    } cases[] = {
        {"a bitmap the document holds", variant(7), false, true, false, false},
        {"the current cell shows the button over it", variant(7), true, true, true, false},
        {"an identifier the document does not hold", variant(8), true, false, true, false},
        {"no bitmap", variant("<none>"), true, false, false, true},
    };
    for (const Case& c : cases) {
        One_cell cell(cell_bitmap, c.value);
        cell.paint(c.current);
        EXPECT_EQ(cell.op("bitmap") != nullptr, c.drawn) << c.what;
        EXPECT_EQ(cell.op("button") != nullptr, c.button) << c.what;
        EXPECT_EQ(cell.op("text") != nullptr, c.text) << c.what;
        // The cell's 100 by 45 pixels less the inset of 1, 1, 2, 2: the left half green, the right blue.
        if (c.drawn) {
            EXPECT_EQ(cell.screen.pixel(20, 90), RGB(0, 160, 0)) << c.what;
            EXPECT_EQ(cell.screen.pixel(60, 52), RGB(0, 0, 200)) << c.what;
        } else if (!c.text) {
            EXPECT_EQ(cell.screen.pixel(20, 60), cell.screen.pixel(150, 60))
                << c.what << ": the row's ground";
        }
    }
    thread->m_pDocument = nullptr;
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

// An SLINE cell draws its line two pixels thick in the text colour across the cell's middle, whatever
// its text names; "<none>" is a text.
TEST(SpreadsheetPainter, SuperLineCellsDrawTheirLineAcrossTheMiddle) {
    for (const char* value : {"3, -2, 5", "not a definition"}) {
        One_cell cell(cell_sline, variant(value));
        cell.paint(true);
        ASSERT_NE(cell.op("super line"), nullptr) << value;
        EXPECT_NE(cell.op("button"), nullptr) << value;
        const int middle = 50 + 45 / 2;
        for (const int x : {3, 40, 70})
            EXPECT_EQ(cell.screen.pixel(x, middle), RGB(0, 0, 0)) << value << " x " << x;
        EXPECT_EQ(cell.screen.pixel(40, middle - 3), cell.screen.pixel(150, middle - 3)) << value;
        EXPECT_EQ(cell.screen.pixel(40, middle + 3), cell.screen.pixel(150, middle + 3)) << value;
    }
    One_cell none(cell_sline, variant("<none>"));
    none.paint(true);
    EXPECT_EQ(none.op("super line"), nullptr);
    EXPECT_EQ(none.op("button"), nullptr);
}

// The check mark is drawn with smoothed edges (pixels between the ink and the paper), and the context's
// smoothing is as it was after it.
TEST(SpreadsheetPainter, TheCheckMarkIsSmoothedAndTheContextKeepsItsMode) {
    One_cell cell(cell_checkbox, variant(1));
    win32::set_smoothing_mode(cell.screen.dc, win32::smoothing_none);
    cell.paint();
    const Sheet_paint_record* box = cell.op("checkbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "checked");
    int ink = 0, blended = 0;
    for (int y = box->rect.top; y < box->rect.bottom; ++y)
        for (int x = box->rect.left + 1; x < box->rect.right - 1; ++x) {
            const COLORREF c = cell.screen.pixel(x, y);
            ink += c == RGB(0, 0, 0);
            blended +=
                c != RGB(0, 0, 0) && GetRValue(c) == GetGValue(c) && GetRValue(c) < 250 && GetRValue(c) > 5;
        }
    EXPECT_GT(ink, 0);
    EXPECT_GT(blended, 0);
    EXPECT_EQ(win32::get_smoothing_mode(cell.screen.dc), win32::smoothing_none);
}

} // namespace

namespace {

TEST(SpreadsheetPainter, RibbonsPaintOneBandPerGroup) {
    struct Case {
        const char* name;
        std::int32_t level;
        std::vector<std::string> bands; // first row of each band and its rectangle
    };
    const Case cases[] = {
        {"level 1: rows 0-1 and row 2; a row without a key files nothing",
         1,
         {"0:0,50,100,140", "2:0,140,100,185"}},
        {"level 0 disables the column", 0, {}},
        {"a level deeper than the keys a row carries reads no further than them", 99, {}},
    };
    for (const Case& c : cases) {
        Small_sheet s(4);
        s.sheet.columns[0]->set_cell_type(cell_ribbon);
        s.sheet.columns[0]->add_expression_set_long(c.level, 0, 63);
        const std::uint32_t keys[] = {5, 5, 9, 0};
        for (int r = 0; r < 4; ++r)
            s.sheet.rows[static_cast<std::size_t>(r)].record.group_keys[0] = keys[r];
        auto p = s.painter({0, 0, 600, 300});
        p->paint(nullptr);
        std::vector<std::string> bands;
        for (const Sheet_paint_record& r : s.ops("ribbon"))
            bands.push_back(std::to_string(r.row) + ":" + str(r.rect));
        EXPECT_EQ(bands, c.bands) << c.name;
        // A ribbon cell itself draws no text.
        for (const Sheet_paint_record& r : s.ops("text"))
            EXPECT_FALSE(r.column == 0 && r.row >= 0) << c.name;
    }
}

} // namespace

namespace {

// The passes of an area in their order: background, selection, the scrolled cells, the row lines and
// the scrolled columns' bands; the fixed zones last, each with its cells and its own bands (20 and 0
// for the frozen columns, 22 and 2 for the right margin). A pass mask without the fixed-zone bits
// leaves the fixed zones alone; one without the row-line bit draws no row lines.
TEST(SpreadsheetPainter, PassesRunInOrderAndTheFixedZonesComeLast) {
    Small_sheet s(2);
    Spreadsheet_layout l = s.layout();
    l[Spreadsheet_layout::first_scrolled_column] = 1;
    l[Spreadsheet_layout::first_trailing_column] = 2;
    l[Spreadsheet_layout::footer_size] = 300;
    l[Spreadsheet_layout::active_row] = 0;
    l[Spreadsheet_layout::active_column] = 1;
    const auto first = [&s](const std::string& op, std::int32_t column, std::uint32_t value = ~0u) {
        for (std::size_t i = 0; i < s.log.size(); ++i) {
            const Sheet_paint_record& r = s.log[i];
            if (r.op == op && (column < 0 || r.column == column) && (value == ~0u || r.value == value))
                return static_cast<int>(i);
        }
        return -1;
    };
    s.painter_for(l, {0, 0, 600, 300})->paint(nullptr);
    const int order[] = {
        first("background", -1), first("selection", -1),   first("cell", 1),        first("row lines", -1),
        first("header", -1, 28), first("summary", -1, 44), first("cell", 0),        first("header", -1, 20),
        first("summary", -1, 0), first("cell", 2),         first("header", -1, 22), first("summary", -1, 2),
    };
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_GE(order[i], 0) << "step " << i;
        if (i > 0)
            EXPECT_LT(order[i - 1], order[i]) << "step " << i;
    }
    struct Case {
        const char* name;
        std::uint32_t mask;
        bool fixed_cells, row_lines;
    };
    const Case cases[] = {
        {"no fixed-zone bits", 4095u & ~(64u | 128u), false, true},
        {"the summary bit alone brings the fixed zones", 4095u & ~128u, true, true},
        {"no row-line bit", 4095u & ~2u, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.log.clear();
        s.painter_for(l, {0, 0, 600, 300})->paint(nullptr, c.mask);
        EXPECT_EQ(first("cell", 0) >= 0, c.fixed_cells);
        EXPECT_EQ(first("header", -1, 20) >= 0, c.fixed_cells);
        EXPECT_EQ(first("cell", 2) >= 0, c.fixed_cells);
        EXPECT_EQ(first("row lines", -1) >= 0, c.row_lines);
        EXPECT_GE(first("cell", 1), 0);
    }
}

// The sheet's layout carries the presentation's drawing switches: its mask word is the paint's pass
// mask (every pass when the word is 0) and its navigation-line switch turns the tree lines off.
TEST(SpreadsheetPainter, TheLayoutsDrawingSwitchesRuleThePaint) {
    Spreadsheet_layout l = blank_view_layout();
    EXPECT_EQ(Spreadsheet_painter::layout_pass_mask(l), 4095u);
    l[Spreadsheet_layout::drawing_mask] = 4093;
    EXPECT_EQ(Spreadsheet_painter::layout_pass_mask(l), 4093u);
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines ? "navigation lines on" : "navigation lines off");
        Memory_sheet m;
        Cell_font_cache fonts;
        m.add_column("tree", 30000, cell_tree);
        m.add_row(1, Tree_data_item::flag_has_children);
        m.add_row(2);
        Offscreen screen(600, 200);
        Spreadsheet_layout t = layout_for(m, 600, 200);
        t[Spreadsheet_layout::drawing_mask] = static_cast<std::int32_t>(lines ? 4095u : 4095u & ~0x100u);
        std::vector<Sheet_paint_record> log;
        Spreadsheet_painter p(screen.dc, m, fonts, {}, t, screen.rect(), screen.rect(), 0, ratio, ratio);
        p.set_log(&log);
        p.paint(nullptr, Spreadsheet_painter::layout_pass_mask(t));
        const bool drawn = std::any_of(log.begin(), log.end(),
                                       [](const Sheet_paint_record& r) { return r.op == "tree line"; });
        EXPECT_EQ(drawn, lines);
    }
}

// A single row repainted below a stack of headline bands of lower levels starts its passes at the top
// of the stack; below rows that are not bands it stays where it is.
TEST(SpreadsheetPainter, ARowUnderHeadlineBandsStartsAtTheirStack) {
    for (const bool bands : {true, false}) {
        SCOPED_TRACE(bands ? "bands above" : "plain rows above");
        Small_sheet s(0);
        const std::uint16_t group = Tree_data_item::flag_group_own_value;
        s.sheet.add_row(1, group).record.flags2 = bands ? Tree_data_item::flag2_headline_band : 0;
        s.sheet.add_row(2, group).record.flags2 = bands ? Tree_data_item::flag2_headline_band : 0;
        s.sheet.add_row(3);
        auto p = s.painter({0, 141, 600, 150}); // inside row 2 only
        p->paint(nullptr, Spreadsheet_painter::pass_row_lines);
        EXPECT_EQ(p->first_row(), bands ? 0 : 2);
        EXPECT_EQ(p->last_row(), 2);
    }
}

// The cell's type, flags and value follow its row: the "Draw hash when text too long" of the row's
// expression set turns a text too long into hashes, and a group row shows its group's text in a column
// that displays group names.
TEST(SpreadsheetPainter, CellsTakeTheirRowsHashSwitchAndGroupText) {
    Small_sheet s(3);
    Column_definition& narrow = *s.sheet.columns[0]; // not the last column, which is stretched
    narrow.set_width(300);
    narrow.add_expression_set_long(1, 2, Spreadsheet_painter::expression_draw_hash);
    s.sheet.rows[1].record.row_kind = 2;
    for (int r = 0; r < 3; ++r)
        s.sheet.set(0, r, variant("a text far too long for the cell"));
    s.sheet.columns[1]->set_display_group_name(true);
    s.sheet.rows[2].record.flags |= Tree_data_item::flag_group_own_value;
    s.sheet.group_texts[2] = "Phase one";
    s.painter({0, 0, 600, 300})->paint(nullptr);
    std::map<std::pair<int, int>, std::string> texts;
    for (const Sheet_paint_record& r : s.log)
        if (r.op == "text" && r.row >= 0)
            texts[{r.column, r.row}] = r.text;
    const auto at = [&texts](int column, int row) { return texts[std::make_pair(column, row)]; };
    EXPECT_EQ(at(0, 1).find_first_not_of('#'), std::string::npos) << at(0, 1);
    EXPECT_EQ(at(0, 0).rfind("a text", 0), 0u) << "another row's set draws no hashes";
    EXPECT_EQ(at(1, 2), "Phase one");
    EXPECT_EQ(at(2, 2), "r2c2") << "a column that shows no group names keeps the row's value";
    EXPECT_EQ(at(1, 1), "r1c1");
}

// A tree node shows the program's shared open or closed icon, 530 by 425 units at the sheet's zoom, its
// corner 1.4 tree steps before the node's slot; at a zoom of 200 % it is twice as large. A group row
// with no rows under it shows the group-row icon, one tree step square, half a step before its slot.
TEST(SpreadsheetPainter, TreeNodesShowTheSharedIconsAtTheSheetsZoom) {
    for (const std::int32_t zoom : {10000, 20000}) {
        SCOPED_TRACE(zoom);
        Memory_sheet m;
        Cell_font_cache fonts;
        m.add_column("tree", 30000, cell_tree);
        m.add_row(1, Tree_data_item::flag_has_children);
        m.add_row(2);
        m.add_row(1, Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed);
        m.add_row(1, Tree_data_item::flag_group_own_value);
        Offscreen screen(900, 400);
        Spreadsheet_layout l = layout_for(m, 900, 400);
        l[Spreadsheet_layout::zoom] = zoom;
        std::vector<Sheet_paint_record> log;
        Spreadsheet_painter p(screen.dc, m, fonts, {}, l, screen.rect(), screen.rect(), 0, ratio, ratio);
        p.set_log(&log);
        p.paint(nullptr);
        const std::int32_t step = p.to_device_x_length(), level_1_slot = step + step / 2;
        std::vector<std::string> nodes;
        for (const Sheet_paint_record& r : log)
            if (r.op == "node open" || r.op == "node closed") {
                nodes.push_back(r.op + " " + std::to_string(r.row));
                const Sheet_rect cell = p.range_device_rect(0, r.row, 0, r.row);
                EXPECT_EQ(r.rect.left, cell.left + level_1_slot - step * 14 / 10) << r.row;
                EXPECT_EQ(r.rect.top, cell.top + 1) << r.row;
                EXPECT_EQ(r.rect.right - r.rect.left, 53 * zoom / 10000);
                EXPECT_EQ(r.rect.bottom - r.rect.top, 425 * zoom / 100000);
            }
        EXPECT_EQ(nodes, (std::vector<std::string>{"node open 0", "node closed 2"}));
        const auto group = std::find_if(log.begin(), log.end(),
                                        [](const Sheet_paint_record& r) { return r.op == "group icon"; });
        ASSERT_NE(group, log.end());
        EXPECT_EQ(group->row, 3);
        EXPECT_EQ(group->value, 1u) << "the program's icon 61001 is found";
        const Sheet_rect cell = p.range_device_rect(0, 3, 0, 3);
        EXPECT_EQ(str(group->rect),
                  str(Sheet_rect{cell.left + step, cell.top, cell.left + 2 * step, cell.top + step}));
    }
}

} // namespace
