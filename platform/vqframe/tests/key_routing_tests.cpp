// Keys reach the main frame's filter before any window, and frame-library dialogs ask the focused
// control and the default button before they act on a key.
#include "frame_test_app.h"

#include "vqframe/CVQBar.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"

#include <gtest/gtest.h>

namespace vqframe_test {
namespace {

// A child window of the main frame that records what its filter sees.
class CTraceWnd : public CWnd {
public:
    BOOL PreTranslateMessage(MSG*) override {
        trace().push_back("window");
        return FALSE;
    }
};

class KeyRoutingTest : public FrameTest {};

struct RouteCase {
    UINT message;
    bool consume;
    std::vector<std::string> expected;
};

TEST_F(KeyRoutingTest, KeyboardMessagesGoToTheMainFrameBeforeTheWindowChain) {
    CTestMainFrame* main = make_main_frame();
    CTraceWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, main->m_hWnd,
                             nullptr));
    const RouteCase cases[] = {
        {WM_KEYDOWN, true, {"frame"}},    {WM_KEYDOWN, false, {"frame", "window"}},
        {WM_SYSKEYDOWN, true, {"frame"}}, {WM_CHAR, false, {"frame", "window"}},
        {WM_KEYUP, true, {"window"}},     {WM_LBUTTONDOWN, true, {"window"}},
    };
    for (const RouteCase& c : cases) {
        trace().clear();
        main->m_bConsume = c.consume;
        MSG msg{wnd.m_hWnd, c.message, 'A', 0, 0, {0, 0}};
        const bool frame_only = c.expected == std::vector<std::string>{"frame"};
        EXPECT_EQ(app().PreTranslateMessage(&msg), frame_only ? TRUE : FALSE) << std::hex << c.message;
        EXPECT_EQ(trace(), c.expected) << std::hex << c.message;
    }
    wnd.DestroyWindow();
}

// The edit claims keys as told and records the keys it gets; the OK button answers the default-button
// command as told.
class CClaimingEdit : public CWnd {
public:
    BOOL m_claim = FALSE;
    WPARAM m_onlyKey = 0; // not 0: claims that key alone, as the question tells it

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == VQN_CLAIMS_KEY) {
            trace().push_back("claims?");
            if (m_onlyKey != 0) {
                const MSG* key = VQGetKeyInQuestion();
                return key != nullptr && key->wParam == m_onlyKey ? TRUE : FALSE;
            }
            return m_claim;
        }
        return CWnd::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN)
            trace().push_back("edit key");
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CDefaultButton : public CWnd {
public:
    BOOL m_answer = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == VQN_DEFAULT_BUTTON) {
            trace().push_back("default?");
            if (m_answer)
                trace().push_back("clicked");
            return m_answer;
        }
        return CWnd::OnCommand(wParam, lParam);
    }
};

// The claiming edit and the default button on a dialog or a page made from template 400.
template <class Base> class CKeyControls : public Base {
public:
    CKeyControls() : Base(400) {}
    CClaimingEdit m_edit;
    CDefaultButton m_ok;

protected:
    BOOL OnInitDialog() override {
        m_edit.SubclassDlgItem(1001, this);
        m_ok.SubclassDlgItem(IDOK, this);
        return Base::OnInitDialog();
    }
};

class CKeyDialog : public CKeyControls<CVQDialog> {
protected:
    void OnOK() override { trace().push_back("ok"); }
    void OnCancel() override { trace().push_back("cancel"); }
};

struct KeyCase {
    const char* name;
    WPARAM key;
    BOOL claim;
    BOOL defaultAnswer;
    std::vector<std::string> expected;
    WPARAM onlyKey = 0;
};

