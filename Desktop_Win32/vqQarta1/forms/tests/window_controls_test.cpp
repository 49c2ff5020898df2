// The window controls of forms: the report preview's paging, zoom, scrolling, painting and printing,
// and the OLE control's repaint codes.
#include "forms/COleControl.h"
#include "forms/CPositionIndicator.h"
#include "forms/CRaportPreviewCtrl.h"
#include "forms/CVQToolButton.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqcore/vq_date.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using Report_print_job = CRaportPreviewCtrl::Report_print_job;

namespace {

// Pages of 5 x 4 cm with a red bar across the top of each.
class Test_report : public Report_preview_source {
public:
    explicit Test_report(int pages, bool paper = true) : m_pages(pages), m_paper(paper) {}
    bool get_page_size(SIZE& s) const override {
        s = SIZE{5000, 4000};
        return m_paper;
    }
    int get_page_count() const override { return m_paper ? m_pages : 0; }
    int get_current_page() const override { return m_current; }
    void set_current_page(int p) override { m_current = p; }
    void draw_page(HDC dc, int page) override {
        drawn = page;
        RECT bar{10, 10, 150, 30};
        win32::fill_solid(dc, bar, RGB(255, 0, 0));
    }
    int drawn = -1;

private:
    int m_pages;
    bool m_paper;
    int m_current = 0;
};

class WindowControls : public ::testing::Test {
protected:
    void SetUp() override {
        parent.Attach(::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                        nullptr, nullptr, nullptr));
    }
    void TearDown() override { ::DestroyWindow(parent.Detach()); }
    CWnd parent;
};

TEST_F(WindowControls, ReportPreviewPagesEndAtBothEnds) {
    CRaportPreviewCtrl preview;
    ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 10));
    auto report = std::make_unique<Test_report>(3);
    Test_report* pages = report.get();
    preview.SetReportSource(std::move(report));
    preview.RunCommand(CRaportPreviewCtrl::cmd_previous);
    EXPECT_EQ(pages->get_current_page(), 0) << "no page before the first";
    for (int i = 0; i < 5; ++i)
        preview.RunCommand(CRaportPreviewCtrl::cmd_next);
    EXPECT_EQ(pages->get_current_page(), 2) << "no page after the last";
    preview.RunCommand(CRaportPreviewCtrl::cmd_previous);
    EXPECT_EQ(pages->get_current_page(), 1);

    CRaportPreviewCtrl empty;
    empty.SetReportSource(std::make_unique<Test_report>(3, false));
    empty.RunCommand(CRaportPreviewCtrl::cmd_next);
    EXPECT_EQ(empty.GetReportSource()->get_current_page(), 0) << "without a paper there are no pages";
}

TEST_F(WindowControls, ReportPreviewZoomStepsAndClamps) {
    CRaportPreviewCtrl preview;
    preview.SetZoom(290);
    preview.ZoomIn();
    EXPECT_EQ(preview.GetZoom(), 300);
    preview.ZoomIn();
    EXPECT_EQ(preview.GetZoom(), 300);
    preview.SetZoom(20);
    preview.ZoomOut();
    EXPECT_EQ(preview.GetZoom(), 10);
    preview.ZoomOut();
    EXPECT_EQ(preview.GetZoom(), 10);
    preview.RunCommand(CRaportPreviewCtrl::cmd_zoom_100);
    EXPECT_EQ(preview.GetZoom(), 100);
}

