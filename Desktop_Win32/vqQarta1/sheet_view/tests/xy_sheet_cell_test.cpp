// A spreadsheet inside a grid cell: what the documents make once it is installed, its sensors, the
// placeholder the screen shows instead of the sheet, and what scripts ask of the sheet and how they
// scroll it.
#include "sheet_view/Spreadsheet_xy_sheet_cell.h"

#include "sheet_fixture.h"

#include "document/CRureVevDoc.h"
#include "sheet_view/Ascii_editor_delayed_runner.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include "figura/Graphics_container.h"
#include "figura/IVQDragNdrop.h"
#include "mfc/afx_gdi.h"
#include "print/Page_renderer.h"
#include "print/Printer_info.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Rows of a fixed length that scroll as the table asks.
class Scrolling_presenter : public sheet_test::Read_only_presenter {
public:
    explicit Scrolling_presenter(sheet_test::Memory_sheet& s) : sheet(s) {}
    State state() const override { return st; }
    void on_view_size_changed(std::int32_t, std::int32_t rows, std::int32_t, std::int32_t) override {
        room = rows;
    }
    bool execute_navigation_command(std::uint32_t word) override {
        words.push_back(word);
        return true;
    }
    bool copy() override {
        ++copies;
        return true;
    }
    void set_column_width(std::int32_t column, std::int32_t width) override {
        sheet.columns[static_cast<std::size_t>(column)]->set_width(width);
    }
    std::int32_t last() const { return std::max(all_rows * row_length - room, 0); }
    // The first shown row moves by a length or to a proportion, never past the last page.
    std::int32_t scroll_rows(int mode, std::int32_t amount) override {
        const std::int32_t last = this->last();
        const std::int32_t to =
            mode == 0 ? offset + amount : static_cast<std::int32_t>(std::int64_t{last} * amount / 10000);
        offset = std::clamp(to, 0, last);
        st.row_scroll = offset % row_length;
        return 0;
    }
    std::int32_t row_bar_position() const override {
        return last() == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{offset} * 10000 / last());
    }
    std::int32_t row_bar_page() const override { return 10000; }

    sheet_test::Memory_sheet& sheet;
    State st{0, 0, 0, 0};
    std::vector<std::uint32_t> words;
    int copies = 0;
    std::int32_t room = 0, offset = 0;
    std::int32_t all_rows = 40;
    std::int32_t row_length = 450;
};

class Xy_sheet_cell : public ::testing::Test {
public:
    void SetUp() override {
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Plan", 2000, 7);
        for (int r = 0; r < 12; ++r) // more than the cell shows
            sheet.add_row();
        cell = std::make_unique<Spreadsheet_xy_sheet_cell>(&Spreadsheet_xy_sheet_cell::sensors_class(),
                                                           nullptr, RECT{10, 20, 310, 220}, 1, 2);
        cell->frame().table().attach(&sheet, &presenter);
        cell->OnGridMessage(1);
    }
    Qarta_vm_commander vm; // the sensors' expressions run on it
    sheet_test::Memory_sheet sheet;
    Scrolling_presenter presenter{sheet};
    std::unique_ptr<Spreadsheet_xy_sheet_cell> cell;
};

TEST_F(Xy_sheet_cell, TheInstalledCellIsWhatDocumentsMakeAndKeep) {
    const auto before = CRureVevDoc::GetSpreadsheetXYCellCreator();
    install_spreadsheet_xy_cells();
    CRureVevDoc doc;
    std::unique_ptr<CVQGridItem> made(doc.CreateSpreadsheetXYCell(nullptr));
    CRureVevDoc::SetSpreadsheetXYCellCreator(before);
    auto* xy = dynamic_cast<Spreadsheet_xy_sheet_cell*>(made.get());
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(doc.CreateSpreadsheetXYCell(made.get()), made.get());
    ASSERT_NE(xy->get_sensors_container(), nullptr);
    for (long id = 1; id <= Spreadsheet_xy_sheet_cell::sensor_count; ++id)
        EXPECT_GE(xy->SensorIdToIdx(id), 0) << "sensor " << id;
    EXPECT_LT(xy->SensorIdToIdx(21), 0);

    std::unique_ptr<Spreadsheet_xy_sheet_cell> copy(xy->Clone());
    EXPECT_EQ(copy->get_sensors_container(), nullptr) << "a clone is empty";
    EXPECT_EQ(copy->get_current_rows_no(), 0) << "and shows no sheet";
    EXPECT_FALSE(copy->shift_rows(100));
}

