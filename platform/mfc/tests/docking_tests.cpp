// Docking and floating of control bars in the test application's main frame, its layout, and the menu
// the main frame shows for its active child.
#include "testapp_fixture.h"
#include "win32/input_injection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testapp {
namespace {

class DockTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_main = new CDockMainFrame;
        ASSERT_TRUE(m_main->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_main->MoveWindow(0, 0, 800, 560);
        app().m_pMainWnd = m_main;
        m_main->ShowWindow(SW_SHOW);
        m_hwnd = m_main->m_hWnd;
    }
    void TearDown() override {
        app().m_answers.assign(8, IDNO);
        if (::IsWindow(m_hwnd) && CWnd::FromHandlePermanent(m_hwnd) == m_main)
            m_main->SendMessage(WM_CLOSE);
        AppTest::TearDown();
    }
    CPlanDoc* new_child_doc() { return static_cast<CPlanDoc*>(mdi_template()->OpenDocumentFile(nullptr)); }
    // A window's rectangle in the main frame's client coordinates.
    CRect placed(HWND h) const {
        CRect r;
        ::GetWindowRect(h, &r);
        m_main->ScreenToClient(&r);
        return r;
    }
    CRect placed(CWnd& w) const { return placed(w.m_hWnd); }
    CDockBar* dock(UINT id) const { return DYNAMIC_DOWNCAST(CDockBar, m_main->GetControlBar(id)); }
    CRect client() const {
        CRect r;
        m_main->GetClientRect(&r);
        return r;
    }
    CRect mdi() const { return placed(m_main->m_hWndMDIClient); }
    // A small bar of dialog controls (240 x 20 units) for the row tests.
    static void make_bar(CDialogBar& bar, CFrameWnd* frame, UINT id) {
        ASSERT_TRUE(bar.Create(frame, 102, CBRS_TOP, id));
        bar.EnableDocking(CBRS_ALIGN_ANY);
    }

    CDockMainFrame* m_main = nullptr;
    HWND m_hwnd = nullptr;
};