TEST_F(WindowControls, ReportPreviewScrollsWithinThePageAndCentresASmallOne) {
    CRaportPreviewCtrl preview;
    ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 10));
    preview.SetReportSource(std::make_unique<Test_report>(1));
    RECT client{};
    ::GetClientRect(preview.m_hWnd, &client);
    const SIZE page = preview.GetPageSizePixels(); // 5 x 4 cm at 96 dpi: 189 x 151
    EXPECT_EQ(page.cx, ::MulDiv(5000, 96, 2540));
    preview.Scroll(SB_VERT, SB_LINEDOWN, 0);
    EXPECT_EQ(preview.GetScroll().y, 0) << "a page lower than the window does not scroll";
    const POINT centred = preview.GetPageOrigin();
    EXPECT_EQ(centred.x, (client.right - page.cx) / 2);

    preview.SetZoom(300);
    const SIZE big = preview.GetPageSizePixels();
    ::GetClientRect(preview.m_hWnd, &client); // the scroll bars have come
    preview.Scroll(SB_VERT, SB_LINEDOWN, 0);
    EXPECT_EQ(preview.GetScroll().y, 10);
    preview.Scroll(SB_VERT, SB_BOTTOM, 0);
    EXPECT_EQ(preview.GetScroll().y, big.cy - client.bottom);
    preview.Scroll(SB_HORZ, SB_THUMBPOSITION, 100000);
    EXPECT_EQ(preview.GetScroll().x, big.cx - client.right);
    preview.Scroll(SB_VERT, SB_TOP, 0);
    EXPECT_EQ(preview.GetScroll().y, 0);
    preview.SetZoom(100);
    EXPECT_EQ(preview.GetScroll().x, 0) << "zooming out clamps the position";
}

TEST_F(WindowControls, ReportPreviewPaintsTheSheetAndThePage) {
    CRaportPreviewCtrl preview;
    ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 10));
    RECT client{};
    ::GetClientRect(preview.m_hWnd, &client);
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), client.right, client.bottom};
    HDC dc = page.dc();

    preview.PaintView(dc, client);
    EXPECT_EQ(::GetPixel(dc, 5, 5) & 0xFFFFFF, ::GetSysColor(COLOR_BTNSHADOW)) << "no report: a plain area";

    auto report = std::make_unique<Test_report>(2);
    Test_report* pages = report.get();
    preview.SetReportSource(std::move(report));
    preview.RunCommand(CRaportPreviewCtrl::cmd_next);
    preview.PaintView(dc, client);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto path =
        (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "report_preview.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, path.string().c_str()));
    EXPECT_EQ(pages->drawn, 1);
    const POINT o = preview.GetPageOrigin();
    EXPECT_EQ(::GetPixel(dc, o.x + 50, o.y + 20) & 0xFFFFFF, RGB(255, 0, 0)) << "the page's own drawing";
    EXPECT_EQ(::GetPixel(dc, o.x + 50, o.y + 80) & 0xFFFFFF, RGB(255, 255, 255)) << "the white sheet";
    EXPECT_EQ(::GetPixel(dc, o.x, o.y + 80) & 0xFFFFFF, RGB(0, 0, 0)) << "its black border";
    EXPECT_EQ(::GetPixel(dc, 2, 2) & 0xFFFFFF, ::GetSysColor(COLOR_BTNSHADOW));

    preview.SetZoom(200);
    preview.PaintView(dc, client);
    const POINT z = preview.GetPageOrigin();
    EXPECT_EQ(::GetPixel(dc, z.x + 250, z.y + 40) & 0xFFFFFF, RGB(255, 0, 0)) << "the drawing zooms";
}

TEST_F(WindowControls, ReportPreviewKeysResetTheZoomOrLayOutAgainAndNothingMore) {
    CRaportPreviewCtrl preview;
    ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 10));
    auto report = std::make_unique<Test_report>(3);
    Test_report* pages = report.get();
    preview.SetReportSource(std::move(report));
    int prints = 0;
    preview.SetPrintSetup([&](Report_print_job&) {
        ++prints;
        return false;
    });
    // A click gives the preview the keys, and zooms in.
    POINT at{150, 100};
    ::ClientToScreen(preview.m_hWnd, &at);
    win32::inject_click(at.x, at.y);
    win32::pump_messages();
    EXPECT_EQ(::GetFocus(), preview.m_hWnd);
    EXPECT_EQ(preview.GetZoom(), 110);
    struct Case {
        const char* what;
        UINT key;
        bool control;
        int zoom_after; // from 150
    } const cases[] = {
        {"Z: 100 per cent", 0x5A, false, 100},
        {"its second code: 100 per cent", 0x7A, false, 100},
        {"G lays out again", 0x47, false, 150},
        {"its second code lays out again", 0x67, false, 150},
        {"page down is not a preview key", VK_NEXT, false, 150},
        {"nor is plus", VK_ADD, false, 150},
        {"nor control-P", 'P', true, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview.SetZoom(150);
        preview.Scroll(SB_HORZ, SB_THUMBPOSITION, 100000);
        const POINT scrolled = preview.GetScroll();
        if (c.control)
            win32::inject_key(VK_CONTROL, true);
        win32::inject_key(c.key, true);
        win32::inject_key(c.key, false);
        if (c.control)
            win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
        EXPECT_EQ(preview.GetZoom(), c.zoom_after);
        if (c.zoom_after == 150)
            EXPECT_EQ(preview.GetScroll().x, scrolled.x) << "the position stays";
        EXPECT_EQ(pages->get_current_page(), 0);
        EXPECT_EQ(prints, 0);
    }
}

