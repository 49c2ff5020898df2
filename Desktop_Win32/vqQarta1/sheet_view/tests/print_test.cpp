// Printing a sheet: column bands, rows page by page through the presenter, and pages drawn at the
// printer's resolution without selection or expand marks.
#include "sheet_fixture.h"

#include "sheet_view/Sheet_print.h"
#include "sheet_view/Spreadsheet_table.h"

#include "print/Page_renderer.h"
#include "win32/gdi_detail.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/offscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sheet_test;

// The sheet as a presenter's window shows it: the rows that fill the room from the top row, the data's
// last rows kept at the room's end as the data-set presenter keeps them.
class Window_sheet : public Memory_sheet {
public:
    std::vector<Row> all;
    std::int32_t top = 0, room = 0;

    void load() {
        rows.clear();
        std::int64_t length = 0;
        for (std::size_t r = static_cast<std::size_t>(top); r < all.size() && length < room; ++r) {
            rows.push_back(all[r]);
            length += all[r].height;
        }
    }
    variant cell_value(std::int32_t column, std::int32_t row) override {
        return column == 1 ? variant(("Row " + std::to_string(top + row)).c_str()) : variant();
    }
};

class Window_presenter : public Read_only_presenter {
public:
    explicit Window_presenter(Window_sheet& s) : sheet(s) {}
    State state() const override { return {active_row, 0, 0, 0}; }
    void on_view_size_changed(std::int32_t, std::int32_t row_extent, std::int32_t, std::int32_t) override {
        sheet.room = row_extent;
        sheet.load();
    }
    bool execute_navigation_command(std::uint32_t) override { return false; }
    std::int32_t scroll_rows(int mode, std::int32_t amount) override {
        if (mode == 1) {
            sheet.top =
                static_cast<std::int32_t>(static_cast<std::int64_t>(sheet.all.size()) * amount / 10000);
        } else {
            for (std::int64_t length = 0;
                 sheet.top < static_cast<std::int32_t>(sheet.all.size()) &&
                 length + sheet.all[static_cast<std::size_t>(sheet.top)].height <= amount;)
                length += sheet.all[static_cast<std::size_t>(sheet.top++)].height;
            // At the data's end the last rows fill the room.
            std::int64_t below = 0;
            for (std::size_t r = static_cast<std::size_t>(sheet.top); r < sheet.all.size(); ++r)
                below += sheet.all[r].height;
            while (sheet.top > 0 &&
                   below + sheet.all[static_cast<std::size_t>(sheet.top - 1)].height <= sheet.room)
                below += sheet.all[static_cast<std::size_t>(--sheet.top)].height;
        }
        sheet.load();
        return 0;
    }
    std::int32_t row_bar_position() const override {
        return sheet.all.empty()
                   ? 0
                   : static_cast<std::int32_t>(sheet.top * 10000 / static_cast<int>(sheet.all.size()));
    }
    std::int32_t row_bar_page() const override { return 10000; }

    Window_sheet& sheet;
    std::int32_t active_row = 0;
};

// How a page's device context is set up.
enum class Page_kind {
    printer_in_screen_pixels, // as the print stand-in makes its pages
    printer_dots,             // unscaled
    zoomed_preview,           // a screen page shown at 150 per cent
};

