// Docking the frame library's bars: two places per edge, docked sizes, toggle states, and the frame's
// layout lock.
#include "frame_test_app.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQBar.h"
#include "vqframe/CVQDockingChildFrame.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vqframe_test {
namespace {

class DockTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        make_docking_main_frame();
    }
    CVQBar* make_bar(const char* title, UINT id) {
        auto* bar = new CVQBar;
        EXPECT_TRUE(bar->Create(m_main, title, id, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        m_main->AddUserBar(bar);
        return bar;
    }
    CRect in_frame(CWnd* wnd) const {
        CRect r;
        wnd->GetWindowRect(&r);
        m_main->ScreenToClient(&r);
        return r;
    }
    CRect dock_bar(UINT id) const { return in_frame(m_main->GetControlBar(id)); }
};

TEST_F(DockTest, TwoBarsOnOneEdgeTakeItsFirstAndSecondHalf) {
    CVQBar* a = make_bar("Esploratore", 60001);
    CVQBar* b = make_bar("Proprietà", 60002);
    m_main->DockControlBar(CBRS_ALIGN_LEFT, b, 0, 1);
    m_main->DockControlBar(CBRS_ALIGN_LEFT, a, 0, 0);
    const CRect edge = dock_bar(AFX_IDW_DOCKBAR_LEFT);
    const CRect ra = in_frame(a);
    const CRect rb = in_frame(b);
    EXPECT_EQ(ra.top, edge.top);
    EXPECT_EQ(rb.bottom, edge.bottom);
    EXPECT_EQ(ra.bottom, rb.top);
    EXPECT_LE(std::abs(ra.Height() - rb.Height()), 1);
    EXPECT_EQ(ra.Width(), 200);
    EXPECT_EQ(edge.Width(), 200);
    EXPECT_EQ(a->GetDockArea(), 1);
    EXPECT_EQ(b->GetDockArea(), 2);
    int row = -1, pos = -1;
    auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_main->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->GetBarPos(a, row, pos));
    EXPECT_EQ(row, 0);
    // The frame's free area starts where the edge ends.
    EXPECT_EQ(m_main->CalcNoControlBarArea().left, edge.right);
    if (const char* dir = std::getenv("VQ_SHOT_DIR")) {
        m_main->RedrawWindow(nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        win32::save_window_png(m_main->m_hWnd,
                               (std::filesystem::path(dir) / "vqframe_docked_bars.png").c_str());
    }
}

// Bars docked in rows 0, 1 and 2 of an edge stand side by side, one row each; docking them again in the
// same order, on the same edge or on another, gives the same three rows there.
TEST_F(DockTest, BarsDockedInRowsZeroOneAndTwoStandInThreeRows) {
    CVQBar* bars[] = {make_bar("CallStack", 60011), make_bar("Watch", 60012), make_bar("Watch 2", 60013)};
    const auto rows_of = [&](UINT edge) {
        auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_main->GetControlBar(edge));
        std::vector<int> rows;
        for (CVQBar* bar : bars) {
            int row = -1, pos = -1;
            rows.push_back(dock != nullptr && dock->GetBarPos(bar, row, pos) ? row : -1);
        }
        return rows;
    };
    const std::vector<int> three{0, 1, 2};
    struct Step {
        DWORD style;
        UINT edge;
    };
    const Step steps[] = {{CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                          {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                          {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                          {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT}};
    for (const Step& step : steps) {
        for (int row = 0; row < 3; ++row)
            m_main->DockControlBar(step.style, bars[row], row, 0);
        EXPECT_EQ(rows_of(step.edge), three) << "edge " << step.edge;
    }
    // On the left the rows are columns from the frame's edge inwards.
    const CRect a = in_frame(bars[0]);
    const CRect b = in_frame(bars[1]);
    const CRect c = in_frame(bars[2]);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(b.right, c.left);
    EXPECT_EQ(m_main->CalcNoControlBarArea().left, c.right);
    // A bar asked into row 0 where a row of frame-library bars stands joins it.
    CVQBar* extra = make_bar("Breakpoints", 60014);
    m_main->DockControlBar(CBRS_ALIGN_LEFT, extra, 0, 1);
    int row = -1, pos = -1;
    auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, m_main->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
    ASSERT_TRUE(dock->GetBarPos(extra, row, pos));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(pos, 1);
}

struct SizeCase {
    const char* name;
    DWORD edge;
    CSize first;  // docked size of the bar at place 0 (0, 0: none docked there)
    CSize second; // docked size of the bar at place 1
    // Expected rectangles relative to the edge's dock bar.
    CRect expectFirst;
    CRect expectSecond;
};

TEST_F(DockTest, DockedSizesAndPlacesDecideWhereBarsGo) {
    // The frame's client area is 800 x 600 less its border; the edge rectangles are checked relative
    // to the dock bar, whose length is read from it.
    const SizeCase cases[] = {
        {"second place alone sits at the end", CBRS_ALIGN_LEFT, {0, 0}, {120, 100}, {}, {0, -100, 120, 0}},
        {"first place alone without a length fills the edge",
         CBRS_ALIGN_RIGHT,
         {150, 0},
         {0, 0},
         {0, 0, 150, 0},
         {}},
        {"fixed second place leaves the rest to the first",
         CBRS_ALIGN_TOP,
         {0, 80},
         {300, 60},
         {0, 0, -300, 80},
         {-300, 0, 0, 80}},
        {"fixed first place leaves the rest to the second",
         CBRS_ALIGN_BOTTOM,
         {250, 40},
         {0, 40},
         {0, 0, 250, 40},
         {250, 0, 0, 40}},
    };
    UINT id = 60010;
    for (const SizeCase& c : cases) {
        const BOOL horz = (c.edge & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        CVQBar* first = nullptr;
        CVQBar* second = nullptr;
        if (c.first != CSize(0, 0)) {
            first = make_bar("Uno", id++);
            first->SetDockedSize(horz, c.first, TRUE);
            m_main->DockControlBar(c.edge, first, 0, 0);
        }
        if (c.second != CSize(0, 0)) {
            second = make_bar("Due", id++);
            second->SetDockedSize(horz, c.second, TRUE);
            m_main->DockControlBar(c.edge, second, 0, 1);
        }
        const CRect edge = dock_bar(mfc::detail::dock_bar_id_for(c.edge));
        const int length = horz ? edge.Width() : edge.Height();
        // Negative coordinates count back from the end of the edge, 0 on the far side means its end.
        const auto expect = [&](CRect r) {
            if (horz) {
                r.left = r.left < 0 ? length + r.left : r.left;
                r.right = r.right <= 0 ? length + r.right : r.right;
            } else {
                r.top = r.top < 0 ? length + r.top : r.top;
                r.bottom = r.bottom <= 0 ? length + r.bottom : r.bottom;
            }
            r.OffsetRect(edge.left, edge.top);
            return r;
        };
        if (first != nullptr) {
            EXPECT_EQ(in_frame(first), expect(c.expectFirst)) << c.name;
        }
        if (second != nullptr) {
            EXPECT_EQ(in_frame(second), expect(c.expectSecond)) << c.name;
        }
        EXPECT_GT(length, 300) << c.name;
        m_main->DeleteUserBar(first, FALSE);
        m_main->DeleteUserBar(second, FALSE);
    }
}

struct EdgeDragCase {
    const char* name;
    DWORD edge;
    int moved;       // pointer travel across the edge, in pixels, positive right or down
    bool escape;     // Escape before the button comes up
    int expect;      // the bar's extent after the drag; -1: the frame's room less the least extent
};

TEST_F(DockTest, DraggingADockedBarsInnerEdgeSizesItAndEscapePutsItBack) {
    const EdgeDragCase cases[] = {
        {"left bar grows to the right", CBRS_ALIGN_LEFT, 100, false, 300},
        {"right bar grows to the left", CBRS_ALIGN_RIGHT, -60, false, 260},
        {"top bar shrinks upwards", CBRS_ALIGN_TOP, -50, false, 150},
        {"bottom bar grows upwards", CBRS_ALIGN_BOTTOM, -40, false, 240},
        {"a bar keeps some room for the frame", CBRS_ALIGN_LEFT, 2000, false, -1},
        {"a bar never shrinks to nothing", CBRS_ALIGN_LEFT, -2000, false, 80},
        {"Escape puts the old extent back", CBRS_ALIGN_LEFT, 100, true, 200},
    };
    UINT id = 60040;
    for (const EdgeDragCase& c : cases) {
        const bool horz = (c.edge & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        CVQBar* bar = make_bar("Bordo", id++);
        bar->SetDockedSize(horz, horz ? CSize(0, 200) : CSize(200, 0), TRUE);
        m_main->DockControlBar(c.edge, bar, 0, 0);
        const CRect edge = bar->GetSizingEdgeRect();
        ASSERT_FALSE(edge.IsRectEmpty()) << c.name;
        // The bar's child stays off the edge, so a press there reaches the bar.
        const CRect inside = bar->GetInsideRect();
        CRect overlap;
        EXPECT_FALSE(overlap.IntersectRect(&edge, &inside)) << c.name;
        const CPoint press = edge.CenterPoint();
        const CPoint to = horz ? CPoint(press.x, press.y + c.moved) : CPoint(press.x + c.moved, press.y);
        const LPARAM at = MAKELPARAM(static_cast<short>(to.x), static_cast<short>(to.y));
        ::PostMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, at);
        // A bar on the right or bottom moves with its sizing edge: where the pointer is let go, in the
        // bar's coordinates by then, is where it was pressed.
        const bool moves = c.edge == CBRS_ALIGN_RIGHT || c.edge == CBRS_ALIGN_BOTTOM;
        const LPARAM up = moves ? MAKELPARAM(press.x, press.y) : at;
        if (c.escape)
            ::PostMessageA(bar->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            ::PostMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, up);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        CRect room;
        m_main->GetClientRect(&room);
        const int expect = c.expect >= 0 ? c.expect : (horz ? room.Height() : room.Width()) - 80;
        const CRect now = in_frame(bar);
        EXPECT_EQ(horz ? now.Height() : now.Width(), expect) << c.name;
        EXPECT_FALSE(bar->IsFloating()) << c.name;
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
        m_main->DeleteUserBar(bar, FALSE);
    }
}

// A press on a bar's title whose release the bar did not see (it went to the frame's caption before
// the bar took the mouse) is no drag: the bar stays where it is docked, and a later release elsewhere
// does not carry it there.
TEST_F(DockTest, APressOnABarsTitleMovesItOnlyWhileTheButtonIsHeld) {
    struct Case {
        const char* name;
        UINT missed; // what the bar hears of the release it missed
        WPARAM buttons;
    } cases[] = {
        {"a move with the button up", WM_MOUSEMOVE, 0},
        {"the release over a caption", WM_NCLBUTTONUP, 0},
    };
    UINT id = 60050;
    for (const Case& c : cases) {
        CVQBar* bar = make_bar("Output", id++);
        m_main->DockControlBar(CBRS_ALIGN_LEFT, bar, 0, 0);
        const CRect docked = in_frame(bar);
        CRect screen;
        bar->GetWindowRect(&screen);
        const CPoint press(screen.left + docked.Width() / 2, screen.top + 4);
        const CPoint far_away(press.x + 300, press.y + 250);
        CPoint client = far_away;
        bar->ScreenToClient(&client);
        const LPARAM at = MAKELPARAM(static_cast<short>(client.x), static_cast<short>(client.y));
        ::PostMessageA(bar->m_hWnd, c.missed, c.buttons, at);
        // The next click, somewhere else: its release.
        ::PostMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, at);
        bar->BeginDrag(press);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        EXPECT_FALSE(bar->IsFloating()) << c.name;
        EXPECT_EQ(in_frame(bar), docked) << c.name;
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
        m_main->DeleteUserBar(bar, FALSE);
    }
}

TEST_F(DockTest, ToggleStateFollowsVisibilityPlaceAndFocus) {
    CVQBar* bar = make_bar("Pannello", 60020);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), bar, 100));
    m_main->DockControlBar(CBRS_ALIGN_LEFT, bar, 0, 0);
    m_main->SetFocus();
    EXPECT_EQ(bar->GetToggleBarState(), CVQBar::TOGGLE_DOCKED);
    edit.SetFocus();
    EXPECT_EQ(bar->GetToggleBarState(), CVQBar::TOGGLE_DOCKED_FOCUSED);
    m_main->FloatControlBar(bar, CPoint(100, 100), CBRS_ALIGN_TOP, TRUE);
    ASSERT_TRUE(bar->IsFloating());
    EXPECT_TRUE(bar->HasFloated());
    edit.SetFocus();
    EXPECT_EQ(bar->GetToggleBarState(), CVQBar::TOGGLE_FLOATING_FOCUSED);
    m_main->SetFocus();
    EXPECT_EQ(bar->GetToggleBarState(), CVQBar::TOGGLE_FLOATING);
    m_main->ShowControlBar(bar, FALSE, FALSE);
    EXPECT_EQ(bar->GetToggleBarState(), CVQBar::TOGGLE_HIDDEN);
}