TEST_F(Xy_sheet_cell, SensorsGiveTheFrameItsParameters) {
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::preset, "Activities");
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::filter, "self.Done = 0");
    Spreadsheet_xy_sheet_cell::Frame_parameters p = cell->frame_parameters();
    EXPECT_EQ(p.preset_expression, "Activities");
    EXPECT_EQ(p.filter_expression, "self.Done = 0");
    EXPECT_EQ(p.option_word, 2);
    EXPECT_EQ(p.multi_select, "1");
    EXPECT_EQ(p.secondary_text, "self.DrawAreaContent");
    EXPECT_EQ(p.zoom, 10000);
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::laid_downwards, "0 + 1");
    EXPECT_EQ(cell->frame_parameters().option_word, 5);
    // Initialised, the cell hands them to its frame.
    (void)cell->Init(nullptr);
    const Spreadsheet_parameters& given = *cell->frame().get_parameters();
    EXPECT_EQ(given.preset_expression, "Activities");
    EXPECT_EQ(given.filter_expression, "self.Done = 0");
    EXPECT_EQ(given.option_word, 5);
    EXPECT_TRUE(given.no_scroll_position_saving);
    EXPECT_EQ(cell->frame().filter_expression(), "self.Done = 0");
    EXPECT_EQ(cell->frame().option_word(), 5);
    // A null record changes nothing.
    cell->frame().set_parameters(nullptr);
    EXPECT_EQ(cell->frame().get_parameters()->filter_expression, "self.Done = 0");
}

TEST_F(Xy_sheet_cell, TheScreenShowsThePlaceholderAndPrintingTheSheet) {
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::placeholder_shown, "1 = 1");
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::placeholder_colour, "0 + 255"); // red
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::placeholder_text, "\"Programma lavori\"");
    const char* names[] = {"Survey", "Clearing", "Access road", "Excavation", "Footings"};
    for (int r = 0; r < 5; ++r)
        sheet.set(0, r, variant(names[r]));
    // The device tells: a printer's page shows the sheet.
    sheet_test::Offscreen screen(400, 300), printed(400, 300);
    win32::detail::set_dc_device(printed.dc, DT_RASPRINTER, 96, 96);
    cell->Draw(CDC::FromHandle(screen.dc));
    cell->Draw(CDC::FromHandle(printed.dc));
    EXPECT_EQ(screen.pixel(300, 210), RGB(255, 0, 0));
    EXPECT_EQ(screen.pixel(5, 5), RGB(255, 255, 255)) << "nothing outside the cell";
    EXPECT_NE(printed.pixel(300, 210), RGB(255, 0, 0)) << "printing shows the sheet";
    EXPECT_EQ(printed.pixel(350, 250), RGB(255, 255, 255)) << "the sheet stays in the cell";
    int written = 0; // the placeholder's text in the cell's top-left corner
    for (int y = 26; y < 40; ++y)
        for (int x = 16; x < 80; ++x)
            written += screen.pixel(x, y) != RGB(255, 0, 0);
    EXPECT_GT(written, 20);
    win32::detail::save_dc_png(screen.dc, (::testing::TempDir() + "xy_cell_screen.png").c_str());
    win32::detail::save_dc_png(printed.dc, (::testing::TempDir() + "xy_cell_printed.png").c_str());
}