// Pages with the origin inside the margins.
class Page_images : public Sheet_page_target {
public:
    Page_images(SIZE printable, int dpi, Page_kind kind, std::vector<Sheet_paint_record>* log = nullptr)
        : m_printable(printable), m_dpi(kind == Page_kind::zoomed_preview ? 144 : dpi), m_kind(kind),
          m_log(log) {}
    ~Page_images() override { close(); }
    SIZE printable_himetric() const override { return m_printable; }
    HDC begin_page() override {
        if (m_dc)
            return nullptr;
        m_page.emplace(dots(m_printable.cx) + 2 * margin(), dots(m_printable.cy) + 2 * margin());
        m_dc = m_page->dc();
        if (m_kind != Page_kind::zoomed_preview)
            win32::detail::set_dc_device(m_dc, DT_RASPRINTER, m_dpi, m_dpi);
        const RECT all{0, 0, dots(m_printable.cx) + 2 * margin(), dots(m_printable.cy) + 2 * margin()};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (m_kind != Page_kind::printer_dots) {
            SetMapMode(m_dc, MM_ANISOTROPIC);
            SetWindowExtEx(m_dc, 96, 96, nullptr);
            SetViewportExtEx(m_dc, m_dpi, m_dpi, nullptr);
        }
        SetViewportOrgEx(m_dc, margin(), margin(), nullptr);
        if (m_log)
            m_log->push_back({"page", {}, {}, -1, -1, static_cast<std::uint32_t>(pages)});
        return m_dc;
    }
    bool end_page() override {
        if (!m_dc)
            return false;
        if (!png_path.empty() && pages == 0)
            win32::detail::save_dc_png(m_dc, png_path.c_str());
        ++pages;
        close();
        return pages < stop_after;
    }
    int pages = 0;
    int stop_after = 1000;
    std::string png_path; // the first page is kept here

private:
    int dots(long himetric) const { return static_cast<int>(himetric * m_dpi / 2540); }
    int margin() const { return m_dpi / 4; }
    void close() {
        if (!m_dc)
            return;
        m_page.reset();
        m_dc = nullptr;
    }
    SIZE m_printable;
    int m_dpi;
    Page_kind m_kind;
    std::vector<Sheet_paint_record>* m_log;
    std::optional<win32_test::Offscreen> m_page;
    HDC m_dc = nullptr;
};

TEST(SheetPrint, ColumnsGoInBandsThatFitThePage) {
    Memory_sheet s;
    for (std::int32_t w : {1000, 3000, 2000, 5000, 9000})
        s.add_column("c", w, cell_text);
    s.columns[2]->set_visibility(false);
    const struct {
        std::int32_t room;
        std::vector<std::string> bands; // first-last:width
    } cases[] = {
        {6000, {"0-1:4000", "3-3:5000", "4-4:9000"}}, // a column wider than the page stands alone
        {20000, {"0-4:18000"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> bands;
        for (const Sheet_print_band& b : sheet_print_bands(s, c.room))
            bands.push_back(std::to_string(b.first) + "-" + std::to_string(b.last) + ":" +
                            std::to_string(b.width));
        EXPECT_EQ(bands, c.bands) << c.room;
    }
}

// Twenty-five rows of 4.5 mm in a window the presenter fills page by page.
struct Printed_sheet {
    Window_sheet sheet;
    Window_presenter presenter{sheet};
    Spreadsheet_table table;
    std::vector<Sheet_paint_record> log;

    Printed_sheet() {
        sheet.add_column("#", 800, cell_text);
        sheet.add_column("Name", 3000, cell_tree);
        sheet.add_column("Notes", 4000, cell_text);
        for (int r = 0; r < 25; ++r) {
            Row row;
            row.record.item = static_cast<kernel::handle_t>(r + 1);
            row.record.level = 1;
            sheet.all.push_back(row);
        }
        table.attach(&sheet, &presenter);
        table.set_view_origin(RECT{0, 0, 400, 300});
        table.on_view_resized(0, 0, 0);
        presenter.scroll_rows(1, 4000); // the user looks at row 10
    }
    // The rows each page printed, by their names.
    std::vector<std::vector<std::string>> pages() const {
        std::vector<std::vector<std::string>> out;
        for (const Sheet_paint_record& r : log) {
            if (r.op == "page")
                out.emplace_back();
            else if (r.op == "text" && !out.empty() && r.text.rfind("Row ", 0) == 0)
                out.back().push_back(r.text);
        }
        return out;
    }
};

std::vector<std::string> names(int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r)
        out.push_back("Row " + std::to_string(r));
    return out;
}

TEST(SheetPrint, EveryRowOncePageByPageAndTheTableShowsWhatItShowedBefore) {
    // A page of 5 mm of header and 45 mm of rows (ten rows), 80 mm wide: all three columns.
    Printed_sheet p;
    Page_images target({8000, 5000}, 150, Page_kind::printer_in_screen_pixels, &p.log);
    EXPECT_EQ(print_sheet(p.table, target, &p.log), 3);
    EXPECT_EQ(p.pages(), (std::vector<std::vector<std::string>>{names(0, 9), names(10, 19), names(20, 24)}));
    EXPECT_EQ(p.sheet.top, 10);
    EXPECT_EQ(p.sheet.room, p.table.to_sheet(300));

    // 40 mm wide: the third column goes on pages of its own, after the first two of the same rows.
    Printed_sheet narrow;
    Page_images strips({4000, 5000}, 150, Page_kind::printer_in_screen_pixels, &narrow.log);
    EXPECT_EQ(print_sheet(narrow.table, strips, &narrow.log), 6);
    const auto pages = narrow.pages();
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[0], names(0, 9));
    EXPECT_TRUE(pages[1].empty()) << "the notes column shows no names";
    EXPECT_EQ(pages[4], names(20, 24));

    // Rows of 4 mm: eleven a page, and the window loads a row the page cuts, which starts the next.
    Printed_sheet cut;
    for (Row& r : cut.sheet.all)
        r.height = 400;
    Page_images pages_of_eleven({8000, 5000}, 150, Page_kind::printer_in_screen_pixels, &cut.log);
    EXPECT_EQ(print_sheet(cut.table, pages_of_eleven, &cut.log), 3);
    EXPECT_EQ(cut.pages(),
              (std::vector<std::vector<std::string>>{names(0, 10), names(11, 21), names(22, 24)}));

    // A target that stops takes no more pages.
    Printed_sheet stopped;
    Page_images one({8000, 5000}, 150, Page_kind::printer_in_screen_pixels);
    one.stop_after = 1;
    EXPECT_EQ(print_sheet(stopped.table, one), 1);
}

