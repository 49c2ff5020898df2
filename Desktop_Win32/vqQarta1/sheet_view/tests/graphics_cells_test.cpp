// The drawings a sheet shows in its GRAPHICS columns and footer: how the list of containers is kept
// (sorted, reused by id, rebuilt), how each is oriented, where the scroll bars may go beside them, and
// that the table paints a column's drawing scrolling with the rows.
#include "sheet_view/Sheet_graphics_cells.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Spreadsheet_table.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "sheet_fixture.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/Scrollbar.h"
#include "figura/tests/block_manager.h"
#include "vqcore/h_ptr.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws a 10 x 10 blue block at the drawing's logical (0, 0) and keeps 6 pixels above it.
CShapeManager* make_block_manager(CGraphicsManager* graphics) {
    return new figura_test::Block_manager(graphics, RECT{0, 6, 0, 3});
}

class Recording_host : public Graphics_cells_host {
public:
    void set_margins(std::int32_t top, std::int32_t bottom) override { margins.push_back({top, bottom}); }
    void set_footer_height(std::int32_t height) override { margins.push_back({-1, height}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> margins;
};

TEST(SheetGraphicsOrientation, EachSheetOrientationGivesItsAxes) {
    struct Case {
        int sheet;
        std::uint32_t mask;
        int first, second;
        std::uint8_t f1, f2, f3;
        bool transposed;
    } cases[] = {
        {2, 7, 4, 2, 1, 0, 0, 0},    {3, 0x1F, 4, 2, 0, 1, 1, 0}, {4, 0x3F, 2, 4, 0, 0, 1, 1},
        {5, 0x3F, 2, 4, 1, 1, 0, 1}, {9, 7, 4, 2, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Orientation_info o = sheet_graphics_orientation(c.sheet);
        EXPECT_EQ(o.mask, c.mask) << c.sheet;
        EXPECT_EQ(o.first_axis, c.first) << c.sheet;
        EXPECT_EQ(o.second_axis, c.second) << c.sheet;
        EXPECT_EQ(o.flags[0], c.f1) << c.sheet;
        EXPECT_EQ(o.flags[1], c.f2) << c.sheet;
        EXPECT_EQ(o.flags[2], c.f3) << c.sheet;
        EXPECT_EQ(o.transposed, c.transposed) << c.sheet;
    }
}

class SheetGraphicsCells : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RegisterDOManagerCreator(make_block_manager, "SheetBlockManager")); }
    Graphics_cell_want column_want(std::int32_t column, long id) {
        Graphics_cell_want w;
        w.column = column;
        w.container_id = id;
        w.item = &item;
        w.name = "SheetBlockManager";
        return w;
    }
    // The footer drawing of the sheet's item: container 10, 800 high.
    Graphics_cell_want footer_want() {
        Graphics_cell_want w = column_want(-1, 10);
        w.template_text = "Footer";
        w.footer_height = 800;
        return w;
    }
    // A sheet of a text column and a drawing's column, with its rows.
    static void fill_sheet(sheet_test::Memory_sheet& sheet, int rows) {
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Chart", 5000, cell_graphics);
        for (int r = 0; r < rows; ++r)
            sheet.add_row();
    }
    std::vector<long> ids() const {
        std::vector<long> out;
        for (int i = 0; i < cells.count(); ++i)
            out.push_back(cells.at(i).container->get_id());
        return out;
    }
    h_target item;
    Recording_host host;
    Sheet_graphics_cells cells{&host};
};

TEST_F(SheetGraphicsCells, RecordsStaySortedAndAnIdAskedAgainMovesItsRecord) {
    cells.refresh({column_want(1, 50), column_want(3, 20), column_want(4, 90)}, 2, 10000);
    EXPECT_EQ(ids(), (std::vector<long>{20, 50, 90}));
    const Graphics_container* kept = cells.find(50)->container.get();
    EXPECT_EQ(cells.find(50)->bands, 0x100100u);
    EXPECT_EQ(cells.find(50)->kind, Graphics_cell_record::column_container);
    EXPECT_EQ(host.margins.back(), (std::pair<std::int32_t, std::int32_t>{6, 3}));

    // Drawing 50 asked for by column 0 now, on the left margin; 20 and 90 no longer asked for.
    Graphics_cell_want moved = column_want(0, 50);
    moved.left_margin = true;
    Graphics_cell_want no_item = column_want(3, 20);
    no_item.item = nullptr;
    cells.refresh({moved, no_item}, 2, 10000);
    EXPECT_EQ(ids(), std::vector<long>{50});
    EXPECT_EQ(cells.find(50)->container.get(), kept) << "the container is reused, not made again";
    EXPECT_EQ(cells.find(50)->first_column, 0);
    EXPECT_EQ(cells.find(50)->kind,
              Graphics_cell_record::column_container | Graphics_cell_record::left_margin);

    EXPECT_EQ(cells.find_or_create_column(-1, 70, &item, "", "", false, false, 2, 10000), nullptr);
    EXPECT_EQ(cells.find(70), nullptr);
}

TEST_F(SheetGraphicsCells, TheFooterFollowsItsReferenceAndNeedsAColumnDrawing) {
    Graphics_cell_want footer = footer_want();
    cells.refresh({footer}, 2, 10000);
    EXPECT_EQ(cells.count(), 0) << "no column drawing: no footer";

    Graphics_cell_want right = column_want(5, 30);
    right.right_margin = true;
    cells.refresh({right, footer}, 2, 10000);
    ASSERT_EQ(ids(), (std::vector<long>{10, 30}));
    const Graphics_cell_record& f = *cells.find(10);
    EXPECT_EQ(f.first_column, 5);
    EXPECT_EQ(f.last_column, 5);
    EXPECT_EQ(f.bands, 1u);
    EXPECT_EQ(f.kind, Graphics_cell_record::footer | Graphics_cell_record::right_margin);
    EXPECT_EQ(host.margins.back(), (std::pair<std::int32_t, std::int32_t>{-1, 800}));

    footer.footer_height = 0;
    cells.refresh({right, footer}, 2, 10000);
    EXPECT_EQ(ids(), std::vector<long>{30}) << "a footer below one unit goes";
}

