// The small pieces of the forms: fitting a picture into a rectangle, the modal counter while modal loops
// run, the status bar and the grid tool.
#include "forms_fixture.h"

#include "controls/Modal_counter_guard.h"
#include "figura/packed_picture.h"
#include "forms/CVQGridTool.h"
#include "forms/CVQStatusBar.h"

#include "entity_grids/CVQGridControl.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "vqcore/informer.h"
#include "vqframe/CVQMDIFrame.h"
#include "win32/ctl_common.h"
#include "win32/tests/pictures.h"
#include "win32/win32_clipboard.h"

#include <cstdlib>
#include <optional>

namespace {

using namespace formstest;

TEST(Image_stretch, ModesFitThePictureFromTheTopLeftCorner) {
    struct Case {
        const char* what;
        int iw, ih;
        std::uint32_t mode;
        int w, h;
    } const cases[] = {
        {"picture size", 100, 50, 0, 100, 50},
        {"proportional covers, a wide picture", 100, 50, 1, 400, 200},
        {"proportional covers, a tall picture", 50, 100, 1, 200, 400},
        {"proportional, half up", 300, 199, 1, 302, 200},
        {"stretch", 100, 50, 2, 200, 200},
        {"fit width", 100, 50, 3, 200, 100},
        {"fit height", 100, 50, 4, 400, 200},
        {"stretch above 4", 100, 50, 5, 200, 200},
        {"unknown mode", 100, 50, 7, 200, 200},
        {"half up", 3, 7, 3, 200, 467},
        {"no width: proportional unchanged", 0, 50, 1, 200, 200},
        {"no width: fit width unchanged", 0, 50, 3, 200, 200},
        {"no width: fit height unchanged", 0, 50, 4, 200, 200},
        {"no width: picture size", 0, 50, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT r{10, 20, 210, 220};
        figura::apply_image_stretch_mode(r, c.iw, c.ih, c.mode);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right - r.left, c.w);
        EXPECT_EQ(r.bottom - r.top, c.h);
    }
    RECT empty{5, 5, 5, 5};
    figura::apply_image_stretch_mode(empty, 100, 50, 1);
    EXPECT_EQ(empty.right, 5) << "an empty rectangle stays empty";
}

class Counting_frame : public CVQMDIFrame {};

TEST(Modal_counter, NestedGuardsCountOnceEachAndNeverGoBelowZero) {
    CWinApp app;
    auto* frame = new Counting_frame;
    ASSERT_TRUE(
        frame->CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    app.m_pMainWnd = frame;
    {
        std::optional<Modal_counter_guard> outer(std::in_place), inner(std::in_place);
        EXPECT_EQ(frame->GetModalCounter(), 2);
        outer.reset(); // guards may end in any order
        EXPECT_EQ(frame->GetModalCounter(), 1);
        inner.reset();
        EXPECT_EQ(frame->GetModalCounter(), 0);
    }
    frame->DecModalCounter();
    EXPECT_EQ(frame->GetModalCounter(), 0);
    // A guard whose frame went away meanwhile lowers nothing.
    std::optional<Modal_counter_guard> orphan(std::in_place);
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
    orphan.reset();
    { Modal_counter_guard none; } // no main window: nothing to count
}

class Tip_informer : public Stderr_informer {
public:
    Tip_informer() : m_previous(informer) { informer = this; }
    ~Tip_informer() override { informer = m_previous; }
    void show_tooltip(int id, int delay, int x, int y, vq_string& text) override {
        tips.push_back({id, delay, x, y, text.str()});
    }
    struct Tip {
        int id, delay, x, y;
        std::string text;
    };
    std::vector<Tip> tips;

private:
    User_informer* m_previous;
};

TEST(Status_bar, HintsShowAsTooltipsAndAClickCopiesThem) {
    Tip_informer tips;
    const HWND frame = make_host(600, 200);
    CWinApp app;
    CWnd main;
    main.Attach(frame);
    app.m_pMainWnd = &main;
    CVQStatusBar bar;
    ASSERT_TRUE(bar.CreateEx(&main, SBARS_SIZEGRIP));
    EXPECT_NE(bar.GetStyle() & SBARS_SIZEGRIP, 0u) << "the control styles reach the window";
    const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(panes, 3));
    ::SetWindowPos(bar.GetSafeHwnd(), nullptr, 0, 0, 600, 22, SWP_NOZORDER);
    for (int i = 1; i < 3; ++i)
        bar.SetPaneInfo(i, ID_SEPARATOR, 0, 100);
    bar.SetPaneHint(1, vq_string("Calendar: Standard 5 days"));
    RECT hinted{}, plain{};
    bar.GetItemRect(1, &hinted);
    bar.GetItemRect(0, &plain);
    const POINT on_hint{(hinted.left + hinted.right) / 2, (hinted.top + hinted.bottom) / 2};
    const POINT on_plain{plain.left + 5, (plain.top + plain.bottom) / 2};
    ASSERT_EQ(bar.HintPaneAt(on_hint), 1);
    EXPECT_EQ(bar.HintPaneAt(on_plain), -1);
    EXPECT_TRUE(bar.GetPaneHint(2).str().empty());

    const auto move = [&](POINT p) {
        ::SendMessageA(bar.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    };
    move(on_hint);
    move(on_hint);
    ASSERT_EQ(tips.tips.size(), 2u) << "resting on a hint shows it at every move";
    POINT screen = on_hint;
    ::ClientToScreen(bar.GetSafeHwnd(), &screen);
    EXPECT_EQ(tips.tips[0].id, CVQStatusBar::hint_tooltip_id);
    EXPECT_EQ(tips.tips[0].delay, 100);
    EXPECT_EQ(tips.tips[0].x, screen.x);
    EXPECT_EQ(tips.tips[0].text, "Calendar: Standard 5 days");
    move(on_plain);
    EXPECT_EQ(status_bar_last_hint_point().x, on_plain.x);
    move(on_plain);
    EXPECT_EQ(tips.tips.size(), 2u);

    win32::detail::clipboard_set_text("before");
    ::SendMessageA(bar.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on_plain.x, on_plain.y));
    EXPECT_EQ(win32::detail::clipboard_text(), "before") << "a pane without a hint copies nothing";
    ::SendMessageA(bar.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on_hint.x, on_hint.y));
    EXPECT_EQ(win32::detail::clipboard_text(), "Calendar: Standard 5 days");
    EXPECT_EQ(::GetClipboardOwner(), frame) << "the main window owns the copied hint";
    bar.SetPaneText(1, "Standard 5 days");
    bar.SetPaneText(2, "Week 12");
    ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(win32::save_window_png(bar.GetSafeHwnd(), png_path("forms_status_bar.png").c_str()));
    bar.DestroyWindow();
    app.m_pMainWnd = nullptr;
    main.Detach();
    ::DestroyWindow(frame);
}