TEST(SheetPrint, PagesAreDrawnAtThePrintersResolutionWithoutSelectionOrMarks) {
    const struct {
        const char* name;
        Page_kind kind;
        int row_height; // logical units of a 4.5 mm row
    } cases[] = {
        {"printer page in screen pixels", Page_kind::printer_in_screen_pixels, 17},
        {"printer page in dots", Page_kind::printer_dots, 27},
        {"zoomed preview page", Page_kind::zoomed_preview, 17},
    };
    for (const auto& c : cases) {
        Printed_sheet p;
        for (Row& r : p.sheet.all)
            r.record.flags |= Tree_data_item::flag_selected;
        // The first row heads a group: on screen its headline has an expand mark.
        p.sheet.all[0].record.flags |=
            Tree_data_item::flag_group_own_value | Tree_data_item::flag_has_children;
        p.sheet.all[0].record.group_keys[0] = 7;
        p.sheet.columns[1]->set_display_group_name(true);
        p.table.settings().show_headlines = true;
        p.sheet.groups_handler = true;
        p.presenter.active_row = 2;
        Page_images target({8000, 5000}, 150, c.kind, &p.log);
        ASSERT_EQ(print_sheet(p.table, target, &p.log), 3) << c.name;
        const auto cells = std::find_if(p.log.begin(), p.log.end(), [](const Sheet_paint_record& r) {
            return r.op == "cell" && r.row == 1;
        });
        ASSERT_NE(cells, p.log.end()) << c.name;
        EXPECT_NEAR(cells->rect.bottom - cells->rect.top, c.row_height, 1) << c.name;
        EXPECT_EQ(std::count_if(p.log.begin(), p.log.end(),
                                [](const Sheet_paint_record& r) { return r.op == "headline label"; }),
                  1)
            << c.name;
        for (const char* op : {"selection", "node open", "node closed"})
            EXPECT_TRUE(std::none_of(p.log.begin(), p.log.end(),
                                     [op](const Sheet_paint_record& r) { return r.op == op; }))
                << c.name << ": " << op;
        EXPECT_EQ(
            std::count_if(p.log.begin(), p.log.end(),
                          [](const Sheet_paint_record& r) { return r.op == "caption" && r.text == "Name"; }),
            3)
            << c.name << ": the header on every page";
    }
}

