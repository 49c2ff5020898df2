// The incremental-search box in the main frame's status bar and the go-to-line dialog, each driven as
// a user would and saved as a picture.
#include "editor_fixture.h"

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_frame.h"
#include "script_ide/CGoToLineDlg.h"
#include "script_ide/CISearchEdit.h"
#include "win32/win32_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using edtest::Rig;

std::string png_path(const char* name) {
    const char* env = std::getenv("VQ_PNG_OUT");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    return (dir / name).string();
}

void pump() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&m);
}

// A main frame with a status bar, as the program has.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new CFrameWnd;
        ASSERT_TRUE(
            frame->Create(nullptr, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 160)));
        static const UINT indicators[] = {ID_SEPARATOR};
        ASSERT_TRUE(bar.Create(frame));
        ASSERT_TRUE(bar.SetIndicators(indicators, 1));
        frame->RecalcLayout();
        app.m_pMainWnd = frame;
    }
    void TearDown() override {
        CISearchEdit::instance().Close(IDCANCEL);
        app.m_pMainWnd = nullptr;
        frame->DestroyWindow();
        pump();
    }
    CString message() const { return bar.GetPaneText(0); }

    CWinApp app{"ScriptIdeTests"};
    CStatusBar bar;
    CFrameWnd* frame = nullptr;
};

// Every call the box makes on its controller, in order.
struct Recording_editor : Ascii_editor {
    void on_search_closed(const vq_string& text, int result) override {
        closed.push_back(text.str() + "/" + std::to_string(result));
    }
    std::vector<std::string> closed;
};

TEST_F(MainFrameTest, SearchBoxSearchesAsTypedAndClosesOnEnter) {
    Rig r;
    r.load("alpha Beta gamma\nbeta end");
    HWND had_focus = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame->m_hWnd,
                                       nullptr, nullptr, nullptr);
    ::SetFocus(had_focus);
    r.ed.start_find(nullptr, "b");
    CISearchEdit& box = CISearchEdit::instance();
    ASSERT_TRUE(box.IsOpen());
    EXPECT_EQ(box.GetController(), &r.ed);
    EXPECT_EQ(box.GetText().str(), "b");
    EXPECT_EQ(message(), CString("Folding ISearch: "));
    EXPECT_EQ(::GetFocus(), box.GetSafeHwnd());
    EXPECT_EQ(r.ed.get_caret().position, 0) << "opening alone does not search";

    // Typing extends the search text; each change searches again from the same start.
    for (char c : std::string("eT"))
        ::SendMessageA(box.GetSafeHwnd(), WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(Ascii_editor::get_search_text().str(), "beT");
    EXPECT_EQ(r.ed.get_selected_text().str(), "Bet");
    // F3 goes on to the next occurrence, on the next line.
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_F3, 1);
    EXPECT_EQ(r.ed.get_caret().selection_start(), 17);
    EXPECT_EQ(r.ed.get_selected_text().str(), "bet");

    // Painted at once, before the frame's idle handling puts back its own message.
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(message(), CString("Incremental Search: beT"));
    ASSERT_TRUE(win32::save_window_png(frame->m_hWnd, png_path("script_ide_search_box.png").c_str()));

    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(message(), CString(""));
    EXPECT_EQ(::GetFocus(), had_focus);
    EXPECT_EQ(r.ed.get_selected_text().str(), "bet") << "closing keeps the match selected";
}