TEST_F(SheetGraphicsCells, AnotherSheetOrientationTurnsTheContainerUnlessFixed) {
    cells.refresh({column_want(1, 40)}, 2, 10000);
    cells.refresh({column_want(1, 40)}, 4, 10000);
    EXPECT_EQ(cells.find(40)->container->get_orientation_info().first_axis, 2);
    EXPECT_TRUE(cells.find(40)->container->get_orientation_info().transposed);
    cells.set_fixed_orientation(true);
    cells.refresh({column_want(1, 40)}, 3, 10000);
    EXPECT_EQ(cells.find(40)->orientation, 4);
    EXPECT_EQ(cells.find(40)->container->get_orientation_info().first_axis, 2) << "kept while fixed";

    cells.set_zoom(20000);
    EXPECT_FLOAT_EQ(cells.find(40)->container->get_zoom(), 2.0f);
}

// A holder (`Host`: the graphic cells' or the table's) that keeps scroll bars, as the sheet's frame
// does: the drawings' bars are made for it, found and removed by id, the removed ids noted; the bars
// stand at their start, showing a whole page.
template <class Host> class Bar_keeper : public Host, public IScrollbar_holder {
public:
    bool has_scroll_bars() const override { return true; }
    Scrollbar* create_scroll_bar(long id, int orientation) override {
        bars.push_back(
            std::make_unique<Scrollbar>(this, id, static_cast<Scrollbar::Orientation>(orientation)));
        return bars.back().get();
    }
    Scrollbar* find_scroll_bar(long id) override {
        const auto it =
            std::find_if(bars.begin(), bars.end(), [id](const auto& b) { return b->get_id() == id; });
        return it != bars.end() ? it->get() : nullptr;
    }
    void remove_scroll_bar(long id) override {
        removed.push_back(id);
        std::erase_if(bars, [id](const auto& b) { return b->get_id() == id; });
    }
    long GetScrollPosition(long) override { return 0; }
    long GetScrollPage(long) override { return 10000; }
    long Scroll(long, long, long) override { return 0; }
    void RedrawScrollbar(long, bool) override {}

    std::vector<std::unique_ptr<Scrollbar>> bars;
    std::vector<long> removed;
};

// The graphic cells' holder with bars: a bar's request to be drawn again is noted by id.
class Bar_host : public Bar_keeper<Recording_host> {
public:
    bool has_scroll_bars() const override { return keeps_bars; }
    void GetScrollbarFrame(RECT& rect, long) override { rect = RECT{0, 0, 400, 300}; }
    void InvalidateScrollbar(long id) override { invalidated.push_back(id); }

    bool keeps_bars = true;
    std::vector<long> invalidated;
};

TEST_F(SheetGraphicsCells, AColumnsDrawingHasTheHoldersBarTurnedWithItAndTheFooterNone) {
    Bar_host bars;
    cells.set_host(&bars);
    Graphics_cell_want footer = footer_want();
    cells.refresh({column_want(1, 40), footer}, 2, 10000);
    ASSERT_NE(cells.find(40)->scroll_bar, nullptr);
    EXPECT_EQ(cells.find(40)->scroll_bar->get_id(), 40) << "the bar carries the container's id";
    EXPECT_EQ(cells.find(40)->scroll_bar->orientation(), Scrollbar::horizontal);
    EXPECT_EQ(cells.find(10)->scroll_bar, nullptr) << "a footer has no bar";
    EXPECT_EQ(bars.bars.size(), 1u);

    // The drawing scrolled: its bar, and only its, is drawn again.
    cells.find(40)->container->set_draw_origin(5, 0, 0);
    EXPECT_EQ(bars.invalidated, std::vector<long>{40});

    struct Case {
        int sheet;
        bool fixed;
        Scrollbar::Orientation bar;
    } cases[] = {{4, false, Scrollbar::vertical},
                 {5, false, Scrollbar::vertical},
                 {3, false, Scrollbar::horizontal},
                 {4, true, Scrollbar::horizontal}};
    for (const Case& c : cases) {
        cells.set_fixed_orientation(c.fixed);
        cells.refresh({column_want(1, 40)}, c.sheet, 10000);
        EXPECT_EQ(cells.find(40)->scroll_bar->orientation(), c.bar) << c.sheet << (c.fixed ? " fixed" : "");
    }
    EXPECT_EQ(bars.bars.size(), 1u) << "a drawing asked for again keeps its bar";

    // A drawing no longer asked for gives its bar back; a holder without bars gives none.
    cells.refresh({}, 2, 10000);
    EXPECT_EQ(bars.removed, std::vector<long>{40});
    EXPECT_TRUE(bars.bars.empty());
    bars.keeps_bars = false;
    cells.refresh({column_want(1, 41)}, 2, 10000);
    EXPECT_EQ(cells.find(41)->scroll_bar, nullptr);
    cells.set_host(&host);
}

TEST_F(SheetGraphicsCells, LimitsReplaceTheSidesTheyHoldAtTheDevicesResolution) {
    cells.refresh({column_want(1, 5)}, 2, 10000);
    sheet_test::Memory_sheet sheet;
    std::vector<Sheet_view_column> columns(3);
    for (Sheet_view_column& c : columns)
        c.width = 1000; // 100 px
    const Sheet_geometry g(sheet_test::layout_for(sheet, 400, 200), columns, {}, sheet_test::ratio,
                           sheet_test::ratio);
    Sheet_rect plain, full, extended;
    cells.get_graphics_cell_rects(plain, full, extended, *cells.find(5), g);
    ASSERT_LT(plain.left, plain.right);
    ASSERT_LT(plain.top, plain.bottom);
    sheet_test::Offscreen printer(8, 8);
    ASSERT_TRUE(win32::detail::set_dc_device(printer.dc, DT_RASPRINTER, 192, 288));
    struct Case {
        const char* what;
        unsigned mask;
        RECT limits;
        bool printed;
        Sheet_rect expected;
    } cases[] = {
        {"none", 0, {20, 30, 120, 60}, false, plain},
        {"left and right", 1, {20, 30, 120, 60}, false, {20, plain.top, 120, plain.bottom}},
        {"top and bottom", 2, {20, 30, 120, 60}, false, {plain.left, 30, plain.right, 60}},
        {"both, printed at 192 x 288 dpi", 3, {20, 30, 120, 60}, true, {40, 90, 240, 180}},
        {"the same limits on the screen", 3, {20, 30, 120, 60}, false, {20, 30, 120, 60}},
        {"reversed sides are put in order", 1, {120, 0, 20, 0}, false, {20, plain.top, 120, plain.bottom}},
    };
    for (const Case& c : cases) {
        cells.set_limits(c.mask, c.limits);
        Sheet_rect draw;
        cells.get_graphics_cell_rects(draw, full, extended, *cells.find(5), g, printer.dc, c.printed);
        EXPECT_EQ(draw.left, c.expected.left) << c.what;
        EXPECT_EQ(draw.top, c.expected.top) << c.what;
        EXPECT_EQ(draw.right, c.expected.right) << c.what;
        EXPECT_EQ(draw.bottom, c.expected.bottom) << c.what;
    }
}