// A presenter whose window holds the whole sheet.
class Whole_sheet_presenter : public Window_presenter {
public:
    using Window_presenter::Window_presenter;
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
};

TEST(SheetPrint, TheActivitiesPrintOnAPageAtPrinterResolution) {
    Activities a;
    Window_sheet unused;
    Whole_sheet_presenter presenter(unused);
    presenter.active_row = 3;
    Spreadsheet_table table;
    table.attach(&a.sheet, &presenter);
    table.set_view_origin(RECT{0, 0, 600, 300});
    table.on_view_resized(0, 0, 0);
    // A4 landscape inside 10 mm margins at 150 dpi.
    Page_images target({27700, 19000}, 150, Page_kind::printer_in_screen_pixels);
    target.png_path = ::testing::TempDir() + "activities_printed.png";
    ASSERT_EQ(print_sheet(table, target), 1);
    const win32::Bitmap page{win32::detail::bitmap_from_png(target.png_path.c_str())};
    ASSERT_NE(page.get(), nullptr);
    BITMAP info{};
    GetObject(page.get(), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 27700 * 150 / 2540 + 2 * 37);
    const win32::Memory_dc dc{nullptr};
    const win32::Selection selected{dc.get(), page.get()};
    // The selected fifth row prints on white: no selection fill under its text.
    const int row_y = 37 + (500 + 4 * 450 + 225) * 150 / 2540;
    EXPECT_EQ(GetPixel(dc.get(), 37 + 17150 * 150 / 2540, row_y), RGB(255, 255, 255)); // its empty notes
}

TEST(SheetPrint, TheActivitiesGoThroughThePrintRenderersPagesIntoAPdf) {
    Activities a;
    Window_sheet unused;
    Whole_sheet_presenter presenter(unused);
    Spreadsheet_table table;
    table.attach(&a.sheet, &presenter);
    table.set_view_origin(RECT{0, 0, 600, 300});
    table.on_view_resized(0, 0, 0);
    // A5 portrait with 10 mm margins at 150 dpi: the columns take two pages.
    print::Page_renderer renderer(SIZE{14800, 21000}, RECT{1000, 1000, 1000, 1000}, 150);
    Renderer_page_target pages(renderer);
    EXPECT_EQ(print_sheet(table, pages), 2);
    ASSERT_EQ(renderer.GetPageCount(), 2);
    const std::string png = ::testing::TempDir() + "activities_renderer_page1.png";
    ASSERT_TRUE(renderer.SavePagePng(0, png));
    {
        // The first page ends with the band's last column: nothing of the next column past it.
        const win32::Bitmap page{win32::detail::bitmap_from_png(png.c_str())};
        ASSERT_NE(page.get(), nullptr);
        const win32::Memory_dc dc{nullptr};
        const win32::Selection selected{dc.get(), page.get()};
        const int band_end = 59 + 11950 * 150 / 2540; // margin + the first seven columns
        const int first_row = 59 + (500 + 225) * 150 / 2540;
        EXPECT_NE(GetPixel(dc.get(), band_end - 20, first_row), RGB(255, 255, 255)) << "the colour cell";
        EXPECT_EQ(GetPixel(dc.get(), band_end + 12, first_row), RGB(255, 255, 255));
    }
    const std::string pdf = ::testing::TempDir() + "activities_printed.pdf";
    ASSERT_TRUE(renderer.SavePdf(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    std::filesystem::remove(pdf);
}

} // namespace