TEST_F(Xy_sheet_cell, ScriptQueriesReadAndScrollTheSheet) {
    EXPECT_GT(cell->get_header_height(), 0);
    const std::int32_t area = cell->get_active_rows_area_height();
    EXPECT_EQ(area, cell->frame().table().to_sheet(200) - cell->get_header_height());
    EXPECT_EQ(cell->get_current_rows_no(), 12);
    EXPECT_EQ(cell->get_vertical_shift(), 0);

    EXPECT_TRUE(cell->shift_rows(500));
    EXPECT_EQ(cell->get_vertical_shift(), 50);
    EXPECT_EQ(presenter.offset, 500);

    // A page moves on by the rows it shows whole.
    const std::int32_t whole = area / 450 * 450;
    EXPECT_TRUE(cell->go_to_page(1));
    EXPECT_EQ(presenter.offset, 0);
    EXPECT_TRUE(cell->go_to_page(3));
    EXPECT_EQ(presenter.offset, 2 * whole);
    EXPECT_FALSE(cell->go_to_page(1000)) << "past the last page";
    EXPECT_NEAR(presenter.offset, 2 * whole, 2) << "and the sheet stays where it was";
    EXPECT_FALSE(cell->go_to_page(0));
}

TEST_F(Xy_sheet_cell, TheGraphicsColumnFillsWhatTheCellLeavesAndRefitsOnlyOnItsCodes) {
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::fit_width, "0.5 + 1");
    cell->on_command(0x1008); // forgets the last fit
    const std::int32_t cell_width = 310 * 2540 / 96 - 10 * 2540 / 96;
    EXPECT_EQ(sheet.columns[1]->get_width(), cell_width - 1500) << "a first fit leaves the set width";
    EXPECT_EQ(cell->fitted_extent(), cell_width);
    // Later the column keeps what the rest of the sheet is given and takes what the cell grows by.
    cell->SetRect(RECT{10, 20, 406, 220});
    EXPECT_EQ(sheet.columns[1]->get_width(), 406 * 2540 / 96 - 10 * 2540 / 96 - 1500);

    struct Case {
        long code;
        bool refits;
    };
    for (const Case c : {Case{0x1008, true}, Case{0x1025, true}, Case{0x1009, false}, Case{0, false}}) {
        sheet.columns[1]->set_width(777);
        cell->on_command(c.code);
        EXPECT_EQ(sheet.columns[1]->get_width() != 777, c.refits) << std::hex << c.code;
    }

    // Fitted from the item's edge (sensor 9): the drawings are held between the edges the fitting
    // found, here the cell's right edge.
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::fit_from_item_edge, "1");
    ASSERT_TRUE(cell->fit_graphics_column());
    EXPECT_EQ(cell->fit_limits().limit_mask, 1u);
    EXPECT_EQ(cell->frame().table().graphics_cells().limits().left, 406);
    EXPECT_EQ(cell->frame().table().graphics_cells().limits().right, 406);

    sheet.columns[1]->set_cell_type(cell_text);
    EXPECT_FALSE(cell->fit_graphics_column()) << "no graphics column, nothing fitted";
}

TEST_F(Xy_sheet_cell, KeysCarryTheModifiersTheKeyboardHolds) {
    struct Case {
        const char* name;
        UINT modifier;
        unsigned key;
        std::uint32_t word; // 0: no navigation
        int copies;
    };
    const Case cases[] = {
        {"Shift+Down extends the selection", VK_SHIFT, VK_DOWN, 0x08000200u, 0},
        {"Ctrl+Down carries the Ctrl bit", VK_CONTROL, VK_DOWN, 0x08000400u, 0},
        {"Ctrl+C copies", VK_CONTROL, 'C', 0, 1},
        {"C alone does nothing", 0, 'C', 0, 0},
    };
    // The keyboard's state follows the keys a focused window of the thread receives.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "Xy_sheet_cell_keys";
    ::RegisterClassA(&wc);
    HWND focus = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    ::SetFocus(focus);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.words.clear();
        presenter.copies = 0;
        if (c.modifier)
            win32::inject_key(c.modifier, true);
        win32::pump_messages();
        cell->OnKeyDown(c.key, 0);
        if (c.modifier)
            win32::inject_key(c.modifier, false);
        win32::pump_messages();
        EXPECT_EQ(presenter.words,
                  c.word ? std::vector<std::uint32_t>{c.word} : std::vector<std::uint32_t>{});
        EXPECT_EQ(presenter.copies, c.copies);
    }
    ::DestroyWindow(focus);
}