TEST_F(DockTest, AChildFrameHasDockBarsOfItsOwn) {
    auto* child = new CVQDockingChildFrame;
    ASSERT_TRUE(child->LoadFrame(128, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, m_main));
    child->MoveWindow(0, 0, 400, 300);
    for (UINT id :
         {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM}) {
        CControlBar* dock = child->GetControlBar(id);
        ASSERT_NE(DYNAMIC_DOWNCAST(CVQDockBar, dock), nullptr) << id;
        EXPECT_EQ(::GetParent(dock->m_hWnd), child->m_hWnd) << id;
    }
    auto* explorer = new CVQBar;
    ASSERT_TRUE(explorer->Create(child, "Property Explorer", 0xE900 + 10, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    explorer->EnableDocking(CBRS_ALIGN_ANY);
    child->DockControlBar(CBRS_ALIGN_LEFT, explorer, 0, 0);
    EXPECT_EQ(::GetParent(explorer->m_hWnd), child->GetControlBar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd);
    CRect client, bar;
    child->GetClientRect(&client);
    explorer->GetWindowRect(&bar);
    child->ScreenToClient(&bar);
    EXPECT_EQ(bar, CRect(0, 0, 200, client.bottom));
    child->MDIDestroy();
    drain();
    delete explorer; // made by the test, not by the frame
}

TEST_F(DockTest, AFloatingBarWithItsFocusTraceHidesWhenTheFocusLeavesUnlessPinned) {
    for (const BOOL pinned : {FALSE, TRUE}) {
        CVQBar* bar = make_bar("Pannello", pinned ? 60041 : 60040);
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), bar, 100));
        m_main->FloatControlBar(bar, CPoint(100, 100), CBRS_ALIGN_TOP, TRUE);
        bar->SetPinned(pinned);
        bar->EnableFloatingBarFocusTrace();
        const auto tick = [&] { bar->SendMessage(WM_TIMER, CVQBar::FOCUS_TRACE_TIMER); };
        m_main->SetFocus();
        tick(); // never had the focus: stays
        EXPECT_TRUE(bar->IsVisible()) << pinned;
        edit.SetFocus();
        tick();
        m_main->SetFocus();
        tick();
        EXPECT_EQ(bar->IsVisible(), pinned) << pinned;
        m_main->DeleteUserBar(bar, FALSE);
    }
}

