#include "desktop/CReportHelper.h"

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Graphics_container.h"

#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Rows : public CReportDatabase {
public:
    explicit Rows(int rows) : m_rows(rows) {}
    int GetRowCount() override { return m_rows; }
    std::string GetField(int row, int) override { return "Row " + std::to_string(row + 1); }
    void Reset() override { ++resets; }
    int resets = 0;

private:
    int m_rows;
};

CReport one_column() {
    CReport report;
    EXPECT_EQ(report.SetDefinition("title \"List\"\ncolumn \"Name\" Name 40\n"), 1);
    return report;
}

struct Memory_dc {
    Memory_dc(int w, int h) : page(win32::Window_dc{nullptr}.get(), w, h), dc(page.dc()) {
        RECT all{0, 0, w, h};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    win32::Memory_bitmap page;
    HDC dc;
};

TEST(ReportHelper, WithoutAPaperNothingIsShownAndThePageStays) {
    CReportHelper helper;
    Rows rows(10);
    helper.set_report(one_column());
    helper.set_database(&rows);
    EXPECT_EQ(helper.get_page_state(0), -1);
    EXPECT_EQ(helper.get_page_count(), 0);
    Memory_dc m(40, 40);
    EXPECT_EQ(helper.draw_page(m.dc, 0), 0);
    helper.SetCurrentPage(3);
    EXPECT_EQ(helper.get_current_page(), 0);
    EXPECT_EQ(helper.get_report_loaded(), 1);
}

TEST(ReportHelper, TheCurrentPageMovesOnlyToPagesThePaperHas) {
    CReportHelper helper;
    Rows rows(200);
    helper.set_report(one_column());
    helper.set_database(&rows);
    CCustomPaper paper(&helper.get_reporter());
    helper.set_paper(&paper);
    const int pages = helper.get_page_count();
    ASSERT_GE(pages, 3);
    struct Case {
        int asked, shown;
    };
    // Each row starts from the page the one before left.
    const Case cases[] = {{2, 2}, {-5, 0}, {pages - 1, pages - 1}, {pages, pages - 1}, {1, 1}};
    for (const Case& c : cases) {
        helper.SetCurrentPage(c.asked);
        EXPECT_EQ(helper.get_current_page(), c.shown) << "asked " << c.asked;
    }
    Memory_dc m(100, 100);
    EXPECT_EQ(helper.draw_page(m.dc, 1), 1);
    EXPECT_EQ(paper.GetTarget(), m.dc);
    EXPECT_EQ(helper.draw_page(m.dc, pages), 0);
}

TEST(ReportHelper, ANewPaperTakesThePreviewRangeAndIsMarked) {
    CReportHelper helper;
    Rows rows(200);
    helper.set_report(one_column());
    helper.set_database(&rows);
    CCustomPaper first(&helper.get_reporter()), second(&helper.get_reporter());
    first.SetPreviewRange(2, 3);
    helper.set_paper(&first);
    EXPECT_TRUE(helper.is_paper_changed());
    EXPECT_EQ(first.GetPreviewFirst(), 0);
    EXPECT_EQ(first.GetPreviewLast(), -1);
    helper.set_preview_range(1, 2);
    helper.set_paper(&second);
    EXPECT_EQ(helper.GetPaper(), &second);
    EXPECT_EQ(second.GetPreviewFirst(), 1);
    EXPECT_EQ(second.GetPreviewLast(), 2);
    EXPECT_EQ(helper.get_page_count(), 2);
    EXPECT_EQ(helper.get_page_state(0), 0);
}

TEST(ReportHelper, ResetForgetsTheLoadAndResetsTheDatabaseOfAReportWithColumns) {
    CReportHelper helper;
    Rows rows(1);
    helper.set_database(&rows);
    helper.reset(); // no definition yet: the database is left alone
    EXPECT_EQ(rows.resets, 0);
    helper.set_report(one_column());
    helper.reset();
    EXPECT_EQ(helper.get_report_loaded(), 0);
    EXPECT_EQ(rows.resets, 1);
    EXPECT_EQ(helper.load_report("/nonexistent/list.rep"), 0);
    EXPECT_EQ(helper.run("a", "b", "c"), 0);
}

TEST(ReportGraphicInterface, AnUnregisteredGraphicShowsTheCrossedPlaceholderAndItsNote) {
    CReportGraphicInterface::instance();
    EXPECT_EQ(CMfcDCPaper::GetCustomCellDrawer(), &CReportGraphicInterface::draw_cell);
    Memory_dc m(200, 100);
    CReportGraphicInterface::draw_cell(m.dc, 0, 0, 200, 100, 42, 0, 0.f, 0.f);
    // The diagonal crosses the cell's middle; the ellipses' outlines cross the quarters' middle lines.
    EXPECT_NE(::GetPixel(m.dc, 100, 50), RGB(255, 255, 255));
    EXPECT_NE(::GetPixel(m.dc, 150, 99), RGB(255, 255, 255)) << "bottom-right ellipse";
    bool note = false;
    for (int x = 0; x < 120 && !note; ++x)
        for (int y = 2; y < 12 && !note; ++y)
            note = ::GetPixel(m.dc, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(note) << "no text at the cell's top left";
    EXPECT_FALSE(CReportGraphicInterface::instance().is_drawing());
}

TEST(ReportHelper, ResetPutsTheSixthAndSeventhTextsBackAndKeepsTheOtherSettings) {
    CReportHelper helper;
    int minus_one = 0, one = 0;
    for (int i = 0; i < CReportHelper::number_count; ++i) {
        minus_one += helper.get_number(i) == -1;
        one += helper.get_number(i) == 1;
    }
    EXPECT_EQ(minus_one, 1);
    EXPECT_EQ(one, 1);
    helper.set_default_text(0, vq_string("1"));
    helper.set_default_text(1, vq_string("2"));
    for (int i = 0; i < CReportHelper::text_count; ++i)
        helper.set_text(i, vq_string(("text " + std::to_string(i)).c_str()));
    helper.set_text(CReportHelper::text_count, vq_string("beyond")); // no such text: nothing changes
    helper.set_words(7, 8, 9);
    helper.set_number(1, 42);
    helper.reset();
    EXPECT_EQ(helper.GetPropertiesText1(), vq_string("1"));
    EXPECT_EQ(helper.GetPropertiesText2(), vq_string("2"));
    EXPECT_EQ(helper.get_text(4), vq_string("text 4"));
    EXPECT_EQ(helper.get_text(7), vq_string("text 7"));
    EXPECT_EQ(helper.get_text(CReportHelper::text_count), vq_string());
    unsigned long a = 0, b = 0, c = 0;
    helper.get_words(a, b, c);
    EXPECT_EQ(a + b * 10 + c * 100, 7u + 80u + 900u);
    EXPECT_EQ(helper.get_first_number(), 42);
    EXPECT_TRUE(helper.can_show_pages() && helper.can_print_pages() && helper.can_page_through() &&
                helper.can_draw_page(3));
    EXPECT_EQ(helper.dll_paper_call(5), 5);
    EXPECT_EQ(helper.get_dll_paper().GetUserWord(), 5) << "the value reaches the printer's paper";
}

TEST(ReportHelper, TheLocaleGroupingGivesItsLeadingNumberOrThree) {
    struct Case {
        const char* grouping;
        int size;
    };
    const Case cases[] = {
        {"3;0", 3}, {"", 3}, {"0", 3}, {"4;2;0", 4}, {"-2", 3}, {nullptr, 3}, {"99999999999999999999", 3}};
    for (const Case& c : cases)
        EXPECT_EQ(locale_group_size(c.grouping), c.size) << (c.grouping ? c.grouping : "null");
}

TEST(ReportHelper, TheLocaleFormatsTakeTheUsersDayAndMonthNamesAndNumberSigns) {
    const Number_formats before = Number_formats::current();
    const vq_string sunday = vq_date::GetDayName(0), monday = vq_date::GetDayName(1);
    const vq_string january = vq_date::GetMonthName(0), december = vq_date::GetAbbrevMonthName(11);
    CReportHelper helper;
    helper.set_locale_formats();
    // The tests run under the Italian locale.
    EXPECT_EQ(vq_date::GetDayName(0), vq_string("domenica")) << "Sunday is day 0";
    EXPECT_EQ(vq_date::GetDayName(1), vq_string("luned\xC3\xAC"));
    EXPECT_EQ(vq_date::GetMonthName(0), vq_string("gennaio"));
    EXPECT_EQ(vq_date::GetAbbrevMonthName(11), vq_string("dic"));
    const Number_formats& now = Number_formats::current();
    EXPECT_EQ(now.number_decimal, ',');
    EXPECT_EQ(now.number_thousands, '.');
    EXPECT_EQ(now.number_group, 3);
    EXPECT_EQ(now.currency_decimal, ',');
    vq_number::SetNumberFormatChars(before.number_thousands, before.number_decimal, before.number_group,
                                    before.number_digits);
    vq_number::SetCurrencyFormatChars(before.currency_thousands, before.currency_decimal,
                                      before.currency_group, before.currency_digits);
    vq_date::SetDayName(0, sunday.c_str());
    vq_date::SetDayName(1, monday.c_str());
    vq_date::SetMonthName(0, january.c_str());
    vq_date::SetAbbrevMonthName(11, december.c_str());
}

TEST(ReportGraphicInterface, ARegisteredGraphicThatIsNotEnabledLeavesItsCellEmpty) {
    CReportGraphicInterface& drawer = CReportGraphicInterface::instance();
    CReportGraphicInfo info;
    info.enabled = false;
    drawer.register_graphic(77, info);
    {
        Memory_dc m(200, 100);
        CReportGraphicInterface::draw_cell(m.dc, 0, 0, 200, 100, 77, 0, 0.f, 0.f);
        EXPECT_EQ(::GetPixel(m.dc, 100, 50), RGB(255, 255, 255)) << "no placeholder for a known graphic";
    }
    drawer.unregister_graphic(77);
    EXPECT_EQ(drawer.find_graphic(77), nullptr);
    Memory_dc m(200, 100);
    CReportGraphicInterface::draw_cell(m.dc, 0, 0, 200, 100, 77, 0, 0.f, 0.f);
    EXPECT_NE(::GetPixel(m.dc, 100, 50), RGB(255, 255, 255)) << "forgotten: the placeholder again";
}

// A time-location chart that notes, while it draws, what its window area was told.
class Noting_chart : public CTimeLocShapeManager {
public:
    void DrawShapes(HDC dc, CDrawArea& area, const RECT& clip) override {
        ++draws;
        printing_while_drawing = window && window->IsPrinting();
        window_dc_while_drawing = window ? window->GetOutputDC() : nullptr;
        CTimeLocShapeManager::DrawShapes(dc, area, clip);
    }
    CGraphItemArea* window = nullptr;
    int draws = 0;
    bool printing_while_drawing = false;
    HDC window_dc_while_drawing = nullptr;
};

TEST(ReportGraphicInterface, AChartThatFitsTheSheetTakesTheCellsSizeAndPrintsThroughItsWindowArea) {
    Graphics_container container;
    CGraphItemArea window(container);
    Noting_chart chart;
    chart.window = &window;
    CDrawArea area;
    area.SetShapeManager(&chart);
    CReportGraphicInfo info;
    info.shape_manager = &chart;
    info.window_area = &window;
    info.draw_area = &area;
    info.fit_sheet = true;
    CReportGraphicInterface& drawer = CReportGraphicInterface::instance();
    drawer.register_graphic(78, info);
    Memory_dc m(400, 200);
    const int dpi_x = ::GetDeviceCaps(m.dc, LOGPIXELSX), dpi_y = ::GetDeviceCaps(m.dc, LOGPIXELSY);
    ASSERT_GT(dpi_x, 0);
    ASSERT_GT(dpi_y, 0);
    const struct Case {
        const char* what;
        long width, height;
    } cases[] = {{"first cell: the mode goes on", 300, 120}, {"a cell of another size", 200, 80}};
    for (const Case& c : cases) {
        CReportGraphicInterface::draw_cell(m.dc, 10, 20, c.width, c.height, 78, 0, 0.f, 0.f);
        double w = 0, h = 0;
        EXPECT_TRUE(chart.GetUserSheetSizeCm(w, h)) << c.what;
        EXPECT_DOUBLE_EQ(w, c.width * 2.54 / dpi_x) << c.what;
        EXPECT_DOUBLE_EQ(h, c.height * 2.54 / dpi_y) << c.what;
        EXPECT_TRUE(chart.printing_while_drawing) << c.what;
        EXPECT_EQ(chart.window_dc_while_drawing, m.dc) << c.what;
        EXPECT_FALSE(window.IsPrinting()) << c.what << ": the flag goes back after the cell";
        EXPECT_EQ(window.GetOutputDC(), nullptr) << c.what;
    }
    EXPECT_EQ(chart.draws, 2);
    // Without fitting, the chart keeps the sheet it has.
    drawer.register_graphic(78, [&] {
        CReportGraphicInfo kept = info;
        kept.fit_sheet = false;
        return kept;
    }());
    CReportGraphicInterface::draw_cell(m.dc, 0, 0, 390, 190, 78, 0, 0.f, 0.f);
    double w = 0, h = 0;
    chart.GetUserSheetSizeCm(w, h);
    EXPECT_DOUBLE_EQ(w, 200 * 2.54 / dpi_x);
    drawer.unregister_graphic(78);
}

} // namespace