TEST(Grid_tool, DropsUnderTheCellAndGrowsFromTheCornerAwayFromIt) {
    const RECT work{0, 0, 800, 600};
    const RECT window{0, 0, 200, 150};
    struct Case {
        const char* what;
        RECT cell;
        SIZE requested;
        RECT expected;
        int corner;
    } const cases[] = {
        {"under the cell", {100, 100, 160, 120}, {0, 0}, {100, 120, 300, 270}, HTBOTTOMRIGHT},
        {"right-aligned at the right edge", {700, 100, 760, 120}, {0, 0}, {560, 120, 760, 270}, HTBOTTOMLEFT},
        {"above the cell at the bottom", {100, 500, 160, 520}, {0, 0}, {100, 350, 300, 500}, HTTOPRIGHT},
        {"both", {700, 500, 760, 520}, {0, 0}, {560, 350, 760, 500}, HTTOPLEFT},
        {"as wide as a wider cell", {100, 100, 400, 120}, {0, 0}, {100, 120, 400, 270}, HTBOTTOMRIGHT},
        {"the requested size", {100, 100, 160, 120}, {250, 80}, {100, 120, 350, 200}, HTBOTTOMRIGHT},
        {"cut at the work area", {10, 100, 60, 120}, {900, 0}, {10, 120, 800, 270}, HTBOTTOMRIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t placement = 0;
        const RECT r = CVQGridTool::ComputePlacement(window, c.cell, c.requested, work, placement);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(CVQGridTool::ResizeCorner(placement), c.corner);
    }
    // Dragging never brings the moving edges within 20 pixels of the fixed ones.
    const RECT tool{100, 120, 300, 270};
    RECT r = CVQGridTool::ResizeTo(tool, POINT{110, 130}, CVQGridTool::align_left | CVQGridTool::below);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 270);
    r = CVQGridTool::ResizeTo(tool, POINT{400, 330}, CVQGridTool::align_left | CVQGridTool::below);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 330);
    r = CVQGridTool::ResizeTo(tool, POINT{50, 60}, CVQGridTool::align_right | CVQGridTool::above);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 300);
}