TEST_F(KeyRoutingTest, DialogAsksTheFocusedControlThenTheDefaultButton) {
    const KeyCase cases[] = {
        {"claimed Enter reaches the control", VK_RETURN, TRUE, FALSE, {"claims?", "edit key"}},
        {"unclaimed Enter, plain default button", VK_RETURN, FALSE, FALSE, {"claims?", "default?", "ok"}},
        {"unclaimed Enter, button clicks itself", VK_RETURN, FALSE, TRUE, {"claims?", "default?", "clicked"}},
        {"claimed Escape reaches the control", VK_ESCAPE, TRUE, FALSE, {"claims?", "edit key"}},
        {"unclaimed Escape cancels", VK_ESCAPE, FALSE, TRUE, {"claims?", "cancel"}},
        {"claimed Tab stays in the control", VK_TAB, TRUE, FALSE, {"claims?", "edit key"}},
        {"a control claiming Enter alone takes it",
         VK_RETURN,
         FALSE,
         TRUE,
         {"claims?", "edit key"},
         VK_RETURN},
        {"and leaves Escape to the dialog", VK_ESCAPE, FALSE, TRUE, {"claims?", "cancel"}, VK_RETURN},
    };
    for (const KeyCase& c : cases) {
        CKeyDialog dlg;
        ASSERT_TRUE(dlg.Create(400, nullptr));
        dlg.m_edit.m_claim = c.claim;
        dlg.m_edit.m_onlyKey = c.onlyKey;
        dlg.m_ok.m_answer = c.defaultAnswer;
        ::SetFocus(dlg.m_edit.m_hWnd);
        trace().clear();
        pump(MSG{dlg.m_edit.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {0, 0}});
        EXPECT_EQ(trace(), c.expected) << c.name;
        EXPECT_EQ(VQGetKeyInQuestion(), nullptr) << c.name;
        dlg.DestroyWindow();
    }
}

// The same controls on a page inside a docked bar, where no dialog manager runs the keys.
using CKeyPage = CKeyControls<CVQPage>;

TEST_F(KeyRoutingTest, TheMainFrameRunsEnterAndEscapeOfAPageInABar) {
    const KeyCase cases[] = {
        {"claimed Enter reaches the control", VK_RETURN, TRUE, FALSE, {"frame", "claims?", "edit key"}},
        {"default button takes Enter", VK_RETURN, FALSE, TRUE, {"frame", "claims?", "default?", "clicked"}},
        {"unanswered Enter goes on to the control",
         VK_RETURN,
         FALSE,
         FALSE,
         {"frame", "claims?", "default?", "edit key"}},
        {"unclaimed Escape goes on to the control", VK_ESCAPE, FALSE, TRUE, {"frame", "claims?", "edit key"}},
    };
    CTestMainFrame* main = make_main_frame();
    main->EnableDocking(CBRS_ALIGN_ANY);
    auto* bar = new CVQBar;
    ASSERT_TRUE(bar->Create(main, "Pagine", 60100, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    main->AddUserBar(bar);
    main->DockControlBar(CBRS_ALIGN_LEFT, bar, 0, 0);
    CKeyPage page;
    ASSERT_TRUE(page.CreateAsChild(bar));
    page.ShowWindow(SW_SHOW);
    bar->SetChildPosition(0);
    for (const KeyCase& c : cases) {
        page.m_edit.m_claim = c.claim;
        page.m_ok.m_answer = c.defaultAnswer;
        ::SetFocus(page.m_edit.m_hWnd);
        trace().clear();
        pump(MSG{page.m_edit.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {0, 0}});
        EXPECT_EQ(trace(), c.expected) << c.name;
    }
    page.DestroyWindow();
}

TEST_F(KeyRoutingTest, ModalCounterNeverGoesBelowZero) {
    CTestMainFrame* main = make_main_frame();
    main->IncModalCounter();
    main->IncModalCounter();
    EXPECT_EQ(main->GetModalCounter(), 2);
    main->DecModalCounter();
    main->DecModalCounter();
    main->DecModalCounter();
    EXPECT_EQ(main->GetModalCounter(), 0);
    main->IncModalCounter();
    EXPECT_EQ(main->GetModalCounter(), 1);
}

} // namespace
} // namespace vqframe_test