TEST_F(Xy_sheet_cell, KeysReachTheSheetOnlyOnceItIsShown) {
    EXPECT_TRUE(cell->OnKeyDown(VK_DOWN, 0));
    EXPECT_EQ(presenter.words.size(), 1u);
    // Alt with a key stops the cell edit a click left waiting and is left to the grid (its menu keys).
    sheet_test::Assistant_stand_in assistant;
    Ascii_editor_delayed_runner& runner = Ascii_editor_delayed_runner::instance();
    runner.arm(Ascii_editor_delayed_runner::click_delay_ms, {}, 0, 0, vq_string(), 8, POINT{1, 1});
    ASSERT_TRUE(runner.is_armed());
    EXPECT_FALSE(cell->OnSysKeyDown('E', 0));
    EXPECT_FALSE(runner.is_armed());

    Spreadsheet_xy_sheet_cell empty;
    EXPECT_FALSE(empty.OnKeyDown(VK_DOWN, 0));
    EXPECT_FALSE(empty.OnLButtonDown(0, POINT{5, 5}));
    EXPECT_FALSE(empty.Init()) << "nothing to open";
    EXPECT_FALSE(empty.last_error().empty());
    EXPECT_TRUE(empty.is_initialised());
    empty.invalidate_graphic();
    EXPECT_FALSE(empty.is_initialised()) << "the next Init builds the sheet again";
}

TEST_F(Xy_sheet_cell, APressAMoveAndAReleaseResizeAColumnInsideTheCell) {
    Spreadsheet_table& table = cell->frame().table();
    POINT edge{-1, -1}; // the first column's edge in the header, in the sheet's own coordinates
    for (int y = 0; y < 40 && edge.x < 0; ++y)
        for (int x = 0; x < 300 && edge.x < 0; ++x) {
            const Sheet_hit hit = table.hit_test(POINT{x, y});
            if (hit.code == sheet_hit_column_edge && hit.column == 0)
                edge = POINT{x, y};
        }
    ASSERT_GE(edge.x, 0);
    const RECT& r = cell->GetRect();
    const POINT at{r.left + edge.x, r.top + edge.y};
    const std::int32_t before = sheet.columns[0]->get_width();
    ASSERT_TRUE(cell->OnLButtonDown(MK_LBUTTON, at));
    EXPECT_EQ(sheet.columns[0]->get_width(), before) << "a press alone resizes nothing";
    ASSERT_TRUE(cell->OnMouseMove(MK_LBUTTON, POINT{at.x + 30, at.y}));
    const std::int32_t widened = sheet.columns[0]->get_width();
    EXPECT_GT(widened, before) << "the edge follows the pointer while the button is held";
    ASSERT_TRUE(cell->OnLButtonUp(0, POINT{at.x + 30, at.y}));
    cell->OnMouseMove(MK_LBUTTON, POINT{at.x + 60, at.y});
    EXPECT_EQ(sheet.columns[0]->get_width(), widened) << "after the release the edge stays";
    EXPECT_FALSE(cell->OnKeyUp(VK_DOWN, 0)) << "a key's release is the grid's";

    Spreadsheet_xy_sheet_cell empty;
    EXPECT_FALSE(empty.OnMouseMove(MK_LBUTTON, POINT{5, 5}));
    EXPECT_FALSE(empty.OnLButtonUp(0, POINT{5, 5}));
}