// ---- the table paints a column's drawing

class Drawing_presenter : public Sheet_table_presenter {
public:
    State state() const override { return st; }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t header, std::int32_t footer) override {
        room = {header, footer};
    }
    bool execute_navigation_command(std::uint32_t) override { return true; }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return editable; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t, std::int32_t, bool, std::uint32_t) override {}
    bool set_cell_value(std::int32_t, std::int32_t, const variant&) override { return false; }
    void set_column_width(std::int32_t, std::int32_t) override {}
    std::int32_t scroll_rows(int action, std::int32_t value) override {
        row_scrolls.emplace_back(action, value);
        return 0;
    }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }
    std::vector<Graphics_cell_want> graphics_cells() override { return wants; }
    State st{-1, 0, 0, 0};
    std::vector<Graphics_cell_want> wants;
    std::pair<std::int32_t, std::int32_t> room{-1, -1};    // the header and footer of the last room given
    std::vector<std::pair<int, std::int32_t>> row_scrolls; // action, value (sheet units)
    bool editable = false;
};

TEST_F(SheetGraphicsCells, TheTablePaintsTheColumnsDrawingScrollingWithTheRows) {
    sheet_test::Memory_sheet sheet;
    fill_sheet(sheet, 8);
    Drawing_presenter presenter;
    presenter.wants = {column_want(1, 7)};
    Spreadsheet_table table;
    table.set_view_origin(RECT{0, 0, 400, 200});
    table.on_view_resized(0, 0, 0);
    table.attach(&sheet, &presenter);
    ASSERT_EQ(table.graphics_cells().count(), 1);

    const Sheet_rect name = table.cell_rect(0, 0);
    const Sheet_rect first = table.cell_rect(1, 0);
    ASSERT_GT(first.right, first.left);
    sheet_test::Offscreen shot(400, 200);
    table.paint(shot.dc, table.client(), RECT{0, 0, 400, 200});
    EXPECT_EQ(shot.pixel(first.left + 3, first.top + 3), RGB(0, 0, 200)) << "the block where the rows start";
    EXPECT_EQ(shot.pixel(first.left + 30, first.top + 30), RGB(255, 255, 255)) << "the drawing's background";
    EXPECT_NE(shot.pixel(name.left + 3, name.top + 3), RGB(0, 0, 200)) << "other columns keep their cells";

    // The rows scroll up by 40 pixels: the block leaves the top of the rows.
    presenter.st.row_scroll = table.to_sheet(40);
    sheet_test::Offscreen scrolled(400, 200);
    table.paint(scrolled.dc, table.client(), RECT{0, 0, 400, 200});
    EXPECT_NE(scrolled.pixel(first.left + 3, first.top + 3), RGB(0, 0, 200));

    table.set_zoom(20000);
    EXPECT_FLOAT_EQ(table.graphics_cells().at(0).container->get_zoom(), 2.0f);
    table.detach();
    EXPECT_EQ(table.graphics_cells().count(), 0);
}

// The table hosts its drawings: the room they keep above and below the rows (pixels at the zoom)
// goes to its contract in sheet units, a footer drawing's height as it is; the header and footer bands
// the rows leave are what the contract then holds.
TEST_F(SheetGraphicsCells, TheDrawingsRoomGoesToTheContractAndTheSheetsBandsFollow) {
    sheet_test::Memory_sheet sheet;
    fill_sheet(sheet, 4);
    Graphics_cell_want footer = footer_want();
    Drawing_presenter presenter;
    ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_margins(Spreadsheet_table::default_header_depth, 0, 0, 0);
    Spreadsheet_table table;
    table.set_view_origin(RECT{0, 0, 400, 200});
    table.on_view_resized(0, 0, 0);
    table.set_contract(contract.get());
    table.attach(&sheet, &presenter);
    // The block's drawing keeps 6 pixels above the rows and 3 below: 158 and 79 sheet units.
    struct Case {
        const char* what;
        std::vector<Graphics_cell_want> wants;
        std::int32_t zoom;
        std::int32_t header, footer;
        bool footer_drawing;
    } cases[] = {
        {"no drawing: the view's own header", {}, 10000, 500, 0, false},
        {"a column's drawing", {column_want(1, 7)}, 10000, 158, 79, false},
        {"twice the zoom, twice the pixels: the same room", {column_want(1, 7)}, 20000, 158, 79, false},
        {"a footer's drawing takes the footer", {column_want(1, 7), footer}, 10000, 158, 800, true},
    };
    for (const Case& c : cases) {
        presenter.wants = c.wants;
        table.set_zoom(c.zoom);
        table.refresh_graphics_cells();
        EXPECT_EQ(contract->get_margins()[0], c.header) << c.what;
        EXPECT_EQ(contract->get_margins()[1], c.footer) << c.what;
        EXPECT_EQ(contract->has_footer_graphics(), c.footer_drawing) << c.what;
        EXPECT_EQ(table.layout()[Spreadsheet_layout::header_size], c.header) << c.what;
        EXPECT_EQ(table.layout()[Spreadsheet_layout::footer_size], c.footer) << c.what;
        EXPECT_EQ(presenter.room, (std::pair<std::int32_t, std::int32_t>{c.header, c.footer})) << c.what;
    }
    // The footer's drawing has the band below the rows, the rows end above it.
    sheet_test::Offscreen shot(400, 200);
    table.paint(shot.dc, table.client(), RECT{0, 0, 400, 200});
    const RECT& band = table.graphics_cells().find(10)->container->get_rect();
    EXPECT_NEAR(band.bottom, 200, 1);
    EXPECT_NEAR(band.bottom - band.top, table.to_pixels(800), 1);
    std::int32_t start = 0, end = 0;
    table.geometry().get_band_span(start, end, Sheet_geometry::band_rows);
    EXPECT_EQ(end, table.to_sheet(200) - 800) << "the rows end where the footer starts";

    // Without a contract the table keeps the room itself, from the default header on.
    table.set_contract(nullptr);
    EXPECT_EQ(presenter.room, (std::pair<std::int32_t, std::int32_t>{500, 0}));
    table.refresh_graphics_cells();
    EXPECT_EQ(table.header_depth(), 158);
    EXPECT_EQ(table.footer_depth(), 800);
    table.detach();
}