TEST_F(DockTest, DockBarIdsFollowTheEdge) {
    const std::pair<DWORD, int> cases[] = {{CBRS_ALIGN_TOP, 59419},
                                           {CBRS_ALIGN_LEFT, 59420},
                                           {CBRS_ALIGN_RIGHT, 59421},
                                           {CBRS_ALIGN_BOTTOM, 59422},
                                           {0, -1}};
    for (const auto& [style, id] : cases)
        EXPECT_EQ(m_main->GetDockBarID(style), id) << style;
}

TEST_F(DockTest, LockedLayoutIsDoneOnceOnTheLastUnlock) {
    CVQBar* bar = make_bar("Pannello", 60030);
    m_main->DockControlBar(CBRS_ALIGN_LEFT, bar, 0, 0);
    const int before = in_frame(bar).Height();
    m_main->LockRecalcBarsLayout(true);
    m_main->LockRecalcBarsLayout(true);
    m_main->MoveWindow(0, 0, 500, 400);
    EXPECT_EQ(in_frame(bar).Height(), before);
    m_main->LockRecalcBarsLayout(false);
    EXPECT_TRUE(m_main->IsRecalcBarsLayoutLocked());
    EXPECT_EQ(in_frame(bar).Height(), before);
    m_main->LockRecalcBarsLayout(false);
    EXPECT_FALSE(m_main->IsRecalcBarsLayoutLocked());
    EXPECT_EQ(in_frame(bar).Height(), before - 200);
    m_main->LockRecalcBarsLayout(false); // an unbalanced unlock changes nothing
    EXPECT_FALSE(m_main->IsRecalcBarsLayoutLocked());
}

} // namespace
} // namespace vqframe_test