TEST(Grid_tool, TheGridKeepsItsMarginsFromTheFirstResizeAndAPressOutsideEndsTheTool) {
    const HWND host = make_host(800, 600);
    for (int round = 0; round < 2; ++round) { // a second tool measures from its own start
        SCOPED_TRACE(round);
        CVQGridTool tool(CWnd::FromHandle(host));
        tool.SetCellRect(RECT{100, 100, 160, 120});
        tool.SetRequestedSize(SIZE{300, 200});
        ASSERT_TRUE(tool.Create(CWnd::FromHandle(host)));
        CVQGridControl* grid = tool.GetGridControl();
        ASSERT_NE(grid, nullptr);
        RECT client{}, g{};
        ::GetClientRect(tool.GetSafeHwnd(), &client);
        ::GetWindowRect(grid->GetSafeHwnd(), &g);
        POINT br{g.right, g.bottom};
        ::ScreenToClient(tool.GetSafeHwnd(), &br);
        RECT w{};
        ::GetWindowRect(tool.GetSafeHwnd(), &w);
        EXPECT_EQ(w.left, 100);
        EXPECT_EQ(w.top, 120);
        EXPECT_EQ(w.right - w.left, 300) << "placed at the requested size";
        // The placeholder's margin to the right and bottom edges survives the resize.
        const int right_margin = client.right - br.x, bottom_margin = client.bottom - br.y;
        EXPECT_GE(right_margin, 0);
        EXPECT_LT(right_margin, 10);
        EXPECT_LT(bottom_margin, 10);
        ::SetWindowPos(tool.GetSafeHwnd(), nullptr, 0, 0, 360, 250, SWP_NOMOVE | SWP_NOZORDER);
        ::GetClientRect(tool.GetSafeHwnd(), &client);
        ::GetWindowRect(grid->GetSafeHwnd(), &g);
        br = POINT{g.right, g.bottom};
        ::ScreenToClient(tool.GetSafeHwnd(), &br);
        EXPECT_EQ(client.right - br.x, right_margin);
        EXPECT_EQ(client.bottom - br.y, bottom_margin);
        if (round == 0) {
            ::RedrawWindow(tool.GetSafeHwnd(), nullptr, nullptr,
                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_TRUE(win32::save_window_png(tool.GetSafeHwnd(), png_path("forms_grid_tool.png").c_str()));
        }
        // A press outside the tool closes it.
        const HWND h = tool.GetSafeHwnd();
        POINT outside{700, 500};
        ::ScreenToClient(h, &outside);
        ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(outside.x, outside.y));
        EXPECT_FALSE(::IsWindow(h));
    }
    ::DestroyWindow(host);
}

} // namespace