// The cell spans 10..310 across and 20..220 down; its graphics column is made one inch (96 px) wide.
TEST_F(Xy_sheet_cell, ItemsHangingOnTheCellLieAgainstItLessItsGraphicsColumn) {
    using C = Spreadsheet_xy_sheet_cell;
    struct Case {
        const char* name;
        const char* downwards;
        const char* far_edge;
        std::int32_t width;
        RECT expected;
    };
    const Case cases[] = {
        {"across, from the near edge", "0 + 0", "0 + 0", 2540, {10, 20, 214, 220}},
        {"across, from the far edge", "0 + 0", "0 + 1", 2540, {106, 20, 310, 220}},
        {"downwards", "0 + 1", "0 + 0", 2540, {10, 20, 310, 124}},
        {"downwards, from the far edge", "0 + 1", "0 + 1", 2540, {10, 116, 310, 220}},
        {"a column wider than the cell", "0 + 0", "0 + 0", 100000, {10, 20, 10, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell->SensorSetExpression(C::laid_downwards, c.downwards);
        cell->SensorSetExpression(C::fit_to_far_edge, c.far_edge);
        ASSERT_TRUE(cell->fit_graphics_column());
        EXPECT_NE(cell->fitted_extent(), 0);
        sheet.columns[1]->set_width(c.width);
        const RECT r = cell->get_physical_rect_for_slaves();
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
        EXPECT_EQ(cell->fitted_extent(), 0) << "the next fitting starts afresh";
    }
    sheet.columns[1]->set_cell_type(cell_text);
    const RECT whole = cell->get_physical_rect_for_slaves();
    EXPECT_EQ(whole.right - whole.left, 300) << "no graphics column: the whole cell";
}

TEST_F(Xy_sheet_cell, MenuCommandsWithoutActionAreTakenAndTheGridsAreLeftToIt) {
    for (int id : {1028, 1029, 1030})
        EXPECT_TRUE(cell->OnCommand(id)) << id;
    // Freezing columns, going to an activity, copying and pasting rows, and unknown ids are the grid's.
    for (int id : {1033, 1034, 1035, 1036, 1038, 1039, 1040, 4242})
        EXPECT_FALSE(cell->OnCommand(id)) << id;
}

TEST_F(Xy_sheet_cell, ThePrintedWidthLeavesOutGraphicsAndHiddenColumns) {
    EXPECT_EQ(cell->calculate_print_required_width(), 3000);
    sheet.add_column("Code", 1200, cell_text);
    sheet.add_column("Notes", 800, cell_text);
    sheet.columns[3]->set_visibility(false);
    EXPECT_EQ(cell->calculate_print_required_width(), 4200);
}

// Cells side by side on one grid; arrows join them by their graphics ids.
TEST(Xy_sheet_cell_arrows, AnArrowJoinsTheCellsItsSensorsNameOnTheScreenOnly) {
    Qarta_vm_commander vm;
    auto& sensors = Spreadsheet_xy_sheet_cell::sensors_class();
    Spreadsheet_xy_sheet_cell left(&sensors, nullptr, RECT{10, 10, 110, 90}, 1, 2);
    Spreadsheet_xy_sheet_cell right(&sensors, nullptr, RECT{290, 10, 390, 90}, 1, 2);
    Spreadsheet_xy_sheet_cell below(&sensors, nullptr, RECT{150, 200, 250, 280}, 1, 2);
    left.SensorSetExpression(Spreadsheet_xy_sheet_cell::graphics_id, "0 + 1");
    right.SensorSetExpression(Spreadsheet_xy_sheet_cell::graphics_id, "0 + 2");
    below.SensorSetExpression(Spreadsheet_xy_sheet_cell::graphics_id, "0 + 3");
    EXPECT_EQ(below.find_cell_by_graphics_id(2), &right);
    EXPECT_EQ(below.find_cell_by_graphics_id(9), nullptr);
    EXPECT_EQ(left.find_cell_by_graphics_id(1), nullptr) << "a cell is not its own partner";

    constexpr COLORREF from_colour = 0x19DA80, to_colour = 0x19DADA;
    auto count = [](HDC dc, COLORREF colour, RECT where) {
        int n = 0;
        for (int y = where.top; y < where.bottom; ++y)
            for (int x = where.left; x < where.right; ++x)
                n += GetPixel(dc, x, y) == colour;
        return n;
    };
    const RECT everywhere{0, 0, 400, 300};
    // The arrows end at the middle of the partner's edge that faces the cell below.
    const RECT left_bottom{50, 86, 72, 100}, right_bottom{328, 86, 352, 100};
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool placeholder;
        bool from_drawn, to_drawn;
    };
    const Case cases[] = {
        {"both partners found", "0 + 1", "0 + 2", false, true, true},
        {"an unknown partner draws nothing", "0 + 7", "0 + 2", false, false, true},
        {"no partner ids", "0", "0", false, false, false},
        {"the placeholder hides them", "0 + 1", "0 + 2", true, false, false},
    };
    for (const Case& c : cases) {
        below.SensorSetExpression(Spreadsheet_xy_sheet_cell::arrow_from, c.from);
        below.SensorSetExpression(Spreadsheet_xy_sheet_cell::arrow_to, c.to);
        below.SensorSetExpression(Spreadsheet_xy_sheet_cell::placeholder_shown,
                                  c.placeholder ? "1 = 1" : "1 = 0");
        sheet_test::Offscreen screen(400, 300);
        below.OnGridMessage(8, 10000, screen.dc);
        EXPECT_EQ(count(screen.dc, from_colour, everywhere) > 0, c.from_drawn) << c.name;
        EXPECT_EQ(count(screen.dc, to_colour, everywhere) > 0, c.to_drawn) << c.name;
        if (c.from_drawn) {
            EXPECT_GT(count(screen.dc, from_colour, left_bottom), 0) << c.name;
        }
        if (c.to_drawn) {
            EXPECT_GT(count(screen.dc, to_colour, right_bottom), 0) << c.name;
        }
        if (c.from_drawn && c.to_drawn)
            win32::detail::save_dc_png(screen.dc, (::testing::TempDir() + "xy_cell_arrows.png").c_str());
    }

    // A printed page shows no arrows.
    below.SensorSetExpression(Spreadsheet_xy_sheet_cell::placeholder_shown, "1 = 0");
    print::Page_renderer pages(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 96);
    HDC page = pages.BeginPage();
    ASSERT_NE(page, nullptr);
    below.OnGridMessage(8, 10000, page);
    EXPECT_EQ(count(page, from_colour, everywhere) + count(page, to_colour, everywhere), 0);
    pages.AbortPage();
}

} // namespace