// A column's new drawing tells the presentation's layout that the sheet has one (bit 0 of the
// contract's layout option, kept with its other bits); one set up again does not. A drawing made for an
// embedded presentation is set up so, and draws where any other does.
TEST_F(SheetGraphicsCells, ANewColumnDrawingMarksTheLayoutOptionAndIsSetUpAsItsSheetIsEmbedded) {
    sheet_test::Memory_sheet sheet;
    fill_sheet(sheet, 4);
    RECT drawn[2]{};
    for (const std::uint8_t embedded : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(embedded ? "embedded" : "on its own");
        Drawing_presenter presenter;
        ipointer<Presentation_contract> contract(new Presentation_contract());
        contract->set_embedded_byte(embedded);
        contract->set_layout_option(0x10);
        Spreadsheet_table table;
        table.set_view_origin(RECT{0, 0, 400, 200});
        table.on_view_resized(0, 0, 0);
        table.set_contract(contract.get());
        table.attach(&sheet, &presenter);
        EXPECT_EQ(contract->get_layout_option(), 0x10) << "no drawing";
        presenter.wants = {column_want(1, 7), footer_want()};
        table.refresh_graphics_cells();
        EXPECT_EQ(contract->get_layout_option(), 0x11);
        contract->set_layout_option(0x10);
        table.refresh_graphics_cells();
        EXPECT_EQ(contract->get_layout_option(), 0x10) << "a drawing set up again is not new";
        EXPECT_EQ(table.graphics_cells().find(7)->container->keeps_own_origin(), embedded != 0);
        EXPECT_EQ(table.graphics_cells().find(10)->container->keeps_own_origin(), embedded != 0);
        sheet_test::Offscreen shot(400, 200);
        table.paint(shot.dc, table.client(), RECT{0, 0, 400, 200});
        drawn[embedded] = table.graphics_cells().find(7)->container->get_rect();
        table.detach();
    }
    EXPECT_TRUE(EqualRect(&drawn[0], &drawn[1]));
}

// Every rebuild hands the table's list of drawings to the contract, which passes it to its knob.
class Drawings_knob : public Spreadsheet_manipulator_knob {
public:
    void set_graphics_cells(Sheet_graphics_cells* cells) noexcept override { handed.push_back(cells); }
    std::vector<Sheet_graphics_cells*> handed;
};

TEST_F(SheetGraphicsCells, EachRebuildHandsTheDrawingsToTheContractsKnob) {
    sheet_test::Memory_sheet sheet;
    fill_sheet(sheet, 2);
    Drawing_presenter presenter;
    presenter.wants = {column_want(1, 7)};
    ipointer<Presentation_contract> contract(new Presentation_contract());
    auto* knob = new Drawings_knob;
    contract->set_knob(knob);
    Spreadsheet_table table;
    table.set_view_origin(RECT{0, 0, 400, 200});
    table.on_view_resized(0, 0, 0);
    table.set_contract(contract.get());
    table.attach(&sheet, &presenter);
    table.refresh_graphics_cells();
    ASSERT_FALSE(knob->handed.empty());
    EXPECT_EQ(knob->handed.back(), &table.graphics_cells());
    table.detach();
    table.set_contract(nullptr);
}

// ---- a sheet with a drawing between a text and a colour column, painted once

