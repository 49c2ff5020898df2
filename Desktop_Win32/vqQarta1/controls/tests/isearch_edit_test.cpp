// The incremental-search field of the status bar: what the searching editor hears, and how the search
// ends.
#include "controls/CISearchEdit.h"

#include "script_ide/Ascii_editor.h"

#include "mfc/afx_bars.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recording_controller : CISearchController {
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    bool wants_f3 = false;
    int f3 = 0;
    void on_search_text_changed(const vq_string& text) override { changes.emplace_back(text.c_str()); }
    void on_search_closed(const vq_string& text, int result) override {
        ends.push_back(std::string(text.c_str()) + "/" + std::to_string(result));
    }
    bool is_search_key(UINT key, UINT, UINT) override { return key == VK_F3 && wants_f3; }
    bool on_search_key(UINT, UINT, UINT) override {
        ++f3;
        return true;
    }
};

class ISearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            frame->Create(nullptr, "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 620, 420)));
        ASSERT_TRUE(bar.Create(frame));
        static const UINT panes[] = {0};
        bar.SetIndicators(panes, 1);
        frame->RecalcLayout();
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 300, 40}, frame, 5));
        editor.SetFocus();
    }
    void TearDown() override {
        if (search.GetSafeHwnd() != nullptr)
            search.DestroyWindow();
        frame->DestroyWindow(); // the frame deletes itself
        win32::pump_messages();
    }
    static void key(UINT vk) {
        win32::inject_key(vk, true);
        win32::inject_key(vk, false);
        win32::pump_messages();
    }
    std::string message() const { return static_cast<LPCTSTR>(bar.GetPaneText(0)); }

    CFrameWnd* frame = new CFrameWnd;
    CStatusBar bar;
    CEdit editor;
    CISearchEdit search;
    Recording_controller controller;
};

TEST_F(ISearchTest, TypingReachesTheControllerAndEndsReportTheText) {
    struct Case {
        const char* name;
        UINT key;
    } const cases[] = {{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = Recording_controller{};
        ASSERT_TRUE(search.Start(&controller, "ab", true, frame));
        ASSERT_NE(search.GetSafeHwnd(), nullptr);
        EXPECT_EQ(::GetParent(search.m_hWnd), bar.m_hWnd);
        EXPECT_EQ(message(), "Folding ISearch: ");
        EXPECT_EQ(::GetFocus(), search.m_hWnd);
        DWORD from = 0, to = 0;
        ::SendMessageA(search.m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                       reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 2u);
        EXPECT_EQ(to, 2u);
        win32::inject_text("c");
        win32::pump_messages();
        ASSERT_FALSE(controller.changes.empty());
        EXPECT_EQ(controller.changes.back(), "abc");
        key(c.key);
        EXPECT_EQ(controller.ends, std::vector<std::string>{"abc/0"});
        EXPECT_EQ(search.GetSafeHwnd(), nullptr) << "the field closes at each end";
        EXPECT_EQ(::GetFocus(), editor.m_hWnd);
        EXPECT_EQ(message(), "Pronto");
    }
}

TEST_F(ISearchTest, FocusLossEndsOnlyASearchThatTookTheFocus) {
    search.Start(&controller, "", false, frame);
    EXPECT_EQ(::GetFocus(), editor.m_hWnd);
    search.SetFocus();
    editor.SetFocus();
    win32::pump_messages();
    EXPECT_TRUE(controller.ends.empty());
    search.Start(&controller, "x", true, frame);
    editor.SetFocus();
    win32::pump_messages();
    EXPECT_EQ(controller.ends, std::vector<std::string>{"x/0"});
}

TEST_F(ISearchTest, F3GoesToAControllerThatWantsIt) {
    search.Start(&controller, "a", true, frame);
    key(VK_F3);
    EXPECT_EQ(controller.f3, 0);
    controller.wants_f3 = true;
    key(VK_F3);
    EXPECT_EQ(controller.f3, 1);
}

TEST_F(ISearchTest, AControllerThatLeftHearsNothing) {
    {
        Recording_controller gone;
        search.Start(&gone, "a", true, frame);
        search.SetController(nullptr);
    }
    win32::inject_text("b");
    key(VK_RETURN);
    EXPECT_EQ(search.GetSafeHwnd(), nullptr);
}

} // namespace
