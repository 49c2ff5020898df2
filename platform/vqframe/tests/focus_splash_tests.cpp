// Focus kept and given back, and the splash window that the first key or click takes away.
#include "frame_test_app.h"

#include "mfc/afx_controls.h"
#include "vqframe/CFocusState.h"
#include "vqframe/CSplashWnd.h"
#include "vqframe/CVQDialog.h"

#include <gtest/gtest.h>

namespace vqframe_test {
namespace {

class FocusTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        make_main_frame();
        ASSERT_TRUE(m_outer.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), m_main, 301));
        ASSERT_TRUE(m_inner.Create(WS_CHILD | WS_VISIBLE, CRect(60, 0, 110, 20), m_main, 302));
        ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE, CRect(120, 0, 170, 20), m_main, 303));
    }
    CEdit m_outer, m_inner, m_other;
};

TEST_F(FocusTest, NestedStatesGiveTheFocusBackOnlyToWindowsThatStillExist) {
    m_outer.SetFocus();
    {
        CFocusState outer(true);
        m_inner.SetFocus();
        {
            CFocusState inner(true);
            m_other.SetFocus();
            m_inner.DestroyWindow(); // the inner state's window goes before the state ends
        }
        EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
    }
    EXPECT_EQ(::GetFocus(), m_outer.m_hWnd);
    {
        CFocusState kept(false);
        m_other.SetFocus();
    }
    EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
}

TEST_F(FocusTest, TheMainViewsFocusWindowIsGivenBackWhileItLives) {
    QartaMainViewFocusState::Remember(m_outer.m_hWnd);
    m_other.SetFocus();
    EXPECT_TRUE(QartaMainViewFocusState::Restore());
    EXPECT_EQ(::GetFocus(), m_outer.m_hWnd);
    m_other.SetFocus();
    m_outer.DestroyWindow();
    EXPECT_FALSE(QartaMainViewFocusState::Restore());
    EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), nullptr);
}

TEST_F(FocusTest, WhileRestoringIsLockedNoStateGivesTheFocusBack) {
    QartaMainViewFocusState::Remember(m_inner.m_hWnd);
    m_outer.SetFocus();
    {
        const Lock_focus_restoring outer_lock;
        {
            const Lock_focus_restoring nested;
            CFocusState state(true);
            m_other.SetFocus();
        }
        EXPECT_EQ(::GetFocus(), m_other.m_hWnd) << "the scope left the focus where the switch put it";
        EXPECT_FALSE(QartaMainViewFocusState::Restore());
        EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
        EXPECT_TRUE(Lock_focus_restoring::IsLocked()) << "the locks count: the outer one still holds";
    }
    EXPECT_FALSE(Lock_focus_restoring::IsLocked());
    EXPECT_TRUE(QartaMainViewFocusState::Restore());
    EXPECT_EQ(::GetFocus(), m_inner.m_hWnd);
}

TEST_F(FocusTest, FocusMovesBetweenActiveControlsUnlessPropagationIsLocked) {
    for (CEdit* e : {&m_outer, &m_inner, &m_other})
        e->ModifyStyle(0, WS_TABSTOP);
    m_inner.EnableWindow(FALSE);
    EXPECT_EQ(GetFirstActiveCtrl(m_main), &m_outer);
    EXPECT_FALSE(IsWndEnabled(&m_inner, 0));
    EXPECT_TRUE(IsWndEnabled(&m_outer, 2));
    m_outer.SetFocus();
    EXPECT_TRUE(FocusNextActiveWnd(m_main, TRUE)); // the disabled one is passed over
    EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
    CVQMDIFrame::s_bLockFocusPropagating = true;
    EXPECT_FALSE(FocusNextActiveWnd(m_main, FALSE));
    EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
    CVQMDIFrame::s_bLockFocusPropagating = false;
    EXPECT_TRUE(FocusNextActiveWnd(m_main, FALSE));
    EXPECT_EQ(::GetFocus(), m_outer.m_hWnd);
    m_main->EnableWindow(FALSE);
    EXPECT_TRUE(IsWndEnabled(&m_outer, 0));
    EXPECT_FALSE(IsWndEnabled(&m_outer, 2));
    m_main->EnableWindow(TRUE);
}

class SplashTest : public FrameTest {
protected:
    void TearDown() override {
        CSplashWnd::HideSplashScreen();
        CSplashWnd::EnableSplashScreen(nullptr, FALSE);
        FrameTest::TearDown();
    }
    static HBITMAP picture() {
        HDC screen = ::GetDC(nullptr);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, 120, 80);
        ::ReleaseDC(nullptr, screen);
        return bmp;
    }
};

TEST_F(SplashTest, TheFirstKeyOrButtonHidesTheSplashAndIsTaken) {
    const std::pair<UINT, bool> cases[] = {
        {WM_MOUSEMOVE, false},  {WM_KEYUP, false},     {WM_KEYDOWN, true},       {WM_LBUTTONDOWN, true},
        {WM_RBUTTONDOWN, true}, {WM_SYSKEYDOWN, true}, {WM_NCLBUTTONDOWN, true},
    };
    make_main_frame();
    CSplashWnd::EnableSplashScreen(picture(), TRUE);
    for (const auto& [message, taken] : cases) {
        CSplashWnd::ShowSplashScreen(m_main);
        ASSERT_TRUE(CSplashWnd::IsSplashVisible());
        MSG msg{m_main->m_hWnd, message, 0, 0, 0, {0, 0}};
        EXPECT_EQ(CSplashWnd::PreTranslateAppMessage(&msg), taken ? TRUE : FALSE) << message;
        EXPECT_EQ(CSplashWnd::IsSplashVisible(), taken ? FALSE : TRUE) << message;
        drain();
    }
    // Without a splash on screen nothing is taken.
    CSplashWnd::HideSplashScreen();
    MSG key{m_main->m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&key));
}

TEST_F(SplashTest, ADisabledSplashOrOneWithoutAPictureDoesNotShow) {
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_FALSE(CSplashWnd::IsSplashVisible());
    CSplashWnd::EnableSplashScreen(picture(), FALSE);
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_FALSE(CSplashWnd::IsSplashVisible());
    CSplashWnd::EnableSplashScreen(nullptr, TRUE); // keeps the picture it has
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_TRUE(CSplashWnd::IsSplashVisible());
    CSplashWnd::EnableSplashScreen(nullptr, FALSE); // switching off hides it
    EXPECT_FALSE(CSplashWnd::IsSplashVisible());
}

} // namespace
} // namespace vqframe_test