class SheetWithDrawing : public SheetGraphicsCells {
protected:
    void SetUp() override {
        SheetGraphicsCells::SetUp();
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Chart", 5000, cell_graphics);
        sheet.add_column("Colour", 2000, cell_color);
        for (int r = 0; r < 6; ++r)
            sheet.add_row();
        presenter.wants = {column_want(1, 7)};
        table.set_view_origin(RECT{0, 0, 400, 200});
        table.on_view_resized(0, 0, 0);
        table.graphics_cells().set_host(&host);
        table.attach(&sheet, &presenter);
        ASSERT_EQ(table.graphics_cells().count(), 1);
        paint();
    }
    void TearDown() override { table.detach(); }
    void paint() {
        shot = std::make_unique<sheet_test::Offscreen>(400, 200);
        table.paint(shot->dc, table.client(), RECT{0, 0, 400, 200});
    }
    POINT centre(std::int32_t column, std::int32_t row) const {
        const Sheet_rect r = table.cell_rect(column, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    sheet_test::Memory_sheet sheet;
    Drawing_presenter presenter;
    Spreadsheet_table table;
    std::unique_ptr<sheet_test::Offscreen> shot;
};

TEST_F(SheetWithDrawing, ADrawingHasItsOwnHitCodeApartFromTheColourPopup) {
    presenter.st.active_row = 1;
    presenter.st.active_column = 2;
    presenter.editable = true;
    const Sheet_rect chart = table.cell_rect(1, 2);
    struct Case {
        const char* what;
        POINT at;
        std::uint32_t code;
        std::int32_t column;
    } cases[] = {
        {"a plain cell", centre(0, 1), sheet_hit_cell, 0},
        {"a row of the drawing", centre(1, 2), sheet_hit_graphics, 1},
        {"the drawing over its header", POINT{(chart.left + chart.right) / 2, 5}, sheet_hit_graphics, 1},
        {"the drawing's column edge still sizes", POINT{chart.right, 5}, sheet_hit_column_edge, 1},
        {"the current colour cell opens its popup", centre(2, 1), sheet_hit_color, 2},
    };
    for (const Case& c : cases) {
        const Sheet_hit hit = table.hit_test(c.at);
        EXPECT_EQ(hit.code, c.code) << c.what;
        EXPECT_EQ(hit.column, c.column) << c.what;
        // The drop and paste targets read a drawing as 0x10000, the code of its container.
        std::int32_t column = -2, row = -2;
        Sheet_rect rect{};
        std::uint32_t flags = 0;
        EXPECT_EQ(table.hit_test_point(c.at, column, row, rect, flags),
                  c.code == sheet_hit_graphics ? 0x10000u : c.code)
            << c.what;
        EXPECT_EQ(column, hit.column) << c.what;
        EXPECT_EQ(row, hit.row) << c.what;
        EXPECT_EQ(flags, hit.row < 0 ? sheet_hit_flag_no_row : 0u) << c.what;
    }
    EXPECT_EQ(table.hit_test(centre(1, 2)).row, 2) << "the row beneath the drawing";
    EXPECT_TRUE(is_body_cell_hit(sheet_hit_graphics)) << "rows may be dropped on a drawing";
}

TEST_F(SheetWithDrawing, ShiftWheelScrollsTheSheetAcrossButNothingOverTheDrawing) {
    // The drawing shows its whole span in its column: the wheel over it moves nothing.
    table.set_view_origin(RECT{0, 0, 200, 200});
    table.on_view_resized(0, 0, 0);
    paint();
    EXPECT_FALSE(table.on_shift_wheel(POINT{centre(1, 2).x - 40, centre(1, 2).y}, -120));
    EXPECT_EQ(table.column_scroll(), 0);

    // Elsewhere the sheet itself scrolls across, a narrow sheet far enough to move.
    EXPECT_TRUE(table.on_shift_wheel(centre(0, 1), -120));
    EXPECT_GT(table.column_scroll(), 0);
    EXPECT_TRUE(table.on_shift_wheel(POINT{10, 50}, 120));
    EXPECT_EQ(table.column_scroll(), 0);
}

TEST_F(SheetWithDrawing, GridLinesAreDrawnAgainOverTheDrawing) {
    const COLORREF red = RGB(255, 0, 0);
    table.settings().grid_colour = red;
    paint();
    const int y = table.cell_rect(1, 3).top + 2;
    // The drawing starts on the line between Name and Chart and would paint it white.
    const LONG edge = table.graphics_cells().at(0).container->get_rect().left;
    EXPECT_EQ(shot->pixel(edge, y), red);
    EXPECT_EQ(shot->pixel(edge + 20, y), RGB(255, 255, 255));

    table.settings().grid_lines = false;
    paint();
    EXPECT_EQ(shot->pixel(edge, y), RGB(255, 255, 255));
}

TEST_F(SheetWithDrawing, EdgesOfColumnsScrolledUnderTheFrozenOnesAreNotDrawnOverThem) {
    const COLORREF red = RGB(255, 0, 0);
    table.settings().grid_colour = red;
    presenter.st.frozen_columns = 1;
    table.set_view_origin(RECT{0, 0, 150, 200});
    table.on_view_resized(0, 0, 0);
    table.scroll_bar(Spreadsheet_table::horizontal_bar, 1, 10000);
    ASSERT_GT(table.column_scroll(), table.to_sheet(190)) << "the chart's end lies under the names";
    shot = std::make_unique<sheet_test::Offscreen>(150, 200);
    table.paint(shot->dc, table.client(), RECT{0, 0, 150, 200});
    const Sheet_rect name = table.cell_rect(0, 3);
    const int y = name.top + 2;
    EXPECT_EQ(shot->pixel(name.right + 1, y), red) << "the frozen column's own edge";
    for (int x = name.left + 1; x < name.right - 1; ++x)
        ASSERT_NE(shot->pixel(x, y), red) << "a line at " << x << " inside the frozen column";
}

// A drawing of the right margin stands where that margin starts, over its column's width, and over the
// bands its record asks for along the rows; a hidden margin column before it takes no room.
TEST_F(SheetWithDrawing, ARightMarginDrawingStandsInTheMarginOverItsBands) {
    presenter.st.first_trailing_column = 1;
    Graphics_cell_want right = column_want(1, 7);
    right.right_margin = true;
    presenter.wants = {right};
    table.refresh_graphics_cells();
    paint();
    const Sheet_rect chart = table.cell_rect(1, 0);
    ASSERT_EQ(table.geometry().column_zone(1), Sheet_geometry::zone_margin);
    EXPECT_NEAR(chart.left, 400 - table.to_pixels(5000 + 2000), 1) << "the margin ends at the sheet's end";
    // A cell is its frame's inside: the drawing covers the frame, a pixel further each way. The
    // sheet's end may stand a pixel short of the window's after the conversions to sheet units.
    const RECT& drawn = table.graphics_cells().at(0).container->get_rect();
    EXPECT_EQ(drawn.left, chart.left - 1);
    EXPECT_EQ(drawn.right, chart.right + 1);
    EXPECT_EQ(drawn.top, 0) << "its header band and rows";
    EXPECT_NEAR(drawn.bottom, 200, 1);

    const Sheet_geometry g = table.geometry();
    const std::int32_t header = table.to_pixels(table.header_depth());
    struct Case {
        const char* what;
        std::uint32_t bands;
        LONG top, bottom;
    } cases[] = {
        {"no bands: the whole row axis", 0, 0, drawn.bottom},
        {"the header band", Sheet_geometry::band_header, 0, header},
        {"the rows", Sheet_geometry::band_rows, header, drawn.bottom},
        {"header band and rows", Sheet_geometry::band_header | Sheet_geometry::band_rows, 0, drawn.bottom},
        {"the summary band, empty here", Sheet_geometry::band_summary, drawn.bottom, drawn.bottom},
    };
    for (const Case& c : cases) {
        Sheet_rect r;
        Spreadsheet_table::get_right_margin_graphics_rect(g, r, 1, c.bands);
        EXPECT_EQ(r.left, drawn.left) << c.what;
        EXPECT_EQ(r.right, drawn.right) << c.what;
        EXPECT_NEAR(r.top, c.top, 1) << c.what;
        EXPECT_EQ(r.bottom, c.bottom) << c.what;
    }
    // The colour column after it: the chart's width further on.
    Sheet_rect colour;
    Spreadsheet_table::get_right_margin_graphics_rect(g, colour, 2, 0);
    EXPECT_EQ(colour.left, table.cell_rect(2, 0).left - 1);
    EXPECT_NEAR(colour.right, 400, 1);
    // Hidden, the chart takes no room: the margin is the colour column alone.
    sheet.column(1)->set_visibility(false);
    Sheet_rect alone;
    Spreadsheet_table::get_right_margin_graphics_rect(table.geometry(), alone, 2, 0);
    EXPECT_NEAR(alone.left, 400 - table.to_pixels(2000), 1);
    sheet.column(1)->set_visibility(true);
}

// A drawing of the left margin stays at its place while the columns scroll; a drawing of a scrolled
// column shows only within the scrolled columns, never over the frozen ones.
TEST_F(SheetWithDrawing, AMarginDrawingStaysAndAScrolledOneKeepsOffTheFrozenColumns) {
    presenter.st.frozen_columns = 2;
    Graphics_cell_want left = column_want(1, 7);
    left.left_margin = true;
    presenter.wants = {left};
    table.set_view_origin(RECT{0, 0, 330, 200});
    table.on_view_resized(0, 0, 0);
    table.refresh_graphics_cells();
    paint();
    const Sheet_rect chart = table.cell_rect(1, 0);
    const RECT before = table.graphics_cells().at(0).container->get_rect();
    EXPECT_EQ(before.left, chart.left - 1);
    EXPECT_EQ(before.right, chart.right + 1);
    table.scroll_bar(Spreadsheet_table::horizontal_bar, 0, 30);
    ASSERT_GT(table.column_scroll(), 0);
    shot = std::make_unique<sheet_test::Offscreen>(330, 200);
    table.paint(shot->dc, table.client(), RECT{0, 0, 330, 200});
    EXPECT_EQ(table.graphics_cells().at(0).container->get_rect().left, before.left) << "the margin stays";
    EXPECT_EQ(shot->pixel(chart.left + 3, chart.top + 3), RGB(0, 0, 200)) << "its block where it was";

    // The chart scrolled 20 pixels under the frozen names: its block there is not drawn over them.
    table.scroll_bar(Spreadsheet_table::horizontal_bar, 0, -100);
    presenter.st.frozen_columns = 1;
    presenter.wants = {column_want(1, 7)};
    table.set_view_origin(RECT{0, 0, 150, 200});
    table.on_view_resized(0, 0, 0);
    table.refresh_graphics_cells();
    table.scroll_bar(Spreadsheet_table::horizontal_bar, 0, 20);
    ASSERT_EQ(table.column_scroll(), table.to_sheet(20));
    shot = std::make_unique<sheet_test::Offscreen>(150, 200);
    table.paint(shot->dc, table.client(), RECT{0, 0, 150, 200});
    const Sheet_rect name = table.cell_rect(0, 0);
    const LONG chart_left = table.graphics_cells().at(0).container->get_rect().left;
    ASSERT_LT(chart_left + 10, name.right) << "the block's place lies under the names";
    EXPECT_NE(shot->pixel(chart_left + 3, name.top + 3), RGB(0, 0, 200)) << "the names stay on top";
}

// ---- link targets among the drawings

// A drawing's manager that notes the mouse messages it gets: "<drawing>:<message>@x,y".
std::vector<std::string> mouse_notes;
class Mouse_manager : public figura_test::Block_manager {
public:
    explicit Mouse_manager(CGraphicsManager* graphics) : Block_manager(graphics, RECT{0, 0, 0, 0}) {}
    long OnAreaMouse(CGraphItemArea& area, UINT message, UINT, POINT at) override {
        const char* what = message == WM_LBUTTONDOWN ? "down" : message == WM_LBUTTONUP ? "up" : "move";
        mouse_notes.push_back(std::to_string(area.GetGraphItem().get_id()) + ":" + what + "@" +
                              std::to_string(at.x) + "," + std::to_string(at.y));
        return 1;
    }
};
CShapeManager* make_mouse_manager(CGraphicsManager* graphics) {
    return new Mouse_manager(graphics);
}

// A drag begun in one drawing keeps going to it: moves with the button held and the release reach it
// wherever the mouse is (over another drawing or none), so a tool let go outside ends there. Without
// the button, and after the release, the mouse goes to the drawing under it.
TEST_F(SheetGraphicsCells, ADragBegunInADrawingGetsItsMovesAndReleaseWhereverTheMouseIs) {
    ASSERT_TRUE(RegisterDOManagerCreator(make_mouse_manager, "SheetMouseManager"));
    Graphics_cell_want a = column_want(0, 1), b = column_want(1, 2);
    a.name = b.name = "SheetMouseManager";
    cells.refresh({a, b}, 2, 10000);
    cells.find(1)->container->set_rect(RECT{0, 0, 100, 100}, RECT{0, 0, 0, 0});
    cells.find(2)->container->set_rect(RECT{200, 0, 300, 100}, RECT{0, 0, 0, 0});
    mouse_notes.clear();
    EXPECT_TRUE(cells.left_button_down(POINT{10, 10}, MK_LBUTTON, nullptr));
    EXPECT_TRUE(cells.mouse_move(POINT{150, 10}, MK_LBUTTON)); // between the drawings
    EXPECT_TRUE(cells.mouse_move(POINT{250, 10}, MK_LBUTTON)); // over the other one
    EXPECT_TRUE(cells.button_up(POINT{150, 20}, 0));
    EXPECT_FALSE(cells.button_up(POINT{150, 20}, 0)) << "a second release has no drawing";
    EXPECT_FALSE(cells.mouse_move(POINT{150, 10}, 0));
    EXPECT_TRUE(cells.mouse_move(POINT{250, 10}, 0));
    EXPECT_EQ(mouse_notes, (std::vector<std::string>{"1:down@10,10", "1:move@150,10", "1:move@250,10",
                                                     "1:up@150,20", "2:move@250,10"}));
    // A move without the button ends what the press began: the release then goes by where it is.
    mouse_notes.clear();
    cells.left_button_down(POINT{10, 10}, MK_LBUTTON, nullptr);
    cells.mouse_move(POINT{20, 10}, 0);
    EXPECT_FALSE(cells.button_up(POINT{150, 20}, 0));
    EXPECT_EQ(mouse_notes, (std::vector<std::string>{"1:down@10,10", "1:move@20,10"}));
}

class Recording_link_tool : public Link_target_tool {
public:
    long find_target(int x, int y, CGraphItemArea& area, long extra) override {
        const long id = area.GetGraphItem().get_id();
        asked.push_back(std::to_string(id) + "@" + std::to_string(x) + "," + std::to_string(y) + "/" +
                        std::to_string(extra));
        return id == target && x == 10 && y == 10 ? 42 : 0;
    }
    long target = 0;
    std::vector<std::string> asked;
};

TEST_F(SheetGraphicsCells, ALinkToolFindsTheFirstDrawingThatAnswersInItsOwnUnits) {
    cells.refresh({column_want(0, 9), column_want(1, 5)}, 2, 10000);
    Graphics_container& second = *cells.find(9)->container;
    second.set_draw_origin(100, 50, 0);
    second.set_zoom(2.0f);
    cells.find(5)->container->set_draw_origin(0, 0, 0);

    Recording_link_tool tool;
    tool.target = 9;
    CGraphItemArea* area = nullptr;
    EXPECT_EQ(cells.find_link_target(POINT{120, 70}, tool, 3, area), 42);
    EXPECT_EQ(area, &second.get_area());
    EXPECT_EQ(tool.asked, (std::vector<std::string>{"5@120,70/3", "9@10,10/3"})) << "in id order";

    tool.target = 0;
    tool.asked.clear();
    EXPECT_EQ(cells.find_link_target(POINT{120, 70}, tool, 3, area), 0);
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(tool.asked.size(), 2u);
}

// ---- the drawings' own scroll bars

// The sheet's frame as its table sees it: it keeps the drawings' bars and takes the repaints that their
// scrolls ask for, each update with its repainted rectangles and its other codes.
class Drawing_bar_frame : public Bar_keeper<Sheet_scroll_bar_holder>, public User_assistance_interface {
public:
    void scroll_by(long id, long value) override { glides.emplace_back(id, value); }
    User_assistance_interface* drawing_update_target() override { return this; }
    void GetScrollbarFrame(RECT& rect, long) override { rect = RECT{0, 0, 600, 200}; }
    void InvalidateScrollbar(long) override {}
    using User_assistance_interface::update_content;
    long update_content(long code, Update_content_commands* commands) override {
        Update u{code, {}, {}};
        while (std::unique_ptr<Update_content_command> c = commands->take_first()) {
            if (const auto* repaint = dynamic_cast<const Sheet_repaint_command*>(c.get()))
                u.repaints.push_back(
                    RECT{repaint->rect.left, repaint->rect.top, repaint->rect.right, repaint->rect.bottom});
            else
                u.codes.push_back(c->code());
        }
        updates.push_back(std::move(u));
        return 1;
    }
    struct Update {
        long code;
        std::vector<RECT> repaints;
        std::vector<std::uint32_t> codes;
    };
    std::vector<Update> updates;
    std::vector<std::pair<long, long>> glides; // bar id, pixels
};

// A sheet with two drawings side by side, each with its bar: the first drawing is four times as long
// as its column shows, the second twice.
class SheetWithDrawingBars : public SheetGraphicsCells {
protected:
    void SetUp() override {
        SheetGraphicsCells::SetUp();
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Chart", 5000, cell_graphics);
        sheet.add_column("Plan", 5000, cell_graphics);
        for (int r = 0; r < 6; ++r)
            sheet.add_row();
        presenter.wants = {column_want(1, 7), column_want(2, 8)};
        table.set_view_origin(RECT{0, 0, 600, 200});
        table.on_view_resized(0, 0, 0);
        table.set_scroll_bar_holder(&frame);
        table.attach(&sheet, &presenter);
        ASSERT_EQ(frame.bars.size(), 2u);
        paint();
        for (const auto& [id, times] : {std::pair{7L, 4}, std::pair{8L, 2}}) {
            CGraphItemArea& area = container(id).get_area();
            const RECT shown = area.Medium2AreaLP(area.GetPhysicalRect());
            ASSERT_GT(shown.right - shown.left, 100);
            area.SetLogDrawingRect(
                RECT{shown.left, shown.top, shown.left + times * (shown.right - shown.left), shown.bottom});
        }
    }
    void TearDown() override { table.detach(); }
    void paint() {
        shot = std::make_unique<sheet_test::Offscreen>(600, 200);
        table.paint(shot->dc, table.client(), RECT{0, 0, 600, 200});
    }
    Graphics_container& container(long id) { return *table.graphics_cells().find(id)->container; }
    // How far into its drawing the container's start shows, in logical units.
    LONG shown_from(long id) {
        CGraphItemArea& area = container(id).get_area();
        return area.Medium2AreaLP(area.GetPhysicalRect()).left - area.GetLogDrawingRect().left;
    }
    LONG width(long id) {
        const RECT r = container(id).get_rect();
        return r.right - r.left;
    }
    sheet_test::Memory_sheet sheet;
    Drawing_presenter presenter;
    Drawing_bar_frame frame;
    Spreadsheet_table table;
    std::unique_ptr<sheet_test::Offscreen> shot;
};

// A drawing's bar moves every drawing of the sheet along its axis, each as far as its own drawing goes;
// its position and page are the shown part's place and share of the drawing. Each scroll hands the frame
// one update, before it returns: for each drawing its shown part repainted, then the table.
TEST_F(SheetWithDrawingBars, ADrawingsBarScrollsEveryDrawingWithinItsOwnDrawing) {
    const LONG w7 = width(7), w8 = width(8);
    EXPECT_EQ(table.get_scroll_page(7), 2500);
    EXPECT_EQ(table.get_scroll_page(8), 5000);
    EXPECT_EQ(table.get_scroll_position(7), 0);
    struct Case {
        const char* what;
        int action;
        std::int32_t value;
        LONG from7, from8; // where each container's start lands in its drawing
    } const cases[] = {
        {"halfway", 1, 5000, 2 * w7, w8},
        {"to the end: as far as each drawing goes", 1, 10000, 3 * w7, w8},
        {"30 pixels back", 0, -30, 3 * w7 - 30, w8 - 30},
        {"far back stops at the start", 0, -100000, 0, 0},
        {"far on stops at the end", 0, 100000, 3 * w7, w8},
    };
    for (const Case& c : cases) {
        frame.updates.clear();
        table.scroll_bar(7, c.action, c.value);
        EXPECT_EQ(shown_from(7), c.from7) << c.what;
        EXPECT_EQ(shown_from(8), c.from8) << c.what;
        EXPECT_EQ(table.get_scroll_position(7), static_cast<std::int32_t>(c.from7 * 10000 / (4 * w7)))
            << c.what;
        EXPECT_EQ(table.get_scroll_position(8), static_cast<std::int32_t>(c.from8 * 10000 / (2 * w8)))
            << c.what;
        ASSERT_EQ(frame.updates.size(), 1u) << c.what;
        const Drawing_bar_frame::Update& u = frame.updates.front();
        EXPECT_EQ(u.code, 0) << c.what;
        ASSERT_EQ(u.repaints.size(), 2u) << c.what;
        EXPECT_TRUE(::EqualRect(&u.repaints[0], &container(7).get_rect())) << c.what;
        EXPECT_TRUE(::EqualRect(&u.repaints[1], &container(8).get_rect())) << c.what;
        EXPECT_EQ(u.codes, (std::vector<std::uint32_t>(2, Sheet_refresh_planner::code_refresh))) << c.what;
    }

    // The next paint keeps the scrolled part and shows it: the block at the drawing's start is gone.
    table.scroll_bar(7, 1, 5000);
    paint();
    EXPECT_EQ(shown_from(7), 2 * w7);
    const RECT& first = container(7).get_rect();
    EXPECT_NE(shot->pixel(first.left + 3, table.cell_rect(1, 0).top + 3), RGB(0, 0, 200));

    // A bar the sheet does not know moves nothing and answers 0.
    frame.updates.clear();
    EXPECT_EQ(table.get_scroll_position(99), 0);
    EXPECT_EQ(table.get_scroll_page(99), 0);
    EXPECT_EQ(table.scroll_horizontal_bar(99, 1, 10000), 0);
    EXPECT_EQ(shown_from(7), 2 * w7);
    EXPECT_TRUE(frame.updates.empty());
}

// A drawing whose column runs on past the sheet's view (the sheet's own bar has nothing to scroll while
// a drawing has its bar) comes to its end in the part the view shows, by the bar's thumb as by its
// arrows; where the bar's position and page meet the end, the drawing's end is in sight.
TEST_F(SheetWithDrawingBars, ADrawingCutByTheViewScrollsToItsEndInThePartShown) {
    const RECT plan = container(8).get_rect();
    table.set_view_origin(RECT{0, 0, plan.left + width(8) / 2, 200});
    table.on_view_resized(0, 0, 0);
    paint();
    ASSERT_EQ(table.get_scroll_page(Spreadsheet_table::horizontal_bar), 10000);
    CGraphItemArea& area = container(8).get_area();
    ASSERT_LT(area.GetPhysicalVisibleRect().right, container(8).get_rect().right) << "the view cuts the plan";
    const LONG w7 = width(7);
    struct Case {
        const char* what;
        int action;
        std::int32_t value;
    } const cases[] = {{"the thumb to the end", 1, 10000}, {"the arrows far on", 0, 100000}};
    for (const Case& c : cases) {
        table.scroll_bar(7, 1, 0);
        table.scroll_bar(7, c.action, c.value);
        EXPECT_EQ(area.GetVisibleLogRect().right, area.GetLogDrawingRect().right) << c.what;
        EXPECT_GE(table.get_scroll_position(8) + table.get_scroll_page(8), 9999) << c.what;
        EXPECT_EQ(shown_from(7), 3 * w7) << c.what << ": a drawing shown whole ends where it did";
    }
}

// A column's drawing with its own bar, not pinned to a margin, scrolls in its place: the sheet's own
// horizontal bar then has nothing to scroll. A drawing in a margin leaves the bar the columns.
// After a task's row is dragged away the sheet goes back to the start of its first row: the frame
// glides its row bar back by what the first row is scrolled out of view; a table that no frame holds
// scrolls its rows back at once. A sheet standing at its first row's start asks for nothing.
TEST_F(SheetWithDrawingBars, BackToTheFirstRowTheFrameGlidesTheRowBarBack) {
    presenter.st.row_scroll = table.to_sheet(40);
    table.scroll_to_first_row();
    EXPECT_EQ(frame.glides, (std::vector<std::pair<long, long>>{{Spreadsheet_table::vertical_bar, 40}}));
    EXPECT_TRUE(presenter.row_scrolls.empty()) << "the frame's glide moves the rows, not the table";

    table.set_scroll_bar_holder(nullptr);
    table.scroll_to_first_row();
    EXPECT_EQ(presenter.row_scrolls,
              (std::vector<std::pair<int, std::int32_t>>{{scroll_mode::relative, -table.to_sheet(40)}}));

    presenter.st.row_scroll = 0;
    table.set_scroll_bar_holder(&frame);
    table.scroll_to_first_row();
    EXPECT_EQ(frame.glides.size(), 1u);
    EXPECT_EQ(presenter.row_scrolls.size(), 1u);
}

// The stretch each bar of the frame may take: a drawing's own bar runs beside its drawing whatever
// stands before it; the sheet's bars keep off the drawings of the margin columns (left ones from the
// start, right ones from the end, along their drawing's bar only); other ids leave the rectangle alone.
TEST_F(SheetWithDrawingBars, EachBarGetsTheStretchBesideItsDrawingOrBesideTheSheet) {
    const RECT c7 = container(7).get_rect(), c8 = container(8).get_rect();
    ASSERT_LT(c7.right, c8.right);
    constexpr long rows = Spreadsheet_table::vertical_bar, columns = Spreadsheet_table::horizontal_bar;
    struct Case {
        const char* what;
        bool left, right;
        long id;
        RECT expected;
    } const cases[] = {
        {"a drawing's bar", false, false, 7, RECT{c7.left, 0, c7.right, 200}},
        {"the second drawing's bar, after a margin drawing", false, true, 8, RECT{c8.left, 0, c8.right, 200}},
        {"the column bar with no margin drawing", false, false, columns, RECT{0, 0, 600, 200}},
        {"the row bar with no margin drawing", false, false, rows, RECT{0, 0, 600, 200}},
        {"the column bar right of left-margin drawings", true, false, columns, RECT{c8.right, 0, 600, 200}},
        {"the column bar left of right-margin drawings", false, true, columns, RECT{0, 0, c7.left, 200}},
        {"the row bar beside drawings with column bars", true, false, rows, RECT{0, 0, 600, 200}},
        {"an id nobody has", true, false, 99, RECT{-5, -5, -5, -5}},
    };
    for (const Case& c : cases) {
        for (Graphics_cell_want& w : presenter.wants) {
            w.left_margin = c.left;
            w.right_margin = c.right;
        }
        table.refresh_graphics_cells();
        RECT area{-5, -5, -5, -5};
        table.get_scroll_bar_area(area, c.id);
        EXPECT_TRUE(::EqualRect(&area, &c.expected))
            << c.what << ": " << area.left << ',' << area.top << ',' << area.right << ',' << area.bottom;
    }
    // Detached, with no drawing, the sheet's bars take the whole sheet.
    table.detach();
    RECT area{};
    table.get_scroll_bar_area(area, columns);
    const RECT whole{0, 0, 600, 200};
    EXPECT_TRUE(::EqualRect(&area, &whole));
}

TEST_F(SheetWithDrawingBars, ADrawingWithItsOwnBarLeavesTheSheetsBarNothingUnlessInAMargin) {
    table.set_view_origin(RECT{0, 0, 250, 200});
    table.on_view_resized(0, 0, 0);
    ASSERT_GT(table.max_column_scroll(), 0);
    struct Case {
        const char* what;
        bool left, right;
        bool whole;
    } const cases[] = {
        {"in the scrolling columns", false, false, true},
        {"in the left margin", true, false, false},
        {"in the right margin", false, true, false},
    };
    for (const Case& c : cases) {
        for (Graphics_cell_want& w : presenter.wants) {
            w.left_margin = c.left;
            w.right_margin = c.right;
        }
        table.refresh_graphics_cells();
        const std::int32_t page = table.get_scroll_page(Spreadsheet_table::horizontal_bar);
        if (c.whole)
            EXPECT_EQ(page, 10000) << c.what;
        else
            EXPECT_LT(page, 10000) << c.what;
        EXPECT_EQ(table.get_scroll_page(Spreadsheet_table::vertical_bar), 10000) << c.what << ": the rows'";
    }
}

} // namespace