TEST_F(DockTest, StatusBarAtTheBottomDockBarsAlongTheEdgesClientInTheRest) {
    const CRect c = client();
    const CRect status = placed(m_main->m_wndStatusBar);
    const CRect top = placed(*dock(AFX_IDW_DOCKBAR_TOP));
    const CRect bottom = placed(*dock(AFX_IDW_DOCKBAR_BOTTOM));
    const CRect left = placed(*dock(AFX_IDW_DOCKBAR_LEFT));
    const CRect right = placed(*dock(AFX_IDW_DOCKBAR_RIGHT));
    const CRect tool = placed(m_main->m_wndToolBar);
    const CRect plan = placed(m_main->m_wndPlanBar);

    EXPECT_EQ(status, CRect(0, c.bottom - status.Height(), c.right, c.bottom));
    EXPECT_GT(status.Height(), 0);
    // The tool bar keeps its own length at the start of the top row.
    EXPECT_EQ(top, CRect(0, 0, c.right, tool.Height()));
    EXPECT_EQ(tool.TopLeft(), CPoint(0, 0));
    EXPECT_LT(tool.right, c.right / 2);
    EXPECT_EQ(bottom, CRect(0, status.top, c.right, status.top)); // empty: no depth
    EXPECT_EQ(left, CRect(0, top.bottom, plan.Width(), status.top));
    EXPECT_EQ(right, CRect(c.right, top.bottom, c.right, status.top));
    EXPECT_EQ(plan, CRect(0, top.bottom, m_main->m_wndPlanBar.m_sizeDefault.cx, status.top)); // clamped
    EXPECT_EQ(mdi(), CRect(left.right, top.bottom, c.right, status.top));

    // Each bar knows its dock bar, its edge and its frame.
    EXPECT_EQ(m_main->m_wndToolBar.m_pDockBar, dock(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(::GetParent(m_main->m_wndToolBar.m_hWnd), dock(AFX_IDW_DOCKBAR_TOP)->m_hWnd);
    EXPECT_EQ(m_main->m_wndToolBar.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
    EXPECT_EQ(m_main->m_wndPlanBar.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
    EXPECT_FALSE(m_main->m_wndPlanBar.IsFloating());
    EXPECT_EQ(m_main->m_wndPlanBar.GetDockingFrame(), m_main);
    EXPECT_EQ(m_main->GetControlBar(ID_BAR_PLAN), &m_main->m_wndPlanBar);

    // A bigger frame lays out again.
    m_main->MoveWindow(0, 0, 900, 600);
    EXPECT_EQ(mdi(), CRect(left.right, top.bottom, client().right, placed(m_main->m_wndStatusBar).top));
}

TEST_F(DockTest, DockControlBarTakesTheEdgeOfTheIdOrTheFirstTheBarAllows) {
    CDialogBar& bar = m_main->m_wndPlanBar;
    struct Case {
        UINT id;
        DWORD allowed;
        UINT expected;
    };
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_RIGHT},
        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_BOTTOM},
        {0, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_LEFT},
        {0, CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
        {0, CBRS_ALIGN_BOTTOM | CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_BOTTOM},
        {0, CBRS_ALIGN_ANY, AFX_IDW_DOCKBAR_TOP},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        bar.EnableDocking(k.allowed);
        m_main->DockControlBar(&bar, k.id);
        CDockBar* target = dock(k.expected);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(bar.m_pDockBar, target);
        EXPECT_EQ(::GetParent(bar.m_hWnd), target->m_hWnd);
        EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, mfc::detail::align_for_dock_bar_id(k.expected));
        EXPECT_EQ(target->GetDockedCount(), k.expected == AFX_IDW_DOCKBAR_TOP ? 2 : 1);

        // The dock bar holding the bar sits on its edge and the client keeps clear of it.
        const CRect r = placed(*target);
        const CRect m = mdi();
        const CRect c = client();
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&r, &m));
        switch (k.expected) {
        case AFX_IDW_DOCKBAR_RIGHT:
            EXPECT_EQ(r.right, c.right);
            EXPECT_EQ(m.right, r.left);
            break;
        case AFX_IDW_DOCKBAR_BOTTOM:
            EXPECT_EQ(r.bottom, placed(m_main->m_wndStatusBar).top);
            EXPECT_EQ(m.bottom, r.top);
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(m.left, r.right);
            break;
        default: // a second row under the tool bar's
            EXPECT_EQ(placed(bar).top, placed(m_main->m_wndToolBar).bottom);
            EXPECT_EQ(m.top, r.bottom);
            break;
        }
    }
    // An edge the frame never enabled docks nothing.
    CFrameWnd* plain = new CPlanFrame;
    ASSERT_TRUE(plain->Create(nullptr, "plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    CDialogBar other;
    make_bar(other, plain, 0xE820);
    plain->DockControlBar(&other);
    EXPECT_EQ(other.m_pDockBar, nullptr);
    plain->EnableDocking(CBRS_ALIGN_BOTTOM);
    plain->DockControlBar(&other);
    EXPECT_EQ(other.m_pDockBar, plain->GetControlBar(AFX_IDW_DOCKBAR_BOTTOM));
    // Docked in another frame, the bar belongs to that one and outlives the first.
    m_main->DockControlBar(&other, AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(plain->m_listControlBars.Find(&other), nullptr);
    EXPECT_NE(m_main->m_listControlBars.Find(&other), nullptr);
    EXPECT_EQ(other.GetOwner(), m_main);
    plain->DestroyWindow();
    EXPECT_TRUE(::IsWindow(other.m_hWnd));
    EXPECT_EQ(other.m_pDockSite, m_main);
}

TEST_F(DockTest, RowsFollowTheRectangleABarIsDockedAt) {
    m_main->MoveWindow(0, 0, 1400, 560); // room for two bars in a row
    CDialogBar a, b, c;
    make_bar(a, m_main, 0xE820);
    make_bar(b, m_main, 0xE821);
    make_bar(c, m_main, 0xE822);
    CDockBar* top = dock(AFX_IDW_DOCKBAR_TOP);
    CToolBar* tool = &m_main->m_wndToolBar;

    // Without a rectangle: a new last row.
    m_main->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(placed(a).top, placed(*tool).bottom);
    // Beside a, in its row.
    CRect beside;
    a.GetWindowRect(&beside);
    beside.OffsetRect(beside.Width() + 10, 0);
    m_main->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP, &beside);
    EXPECT_EQ(placed(b).top, placed(a).top);
    EXPECT_EQ(placed(b).left, placed(a).right + 10);
    // Above every row: a new first row, pushing the others down.
    CRect above;
    top->GetWindowRect(&above);
    above.bottom = above.top;
    above.top -= 20;
    above.OffsetRect(300, 0);
    m_main->DockControlBar(&c, AFX_IDW_DOCKBAR_TOP, &above);
    EXPECT_EQ(placed(c).top, 0);
    EXPECT_EQ(placed(c).left, 300) << "a bar docked at a rectangle stands where it starts, as saved";
    m_main->RecalcLayout();
    EXPECT_EQ(placed(c).left, 300);
    EXPECT_EQ(placed(*tool).top, placed(c).bottom);
    EXPECT_EQ(top->m_arrBars.GetSize(), 8);
    const void* rows[] = {nullptr, &c, nullptr, tool, nullptr, &a, &b, nullptr};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(top->m_arrBars[i], rows[i]) << i;
    EXPECT_EQ(mdi().top, placed(a).bottom);

    // A bar leaving its row keeps the row; the last one leaving drops it.
    m_main->DockControlBar(&a, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(top->m_arrBars.GetSize(), 7);
    b.DestroyWindow();
    EXPECT_EQ(top->m_arrBars.GetSize(), 5);
    EXPECT_EQ(top->FindBar(&b), -1);
    EXPECT_EQ(m_main->m_listControlBars.Find(&b), nullptr);
    app().OnIdle(0); // the gap closes when the thread idles
    EXPECT_EQ(mdi().top, placed(*tool).bottom);
    // A dock bar's bars stay put when a bar goes with its object rather than its window.
    {
        CDialogBar d;
        make_bar(d, m_main, 0xE823);
        m_main->DockControlBar(&d, AFX_IDW_DOCKBAR_TOP);
        EXPECT_EQ(top->GetDockedCount(), 3);
    }
    EXPECT_EQ(top->GetDockedCount(), 2);
    EXPECT_EQ(m_main->GetControlBar(0xE823), nullptr);
}

TEST_F(DockTest, FloatingBarLivesInAMiniFrameAndDocksBack) {
    ASSERT_NE(new_child_doc(), nullptr);
    CDialogBar& bar = m_main->m_wndPlanBar;
    m_main->FloatControlBar(&bar, CPoint(300, 200));
    ASSERT_TRUE(bar.IsFloating());
    auto* mini = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, bar.GetDockingFrame());
    ASSERT_NE(mini, nullptr);
    const HWND miniHwnd = mini->m_hWnd;
    EXPECT_NE(bar.GetBarStyle() & CBRS_FLOATING, 0u);
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_EQ(::GetParent(miniHwnd), m_hwnd); // owned by the main frame
    CRect outer, inner;
    mini->GetWindowRect(&outer);
    mini->GetClientRect(&inner);
    EXPECT_EQ(outer.TopLeft(), CPoint(300, 200));
    EXPECT_EQ(inner.Size(), bar.m_sizeDefault);
    CString caption;
    mini->GetWindowText(caption);
    EXPECT_EQ(caption, "Attività");
    EXPECT_EQ(mdi().left, 0); // the left edge is empty now

    // Commands of the floating bar take the main frame's route; idle updates reach it.
    log().clear();
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(ID_ALL, BN_CLICKED), 0);
    EXPECT_EQ(log(), std::vector<std::string>{"V"});
    app().OnIdle(0);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(bar.m_hWnd, ID_UI_NONE)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar.m_hWnd, ID_ALL)));

    // Floating again moves the same mini frame.
    m_main->FloatControlBar(&bar, CPoint(120, 90));
    EXPECT_EQ(bar.GetDockingFrame()->m_hWnd, miniHwnd);
    mini->GetWindowRect(&outer);
    EXPECT_EQ(outer.TopLeft(), CPoint(120, 90));

    // Docked again, the empty mini frame hides and goes at the next idle time.
    m_main->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(bar.GetBarStyle() & CBRS_FLOATING, 0u);
    EXPECT_FALSE(::IsWindowVisible(miniHwnd));
    EXPECT_EQ(placed(bar).right, client().right);
    app().OnIdle(0);
    EXPECT_FALSE(::IsWindow(miniHwnd));
    EXPECT_EQ(bar.GetDockingFrame(), m_main);

    // A bar floating when the main frame closes goes with it.
    m_main->FloatControlBar(&bar, CPoint(50, 50));
    const HWND again = bar.GetDockingFrame()->m_hWnd;
    app().m_answers.assign(4, IDNO);
    m_main->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(again));
    EXPECT_FALSE(::IsWindow(m_hwnd));
}

