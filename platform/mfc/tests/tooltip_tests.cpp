// Window tooltips: the thread's tip shows for the tool a window finds under the pointer, follows the
// pointer when tracking, and goes with the tool, the pointer or the window.
#include "testapp_fixture.h"

#include "win32/input_injection.h"
#include "win32/win32_controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testapp {
namespace {

// A window whose child windows are its tools; each tip names the child's id.
class CTipHost : public CWnd {
public:
    afx_msg BOOL OnTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
        auto& info = *reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom));
        std::snprintf(info.szText, sizeof info.szText, "child %d", id);
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipHost, CWnd)
// A child window's tool is known by its handle.
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnTipText)
END_MESSAGE_MAP()

class ToolTipTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 60, 60, 300, 200, nullptr, nullptr));
        for (int id : {12, 13}) {
            HWND child = ::CreateWindowExA(
                0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, (id - 12) * 100 + 10, 10, 80, 30, m_host.m_hWnd,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
            ASSERT_NE(child, nullptr);
        }
    }
    void TearDown() override {
        if (m_host.GetSafeHwnd() != nullptr)
            m_host.DestroyWindow();
        AppTest::TearDown();
    }
    // Screen point inside the host's client area.
    POINT at(int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(m_host.m_hWnd, &p);
        return p;
    }
    // Reads the queue as the application's loop does, the windows' pre-translation included.
    static void move_to(POINT p) {
        win32::inject_mouse_move(p.x, p.y);
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                continue;
            if (!AfxGetThread()->PreTranslateMessage(&m)) {
                ::TranslateMessage(&m);
                ::DispatchMessageA(&m);
            }
        }
    }
    static std::string shown_tip() {
        return std::string(static_cast<LPCTSTR>(mfc::detail::shown_tooltip_text()));
    }

    CTipHost m_host;
};

TEST_F(ToolTipTest, ChildWindowsAreTheDefaultTools) {
    EXPECT_FALSE(m_host.EnableToolTips(TRUE));
    EXPECT_FALSE(m_host.EnableTrackingToolTips(TRUE));
    move_to(at(30, 20));
    EXPECT_EQ(shown_tip(), "child 12");
    move_to(at(130, 20));
    EXPECT_EQ(shown_tip(), "child 13");
    // The host's own background is no tool.
    move_to(at(150, 150));
    EXPECT_EQ(shown_tip(), "");
    move_to(at(30, 20));
    EXPECT_EQ(shown_tip(), "child 12");
    // The pointer leaving the host for another window.
    CWnd other;
    ASSERT_TRUE(
        other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 400, 60, 100, 100, nullptr, nullptr));
    move_to(POINT{450, 100});
    EXPECT_EQ(shown_tip(), "");
}

TEST_F(ToolTipTest, TrackingOffOrAClickHidesTheTip) {
    m_host.EnableToolTips(TRUE);
    m_host.EnableTrackingToolTips(TRUE);
    move_to(at(30, 20));
    ASSERT_EQ(shown_tip(), "child 12");
    EXPECT_TRUE(m_host.EnableTrackingToolTips(FALSE));
    EXPECT_EQ(shown_tip(), "");
    // Without tracking the tool waits for the tip window's pause.
    move_to(at(32, 22));
    EXPECT_FALSE(mfc::detail::current_tooltip().tracking);
    EXPECT_NE(mfc::detail::current_tooltip().tool_hwnd, nullptr);

    m_host.EnableTrackingToolTips(TRUE);
    move_to(at(30, 20));
    ASSERT_EQ(shown_tip(), "child 12");
    MSG down{m_host.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20), 0, {0, 0}};
    m_host.FilterToolTipMessage(&down);
    EXPECT_EQ(shown_tip(), "");
}

TEST_F(ToolTipTest, TheTipGoesWithItsWindow) {
    m_host.EnableToolTips(TRUE);
    m_host.EnableTrackingToolTips(TRUE);
    move_to(at(130, 20));
    ASSERT_EQ(shown_tip(), "child 13");
    const HWND tip = mfc::detail::current_tooltip().tip;
    m_host.DestroyWindow();
    EXPECT_FALSE(::IsWindow(tip));
    EXPECT_EQ(mfc::detail::current_tooltip().tip, nullptr);
    EXPECT_EQ(mfc::detail::current_tooltip().tool_hwnd, nullptr);
}

} // namespace
} // namespace testapp