namespace {

// A cell of the XY factory's first raster cell, on the grid and set up (null when the factory refuses
// it).
Spreadsheet_xy_sheet_cell* add_cell(CVQXYItemFactory& factory, CFitGrid& grid) {
    auto made = std::make_unique<Spreadsheet_xy_sheet_cell>(&Spreadsheet_xy_sheet_cell::sensors_class(),
                                                            nullptr, RECT{0, 0, 240, 160}, 1, 2);
    Spreadsheet_xy_sheet_cell* cell = made.get();
    if (!factory.AddItem(std::move(made), 0, 0))
        return nullptr;
    cell->SetGrid(&grid);
    cell->Init();
    return cell;
}

TEST(Xy_sheet_cell_printing, ACellOfAFixedDensityGridIsListedForPrintingWhileItLivesAndTakesNoFocus) {
    Qarta_vm_commander vm;
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "Page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "a printed page's layout" : "a grid on screen");
        CFitGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1));
        CVQXYItemFactory factory;
        factory.SetRaster({240}, {160});
        factory.SetZoom(150);
        factory.SetFixedDensity(fixed);
        grid.Init(&factory);
        Spreadsheet_xy_sheet_cell* cell = add_cell(factory, grid);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->frame_parameters().zoom, 15000) << "the grid's zoom";
        EXPECT_EQ(cell->frame_parameters().embedded, fixed);
        EXPECT_EQ(cell->is_registered_for_printing(), fixed);
        EXPECT_EQ(Printer_info::instance().is_registered(cell), fixed);
        EXPECT_EQ(cell->frame().can_take_focus(), !fixed);
        cell->invalidate_graphic();
        cell->Init();
        EXPECT_EQ(Printer_info::instance().spreadsheet_cells().size(), fixed ? 1u : 0u) << "listed once";
        factory.RemoveAllItems();
        EXPECT_TRUE(Printer_info::instance().spreadsheet_cells().empty()) << "a cell that goes is taken out";
        grid.Init(nullptr);
        grid.DestroyWindow();
    }
    parent.DestroyWindow();
}

// The XY factory's own notices reach the cell: a new zoom goes to its sheet, and the grid item's count
// of notices still runs.
TEST(Xy_sheet_cell_printing, TheFactorysZoomNoticeReachesTheSheet) {
    Qarta_vm_commander vm;
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), "Page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CFitGrid grid;
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1));
    CVQXYItemFactory factory;
    factory.SetRaster({240}, {160});
    grid.Init(&factory);
    Spreadsheet_xy_sheet_cell* cell = add_cell(factory, grid);
    ASSERT_NE(cell, nullptr);
    const int heard = cell->GetGridMessageCount();
    factory.SetZoom(150);
    EXPECT_EQ(cell->frame().table().zoom(), 15000);
    EXPECT_EQ(cell->frame().get_parameters()->zoom, 15000) << "the frame's parameters hold it";
    EXPECT_EQ(cell->frame().table().sheet_zoom(), 15000);
    EXPECT_GT(cell->GetGridMessageCount(), heard);
    EXPECT_EQ(cell->GetLastGridMessage(), 6);
    factory.RemoveAllItems();
    grid.Init(nullptr);
    grid.DestroyWindow();
    parent.DestroyWindow();
}