TEST_F(DockTest, ShowControlBarHidesBarsAndTheirMiniFrames) {
    CToolBar& tool = m_main->m_wndToolBar;
    CDialogBar& plan = m_main->m_wndPlanBar;
    CRecordingCmdUI ui;
    ui.m_nID = ID_VIEW_TOOLBAR;

    m_main->ShowControlBar(&tool, FALSE, FALSE);
    EXPECT_EQ(mdi().top, 0);
    EXPECT_TRUE(ui.DoUpdate(m_main, TRUE));
    EXPECT_EQ(ui.m_check, 0);
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW_TOOLBAR, 0), 0);
    EXPECT_TRUE(tool.IsVisible());
    EXPECT_EQ(mdi().top, placed(tool).bottom);
    EXPECT_TRUE(ui.DoUpdate(m_main, TRUE));
    EXPECT_EQ(ui.m_check, 1);

    // Delayed: the layout follows when the thread idles.
    const int left = mdi().left;
    ASSERT_GT(left, 0);
    m_main->ShowControlBar(&plan, FALSE, TRUE);
    EXPECT_EQ(mdi().left, left);
    app().OnIdle(0);
    EXPECT_EQ(mdi().left, 0);
    m_main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_BAR_PLAN, 0), 0);
    EXPECT_EQ(mdi().left, left);

    // Closing a mini frame hides its bars and keeps the frame for when they come back.
    m_main->FloatControlBar(&plan, CPoint(200, 150));
    CFrameWnd* mini = plan.GetDockingFrame();
    const HWND miniHwnd = mini->m_hWnd;
    mini->SendMessage(WM_CLOSE);
    EXPECT_FALSE(plan.IsVisible());
    EXPECT_FALSE(::IsWindowVisible(miniHwnd));
    app().OnIdle(0);
    ASSERT_TRUE(::IsWindow(miniHwnd));
    m_main->ShowControlBar(&plan, TRUE, FALSE);
    EXPECT_TRUE(::IsWindowVisible(miniHwnd));
    EXPECT_TRUE(plan.IsFloating());
}