TEST_F(MainFrameTest, ClosingTellsTheControllerAndAGoneControllerIsNeverCalled) {
    struct Case {
        UINT key;
        int result;
    };
    for (const Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
        Recording_editor ed;
        ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", true));
        ::SendMessageA(CISearchEdit::instance().GetSafeHwnd(), WM_CHAR, 'y', 0);
        ::SendMessageA(CISearchEdit::instance().GetSafeHwnd(), WM_KEYDOWN, c.key, 1);
        ASSERT_EQ(ed.closed.size(), 1u);
        EXPECT_EQ(ed.closed[0], "xy/" + std::to_string(c.result));
    }
    // An editor that goes while its search is open takes the box down with it.
    {
        Rig r("text");
        r.ed.start_find(nullptr, "te");
        ASSERT_TRUE(CISearchEdit::instance().IsOpen());
    }
    EXPECT_FALSE(CISearchEdit::instance().IsOpen());
    EXPECT_EQ(CISearchEdit::instance().GetController(), nullptr);
    HWND box = CISearchEdit::instance().GetSafeHwnd();
    ASSERT_NE(box, nullptr);
    ::SendMessageA(box, WM_CHAR, 'q', 0); // reaches no controller
    ::SendMessageA(box, WM_KEYDOWN, VK_F3, 1);
}

TEST_F(MainFrameTest, FocusLossEndsOnlyASearchThatTookTheFocus) {
    HWND other = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame->m_hWnd, nullptr,
                                   nullptr, nullptr);
    Recording_editor ed;
    ::SetFocus(other);
    ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", false));
    ::SetFocus(frame->m_hWnd);
    EXPECT_TRUE(ed.closed.empty()) << "the box never had the focus";
    CISearchEdit::instance().Close(IDCANCEL);
    ed.closed.clear();

    ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", true));
    ::SetFocus(other);
    ASSERT_EQ(ed.closed.size(), 1u);
    EXPECT_EQ(ed.closed[0], "x/" + std::to_string(IDOK));
    EXPECT_EQ(::GetFocus(), other) << "the focus stays where it went";
}

TEST(SearchBox, WithoutAMainFrameTheEditorSearchesInItsOwnMode) {
    Rig r("one two");
    r.ed.start_find(nullptr, "two");
    EXPECT_FALSE(CISearchEdit::instance().IsOpen());
    EXPECT_TRUE(r.ed.is_incremental_search());
    EXPECT_EQ(Ascii_editor::status_text(), "Incremental Search: two");
}

// What the "user" types into the go-to-line dialog once it is up; null to cancel it.
const char* g_entry = nullptr;
std::string g_shown;
bool g_picture = false;

void CALLBACK answer_dialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dlg = ::FindWindowA(nullptr, "Go to line...");
    if (!dlg)
        return;
    ::KillTimer(nullptr, id);
    char buf[32] = {};
    ::GetDlgItemTextA(dlg, CGoToLineDlg::IDC_LINE_NUMBER, buf, sizeof buf);
    g_shown = buf;
    if (g_picture)
        win32::save_window_png(dlg, png_path("script_ide_go_to_line.png").c_str());
    if (g_entry)
        ::SetDlgItemTextA(dlg, CGoToLineDlg::IDC_LINE_NUMBER, g_entry);
    ::PostMessageA(dlg, WM_COMMAND, g_entry ? IDOK : IDCANCEL, 0);
}

TEST(GoToLineDialog, ShowsTheCaretLineAndGoesToTheNumberEnteredClamped) {
    struct Case {
        const char* entry;
        int line; // display line of the caret afterwards
    };
    const Case cases[] = {{"3", 2}, {"1", 0}, {"0", 0}, {"-4", 0}, {"99", 4}, {nullptr, 1}};
    for (const Case& c : cases) {
        Rig r("l1\nl2\nl3\nl4\nl5");
        r.ed.set_caret_position(3); // line 2
        g_entry = c.entry;
        g_shown.clear();
        g_picture = c.entry && std::string(c.entry) == "3";
        ::SetTimer(nullptr, 0, 1, answer_dialog);
        r.key('G', Ascii_editor::mod_ctrl);
        const std::string name = c.entry ? c.entry : "cancel";
        EXPECT_EQ(g_shown, "2") << name;
        EXPECT_EQ(r.ed.get_caret().display_line, c.line) << name;
    }
}

} // namespace