TEST_F(WindowControls, ReportPreviewKeepsItsContextMenuRequestFromTheForm) {
    static int form_menus = 0;
    form_menus = 0;
    WNDCLASSA wc{};
    wc.lpszClassName = "PreviewProbeForm";
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CONTEXTMENU)
            ++form_menus;
        return ::DefWindowProcA(w, m, wp, lp);
    };
    ::RegisterClassA(&wc);
    CWnd form;
    form.Attach(::CreateWindowExA(0, "PreviewProbeForm", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr));
    CRaportPreviewCtrl preview;
    ASSERT_TRUE(preview.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &form, 10));
    preview.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(preview.m_hWnd), MAKELPARAM(20, 20));
    EXPECT_EQ(form_menus, 0);
    ::SendMessageA(form.m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.m_hWnd), 0);
    EXPECT_EQ(form_menus, 1) << "the probe hears the form's own requests";
    preview.DestroyWindow();
    ::DestroyWindow(form.Detach());
}

TEST_F(WindowControls, ReportPrintingWritesEveryCopyOfThePagesToTheFileAndSaysWhere) {
    const auto dir = std::filesystem::temp_directory_path() / ("vq-preview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Test_report report(3);
    Report_print_job job;
    job.file = (dir / "pages.pdf").string();
    job.copies = 2;
    std::string told;
    bool failed = true;
    const auto tell = [&](const std::string& text, bool f) {
        told = text;
        failed = f;
    };
    EXPECT_TRUE(CRaportPreviewCtrl::print_to_file_or_queue(job, report, {0, 1, 2, 0, 1, 2}, tell));
    EXPECT_FALSE(failed);
    EXPECT_NE(told.find("6 pagine scritte in \"" + job.file + "\""), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::exists(job.file));
    job.file = (dir / "none" / "pages.pdf").string();
    EXPECT_FALSE(CRaportPreviewCtrl::print_to_file_or_queue(job, report, {0}, tell));
    EXPECT_TRUE(failed);
    EXPECT_NE(told.find("cannot be written"), std::string::npos) << told;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(WindowControls, ReportPrintingPrintsEveryPageOncePerCopyWithEndingsKeptApart) {
    CRaportPreviewCtrl preview;
    preview.SetReportSource(std::make_unique<Test_report>(3));
    std::vector<int> printed;
    Report_print_job seen;
    preview.SetPrintOutput(
        [&](const Report_print_job& job, Report_preview_source&, const std::vector<int>& pages) {
            seen = job;
            printed = pages;
            return true;
        });
    bool cancel = true;
    preview.SetPrintSetup([&](Report_print_job& job) {
        job.copies = 2;
        return !cancel;
    });
    EXPECT_FALSE(preview.Print()) << "a cancelled set-up prints nothing";
    EXPECT_TRUE(printed.empty());
    cancel = false;
    preview.SetFilePrinting(true);
    preview.SetEndings("13,10", "12");
    ASSERT_TRUE(preview.Print());
    EXPECT_EQ(printed, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_TRUE(seen.file_printing);
    EXPECT_EQ(seen.line_ending, (std::vector<int>{13, 10}));
    EXPECT_EQ(seen.page_ending, (std::vector<int>{12}));

    struct Case {
        const char* text;
        std::vector<int> codes;
    } const cases[] = {{"10,10", {10, 10}}, {"13 10", {13, 10}}, {"013", {13}}, {"", {}}, {"x", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(CRaportPreviewCtrl::ParseEndingCodes(c.text), c.codes) << c.text;
}

TEST_F(WindowControls, OleControlRepaintsOnItsRunCodesAndToolButtonKeepsItsNumber) {
    struct Case {
        long code;
        bool repaints;
    } const cases[] = {{1024, true}, {1025, true}, {8, true}, {9, true}, {2, true}, {2048, true}, {4, false}};
    for (const auto& c : cases)
        EXPECT_EQ(COleControl::RepaintsOn(c.code), c.repaints) << c.code;

    COleControl ole;
    ole.Setup("self.Picture", "", nullptr, 0);
    ASSERT_TRUE(ole.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 60}, &parent, 12));
    const int before = ole.GetRepaintCount();
    ole.Run(1025, 0, nullptr, 0);
    ole.Run(4, 0, nullptr, 0);
    EXPECT_EQ(ole.GetRepaintCount(), before + 1);
    ::UpdateWindow(ole.m_hWnd);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto path =
        (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "ole_control.png";
    EXPECT_TRUE(win32::save_window_png(ole.m_hWnd, path.string().c_str()));
    {
        // Its value holds no object (there is no item to read it from): a plain white area.
        const win32::Window_dc dc(ole.m_hWnd);
        for (const POINT p : {POINT{2, 30}, POINT{40, 2}, POINT{40, 30}})
            EXPECT_EQ(::GetPixel(dc.get(), p.x, p.y) & 0xFFFFFF, RGB(255, 255, 255)) << p.x << "," << p.y;
    }
    EXPECT_EQ(ole.GetValue().GetType(), variant::vt_empty);

    // The tool button is a standard button with a number kept for its owner; its own map adds no
    // entries and leads on to the plain window's.
    CVQToolButton tool;
    EXPECT_EQ(tool.GetToolValue(), 0);
    tool.SetToolValue(-7);
    EXPECT_EQ(tool.GetToolValue(), -7);
    ASSERT_TRUE(tool.Create("Tool", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 70, 80, 94}, &parent, 13));
    EXPECT_EQ(tool.GetToolValue(), -7);
    struct Map_probe : CWnd {
        static const AFX_MSGMAP* window_map() { return GetThisMessageMap(); }
    };
    EXPECT_EQ(tool.GetBaseMessageMap(), Map_probe::window_map());
    tool.DestroyWindow();
}

// A chart whose axes give the device point back as values, in the modes of a case.
struct Test_axes : CPositionIndicator::Position_axes {
    Test_axes(bool chart, int h, int v) : chart(chart), h(h), v(v) {}
    bool to_values(long x, long y, double& hx, double& vy) const override {
        hx = hv;
        vy = vv;
        (void)x;
        (void)y;
        return chart;
    }
    int horizontal_mode() const override { return h; }
    int vertical_mode() const override { return v; }
    double location_unit_factor() const override { return 1000; }
    vq_string location_unit() const override { return vq_string("km"); }
    double linear_unit_factor(bool horizontal) const override { return horizontal ? 10 : 100; }
    vq_string linear_unit(bool horizontal) const override { return vq_string(horizontal ? "t" : "m3"); }
    bool chart;
    int h, v;
    double hv = 0, vv = 0;
};

TEST(PositionIndicator, AxisTextsFollowTheModes) {
    struct Case {
        const char* name;
        int h, v;
        double hv, vv;
        const char* text;
    } const cases[] = {
        {"location and percentage", 2, 1, 1234.5, 4567.9, "1.23km, 45.67%   (3,4)"},
        {"linear on both axes", 8, 8, 25, 250, "2.50t, 2.50m3   (3,4)"},
        {"unknown modes", 0, 16, 1, 1, ",    (3,4)"},
    };
    for (const auto& c : cases) {
        Test_axes axes(true, c.h, c.v);
        axes.hv = c.hv;
        axes.vv = c.vv;
        EXPECT_STREQ(CPositionIndicator::position_text(3, 4, &axes).c_str(), c.text) << c.name;
    }
    Test_axes plain(false, 2, 2);
    EXPECT_STREQ(CPositionIndicator::position_text(7, 9, &plain).c_str(), ",    (7,9)") << "not a chart";

    const vq_date day(2025, 3, 3, 14, 30);
    Test_axes dates(true, 4, 1);
    const vq_string text = CPositionIndicator::axis_text(4, static_cast<double>(day.GetData()), true, dates);
    const std::string time = day.GetFormattedDate(8).c_str();
    EXPECT_EQ(std::string(text.c_str()),
              std::string(day.GetFormattedDate(2).c_str()) + (time.size() < 5 ? "  " : " ") + time);
}

TEST(PositionIndicator, ResetsClearThePaneOnce) {
    std::vector<std::string> pane;
    CPositionIndicator indicator([&](const vq_string& t) { pane.push_back(t.c_str()); });
    Test_axes axes(false, 0, 0);
    indicator.OnReset();
    EXPECT_TRUE(pane.empty());
    indicator.show_position(1, 2, &axes);
    indicator.OnReset();
    indicator.OnReset();
    EXPECT_EQ(pane, (std::vector<std::string>{",    (1,2)", ""}));
    indicator.show_position(1, 2, nullptr);
    EXPECT_EQ(pane.size(), 2u) << "over no chart nothing is written";
}

TEST(PositionIndicator, MovesOverTheDrawAreasOfTheGraphicsManagerReachThePane) {
    CGraphicsManager* manager = Graph_resources::get_instance()->m_pGraphicsManager;
    CTimeLocShapeManager chart(manager);
    chart.SetDateRange(vq_date(2025, 3, 3, 8, 0), vq_date(2025, 4, 3, 8, 0));
    chart.SetLocationRange(100.0, 900.0);
    chart.SetDensities(1.0, 1.0, 2.0, 0.5);
    chart.set_location_unit(1000.0, "km");
    CDrawArea area;
    area.SetShapeManager(&chart, false);
    CDrawArea plain;
    std::vector<std::string> pane;
    CPositionIndicator indicator([&](const vq_string& t) { pane.push_back(t.c_str()); });
    indicator.SetGraphMan(manager);

    area.NotifyMouseMove(40, 25);
    ASSERT_EQ(pane.size(), 1u);
    const POINT logical = area.Medium2AreaLP(POINT{40, 25});
    const CTimeLocPoint at = chart.Draw2TimeLoc(logical);
    const std::string date =
        CPositionIndicator::axis_text(4, at.GetTime().GetData(), true, Test_axes(true, 4, 2)).c_str();
    char location[32];
    std::snprintf(location, sizeof location, "%.2f", at.GetLocation() / 1000.0);
    EXPECT_EQ(pane[0], date + ", " + location + "km   (40,25)") << "the location in the chart's unit";
    EXPECT_EQ(indicator.GetObservedArea(), &area);

    // A drawing that is no chart shows only where the mouse is.
    manager->NotifyMouseMove(5, 6, &plain);
    EXPECT_EQ(pane.back(), ",    (5,6)");
    // The mouse leaving another area changes nothing; leaving the one it was over clears the pane, once.
    area.NotifyMouseReset();
    EXPECT_EQ(pane.size(), 2u);
    plain.NotifyMouseReset();
    plain.NotifyMouseReset();
    EXPECT_EQ(pane, (std::vector<std::string>{pane[0], ",    (5,6)", ""}));
    {
        CDrawArea gone;
        gone.NotifyMouseMove(2, 3);
    }
    EXPECT_EQ(pane.back(), "") << "an area that goes takes its position with it";
    EXPECT_EQ(pane.size(), 5u);

    indicator.SetGraphMan(nullptr);
    area.NotifyMouseMove(1, 1);
    EXPECT_EQ(pane.size(), 5u) << "a detached indicator writes nothing";
}

} // namespace

#include "figura/blend.h"
#include "forms/CPictureControl.h"

namespace {

TEST(PictureControl, PicturesKeepTheirProportionsInsideTheFrames) {
    struct Case {
        const char* name;
        RECT area;
        bool keep;
        long ctrl, picture;
        SIZE image;
        RECT expected;
    } const cases[] = {
        {"wide image in a square", {0, 0, 100, 100}, true, 0, 0, {200, 100}, {0, 25, 100, 75}},
        {"tall image in a square", {0, 0, 100, 100}, true, 0, 0, {100, 200}, {25, 0, 75, 100}},
        {"both frames", {0, 0, 100, 100}, false, 1, 1, {200, 100}, {6, 6, 94, 94}},
        {"no size: the whole area", {0, 0, 100, 60}, true, 0, 0, {0, 0}, {0, 0, 100, 60}},
        {"same shape", {0, 0, 100, 50}, true, 0, 0, {200, 100}, {0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        const RECT r = CPictureControl::FitPicture(c.area, c.keep, c.ctrl, c.picture, c.image);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

TEST_F(WindowControls, PicturesArePaintedFittedAndFramedByTheLibrary) {
    // A red picture twice as wide as high.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("vq_wide_" + std::to_string(::getpid()) + ".png"))
            .string();
    {
        const win32::Memory_bitmap wide{win32::Window_dc{nullptr}.get(), 200, 100};
        const RECT all{0, 0, 200, 100};
        const win32::Brush red{::CreateSolidBrush(RGB(255, 0, 0))};
        ::FillRect(wide.dc(), &all, red.get());
        ASSERT_TRUE(win32::detail::save_bitmap_png(wide.bitmap(), file.c_str()));
    }
    CPictureControl picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, &parent, 11));
    ASSERT_TRUE(picture.LoadPictureFile(file));
    const RECT client{0, 0, 100, 100};
    const win32::Memory_bitmap shown{win32::Window_dc{nullptr}.get(), 100, 100};
    picture.PaintPicture(shown.dc(), client);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(::GetPixel(shown.dc(), 50, 24) & 0xFFFFFF, face) << "100 by 50, 25 down";
    EXPECT_EQ(::GetPixel(shown.dc(), 50, 25) & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(shown.dc(), 50, 74) & 0xFFFFFF, RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(shown.dc(), 50, 75) & 0xFFFFFF, face);

    // The frame styles are the library's: the control draws what DrawFrame draws.
    picture.SetKeepProportions(false);
    picture.SetCtrlFrame(3);
    picture.SetPictureFrame(2);
    picture.PaintPicture(shown.dc(), client);
    const win32::Memory_bitmap expected{win32::Window_dc{nullptr}.get(), 100, 100};
    ::FillRect(expected.dc(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
    DrawFrame(expected.dc(), client, 3, 0xFFFFFFFF);
    DrawFrame(expected.dc(), RECT{3, 3, 97, 97}, 2, 0xFFFFFFFF);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if ((x < 6 || x >= 94 || y < 6 || y >= 94) &&
                (::GetPixel(shown.dc(), x, y) & 0xFFFFFF) != (::GetPixel(expected.dc(), x, y) & 0xFFFFFF))
                ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(::GetPixel(shown.dc(), 50, 50) & 0xFFFFFF, RGB(255, 0, 0)) << "the picture fills the inside";
    picture.DestroyWindow();
    std::remove(file.c_str());
}

TEST(PictureControl, AHiddenPictureIsNotReloadedAndAMissingFileShowsTheFace) {
    CPictureControl picture;
    picture.SetControlState(CFitDlgControl::state_hidden);
    const int loads = picture.GetLoadCount();
    picture.OnPictureChanged();
    EXPECT_EQ(picture.GetLoadCount(), loads);
    picture.SetControlState(CFitDlgControl::state_normal);
    picture.OnPictureChanged();
    EXPECT_EQ(picture.GetLoadCount(), loads + 1);
    EXPECT_FALSE(picture.LoadPictureFile("/nonexistent/picture.png"));
    EXPECT_EQ(picture.GetImageSize().cx, 0);
}

} // namespace