TEST_F(DockTest, DraggingABarFloatsItAndDropsItOnAnEdge) {
    CDialogBar& plan = m_main->m_wndPlanBar;
    // A spot of the bar's own background, below its controls.
    CRect r;
    plan.GetClientRect(&r);
    CPoint grip(r.Width() / 2, r.bottom - 6);
    ASSERT_EQ(::ChildWindowFromPoint(plan.m_hWnd, grip), plan.m_hWnd);
    plan.ClientToScreen(&grip);
    CRect start;
    plan.GetWindowRect(&start);
    auto drag = [](CPoint from, CPoint to, bool escape) {
        win32::inject_mouse_button(from.x, from.y, win32::Button::left, true);
        win32::inject_mouse_move((from.x + to.x) / 2, (from.y + to.y) / 2);
        win32::inject_mouse_move(to.x, to.y);
        if (escape)
            win32::inject_key(VK_ESCAPE, true);
        win32::inject_mouse_button(to.x, to.y, win32::Button::left, false);
        win32::pump_messages();
    };

    // Into the middle of the frame: the bar floats where it was let go.
    const CPoint middle(420, 300);
    drag(grip, middle, true); // Escape: nothing happens
    EXPECT_FALSE(plan.IsFloating());
    drag(grip, middle, false);
    ASSERT_TRUE(plan.IsFloating());
    CRect now;
    plan.GetWindowRect(&now);
    EXPECT_EQ(now.TopLeft(), start.TopLeft() + (middle - grip));

    // By the mini frame's caption: the frame follows the cursor.
    CRect frameRect;
    plan.GetDockingFrame()->GetWindowRect(&frameRect);
    const CPoint caption(frameRect.left + 12, frameRect.top + 8);
    drag(caption, caption + CSize(30, 40), false);
    ASSERT_TRUE(plan.IsFloating());
    CRect moved;
    plan.GetDockingFrame()->GetWindowRect(&moved);
    EXPECT_EQ(moved.TopLeft(), frameRect.TopLeft() + CSize(30, 40));
    plan.GetWindowRect(&now);

    // Onto the right edge: it docks there.
    CPoint grip2(now.Width() / 2, now.Height() - 6);
    plan.ClientToScreen(&grip2);
    CRect right = dock(AFX_IDW_DOCKBAR_RIGHT)->GetDockingRect();
    drag(grip2, CPoint(right.CenterPoint().x, 300), false);
    EXPECT_FALSE(plan.IsFloating());
    EXPECT_EQ(plan.m_pDockBar, dock(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_EQ(placed(plan).right, client().right);
    EXPECT_EQ(placed(plan).top, placed(*dock(AFX_IDW_DOCKBAR_RIGHT)).top)
        << "a bar let go into a row of its own starts at the row's beginning";

    // The tool bar's buttons stay buttons: a press on one drags nothing.
    CRect button;
    m_main->m_wndToolBar.GetItemRect(0, &button);
    CPoint onButton = button.CenterPoint();
    m_main->m_wndToolBar.ClientToScreen(&onButton);
    drag(onButton, middle, false);
    EXPECT_EQ(m_main->m_wndToolBar.m_pDockBar, dock(AFX_IDW_DOCKBAR_TOP));
}

TEST_F(DockTest, ToolBarStandsUprightOnASideEdgeAndLiesFlatOnTop) {
    CToolBar& tool = m_main->m_wndToolBar;
    const int count = tool.GetCount();
    ASSERT_GT(count, 2);
    auto button_rects = [&] {
        std::vector<CRect> rects(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            tool.GetItemRect(i, &rects[static_cast<std::size_t>(i)]);
        return rects;
    };

    m_main->DockControlBar(&tool, AFX_IDW_DOCKBAR_LEFT);
    const CRect upright = placed(tool);
    EXPECT_GT(upright.Height(), upright.Width());
    CRect inside(0, 0, upright.Width(), upright.Height());
    for (const CRect& r : button_rects()) {
        EXPECT_EQ(r.left, button_rects().front().left) << "one column";
        CRect common;
        EXPECT_TRUE(common.IntersectRect(&r, &inside) && common == r) << "nothing clipped";
    }

    m_main->DockControlBar(&tool, AFX_IDW_DOCKBAR_TOP);
    const CRect flat = placed(tool);
    EXPECT_GT(flat.Width(), flat.Height());
    const std::vector<CRect> row = button_rects();
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_EQ(row[i].top, row.front().top) << "one row again";

    // Changing a button's style keeps its picture and command.
    const int last = count - 1;
    TBBUTTON before{}, after{};
    ::SendMessageA(tool.m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&before));
    tool.SetButtonStyle(last, TBSTYLE_CHECK);
    ::SendMessageA(tool.m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.iBitmap, before.iBitmap);
    EXPECT_EQ(after.idCommand, before.idCommand);
}

TEST_F(DockTest, CommandsFromADockedToolBarReachTheFrame) {
    // The tool bar tells its parent, now the dock bar, which passes the command to the frame.
    log().clear();
    ::SendMessageA(::GetParent(m_main->m_wndToolBar.m_hWnd), WM_COMMAND, MAKEWPARAM(ID_APP_ONLY, BN_CLICKED),
                   reinterpret_cast<LPARAM>(m_main->m_wndToolBar.m_hWnd));
    EXPECT_EQ(log(), std::vector<std::string>{"A"});
    // Idle updates still reach the docked tool bar.
    ASSERT_NE(new_child_doc(), nullptr);
    app().OnIdle(0);
    EXPECT_NE(::SendMessageA(m_main->m_wndToolBar.m_hWnd, TB_ISBUTTONCHECKED, ID_UI_VIEW, 0), 0);
    EXPECT_EQ(::SendMessageA(m_main->m_wndToolBar.m_hWnd, TB_ISBUTTONENABLED, ID_UI_NONE, 0), 0);
}

TEST_F(DockTest, MainFrameShowsTheActiveChildsMenuAndItsOwnWithoutChildren) {
    const HMENU own = m_main->m_hMenuDefault;
    const HMENU shared = mdi_template()->m_hMenuShared;
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, shared);
    EXPECT_EQ(::GetMenu(m_hwnd), own);
    HMENU windowPopup = m_main->GetWindowMenuPopup(shared);
    ASSERT_NE(windowPopup, nullptr);
    EXPECT_EQ(m_main->GetWindowMenuPopup(own), nullptr); // no window commands in it
    const int fixedItems = ::GetMenuItemCount(windowPopup);

    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(::GetMenu(m_hwnd), shared);
    // The window popup lists the children after a separator.
    EXPECT_EQ(::GetMenuItemCount(windowPopup), fixedItems + 3);
    char text[64] = {};
    ::GetMenuStringA(windowPopup, static_cast<UINT>(fixedItems + 1), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(CString(text), "&1 " + one->GetTitle());

    frame_of(two)->SendMessage(WM_CLOSE);
    EXPECT_EQ(::GetMenu(m_hwnd), shared);
    frame_of(one)->SendMessage(WM_CLOSE);
    EXPECT_EQ(::GetMenu(m_hwnd), own);
    EXPECT_EQ(::GetMenuItemCount(windowPopup), fixedItems);

    // The main frame closing with a child open leaves the template's menu alive.
    ASSERT_NE(new_child_doc(), nullptr);
    EXPECT_EQ(::GetMenu(m_hwnd), shared);
    app().m_answers.assign(4, IDNO);
    m_main->SendMessage(WM_CLOSE);
    ASSERT_FALSE(::IsWindow(m_hwnd));
    EXPECT_TRUE(::IsMenu(shared));
    EXPECT_EQ(::GetMenuItemCount(windowPopup), fixedItems);
}

TEST_F(DockTest, PictureOfTheTestApplication) {
    CPlanDoc* one = new_child_doc();
    CPlanDoc* two = new_child_doc();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->m_text = "Fondazioni";
    two->m_text = "Strutture";
    CWnd* list = m_main->m_wndPlanBar.GetDlgItem(ID_PLAN_LIST);
    ASSERT_NE(list, nullptr);
    for (const char* name : {"Scavo", "Fondazioni", "Strutture", "Tamponamenti", "Impianti", "Finiture"})
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    list->SendMessage(LB_SETCURSEL, 1);
    m_main->MDICascade();
    drain(); // the idle message the frame posted for its status bar
    app().OnIdle(0);
    EXPECT_EQ(m_main->m_wndStatusBar.GetPaneText(0), "Ready");
    m_main->RedrawWindow(nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);

    // Into the test's folder, and also where VQ_SHOT_DIR says when it is set.
    auto shoot = [this](HWND h, const char* name) {
        ASSERT_TRUE(win32::save_window_png(h, path(name).c_str()));
        EXPECT_GT(std::filesystem::file_size(path(name)), 0u);
        if (const char* dir = std::getenv("VQ_SHOT_DIR")) {
            const std::filesystem::path shot = std::filesystem::path(dir) / (std::string("mfc_") + name);
            EXPECT_TRUE(win32::save_window_png(h, shot.c_str()));
        }
    };
    shoot(m_hwnd, "testapp_docking.png");

    // The tool bar floating in its mini frame.
    m_main->FloatControlBar(&m_main->m_wndToolBar, CPoint(500, 300));
    CFrameWnd* mini = m_main->m_wndToolBar.GetDockingFrame();
    ASSERT_NE(mini, m_main);
    mini->RedrawWindow(nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    shoot(mini->m_hWnd, "testapp_floating.png");
}

} // namespace
} // namespace testapp