// A page with an XY grid of two raster columns, the cell over both, showing a sheet with a graphics
// column.
class Xy_sheet_cell_on_a_grid : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                    nullptr, nullptr));
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1));
        factory.SetRaster({96, 144}, {160});
        grid.Init(&factory);
        auto made = std::make_unique<Spreadsheet_xy_sheet_cell>(&Spreadsheet_xy_sheet_cell::sensors_class(),
                                                                nullptr, RECT{0, 0, 240, 160}, 1, 2);
        cell = made.get();
        ASSERT_TRUE(factory.AddItem(std::move(made), 0, 0, 2, 1));
        cell->SetGrid(&grid);
        cell->Init();
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Plan", 2000, 7);
        cell->frame().table().attach(&sheet, &presenter);
    }
    void TearDown() override {
        if (cell != nullptr)
            cell->frame().table().attach(nullptr, nullptr);
        factory.RemoveAllItems();
        grid.Init(nullptr);
        grid.DestroyWindow();
        parent.DestroyWindow();
    }
    Qarta_vm_commander vm;
    CWnd parent;
    CFitGrid grid;
    CVQXYItemFactory factory;
    sheet_test::Memory_sheet sheet;
    Scrolling_presenter presenter{sheet};
    Spreadsheet_xy_sheet_cell* cell = nullptr;
};

// Fitted from the item's edge, the graphics column lies between the raster cell the cell sits in and
// the far edge of its span.
TEST_F(Xy_sheet_cell_on_a_grid, TheFittingFromTheItemsEdgeTakesTheRasterCellTheCellSitsIn) {
    const RECT grabbed = cell->get_grabbed_rect(), raster = cell->GetRasterCell();
    ASSERT_EQ(grabbed.right - grabbed.left, 240);
    ASSERT_EQ(raster.right - raster.left, 96) << "the raster cell is the span's first";
    ASSERT_EQ(raster.left, grabbed.left);

    struct Case {
        const char* name;
        const char* far_edge; // sensor 17
        LONG left, right;     // the drawings' limits, grid coordinates
        std::int32_t width;   // HIMETRIC
    };
    const Case cases[] = {
        {"from the raster cell's right edge to the span's", "0", raster.right, grabbed.right,
         144 * 2540 / 96},
        {"from the span's left edge to the raster cell's right", "1", grabbed.left, raster.right,
         96 * 2540 / 96},
    };
    cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::fit_from_item_edge, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell->SensorSetExpression(Spreadsheet_xy_sheet_cell::fit_to_far_edge, c.far_edge);
        ASSERT_TRUE(cell->fit_graphics_column());
        EXPECT_EQ(cell->fit_limits().limit_mask, 1u);
        EXPECT_EQ(cell->fit_limits().limits.left, c.left);
        EXPECT_EQ(cell->fit_limits().limits.right, c.right);
        EXPECT_EQ(sheet.columns[1]->get_width(), c.width);
    }
}

// Over the cell the pointer is over the sheet's own window: rows dropped and links drawn there find the
// sheet's table.
TEST_F(Xy_sheet_cell_on_a_grid, DropsAndLinksOverTheCellFindTheSheet) {
    HWND sheet_window = cell->frame().GetSafeHwnd();
    ASSERT_NE(sheet_window, nullptr);
    const RECT& r = cell->get_grabbed_rect();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(grid.GetSafeHwnd(), &at);
    const HWND under = ::WindowFromPoint(at);
    EXPECT_EQ(under, sheet_window);
    EXPECT_NE(IVQDragNdrop::from_window(under), nullptr) << "rows are dropped on the sheet";
    EXPECT_EQ(Link_tool_client::from_window(under), static_cast<Link_tool_client*>(&cell->frame()));
}

} // namespace
