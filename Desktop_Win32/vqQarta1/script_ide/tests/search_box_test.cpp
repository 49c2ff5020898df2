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
        CISearchEdit& box = CISearchEdit::instance();
        if (box.IsOpen())
            box.End(true, false);
        box.SetController(nullptr);
        CISearchEdit::set_status_text_width(nullptr);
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
    void OnSearchEnded(vq_string text, int reserved) override {
        closed.push_back(text.str() + "/" + std::to_string(reserved));
    }
    bool WantsSearchKey(UINT key, UINT repeat, UINT flags) override {
        asked.push_back(key);
        return wants && Ascii_editor::WantsSearchKey(key, repeat, flags);
    }
    bool OnSearchKey(UINT key, UINT, UINT) override {
        handled.push_back(key);
        return true;
    }
    bool wants = true;
    std::vector<std::string> closed;
    std::vector<UINT> asked, handled;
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
    EXPECT_EQ(::GetFocus(), box.GetSafeHwnd());
    int start = -1, end = -1;
    box.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1) << "the caret at the end of the text";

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
    EXPECT_EQ(box.GetSafeHwnd(), nullptr) << "the field's window goes at the end";
    EXPECT_EQ(message(), CString("Pronto"));
    EXPECT_EQ(::GetFocus(), had_focus);
    EXPECT_EQ(r.ed.get_selected_text().str(), "bet") << "closing keeps the match selected";
}

TEST_F(MainFrameTest, ClosingTellsTheControllerAndAGoneControllerIsNeverCalled) {
    struct Case {
        UINT key;
        int result;
    };
    // Enter and Escape end alike, through the window's key handling and through the message loop's
    // pre-translation (which closes by a posted message).
    for (const Case c : {Case{VK_RETURN, 0}, Case{VK_ESCAPE, 1}, Case{VK_RETURN, 2}, Case{VK_ESCAPE, 3}}) {
        Recording_editor ed;
        ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", true));
        HWND field = CISearchEdit::instance().GetSafeHwnd();
        ::SendMessageA(field, WM_CHAR, 'y', 0);
        if (c.result < 2) {
            ::SendMessageA(field, WM_KEYDOWN, c.key, 1);
        } else {
            MSG m{field, WM_KEYDOWN, c.key, 1, 0, {}};
            EXPECT_TRUE(CISearchEdit::instance().PreTranslateMessage(&m)) << "the key is eaten";
            EXPECT_TRUE(::IsWindow(field)) << "closed by a posted message";
            pump();
            EXPECT_FALSE(::IsWindow(field));
        }
        ASSERT_EQ(ed.closed.size(), 1u);
        EXPECT_EQ(ed.closed[0], "xy/0");
    }
    // An editor that goes while its search is open takes the box down with it.
    {
        Rig r("text");
        r.ed.start_find(nullptr, "te");
        ASSERT_TRUE(CISearchEdit::instance().IsOpen());
    }
    EXPECT_FALSE(CISearchEdit::instance().IsOpen());
    EXPECT_EQ(CISearchEdit::instance().GetController(), nullptr);
    EXPECT_EQ(CISearchEdit::instance().GetSafeHwnd(), nullptr);
}

// F3 reaches the controller only when it wants the key; two searches in a row make the field twice,
// and the frame hears how much room its message needs, then its default back.
TEST_F(MainFrameTest, F3GoesToAWillingControllerAndEachSearchMakesItsField) {
    std::vector<int> widths;
    CISearchEdit::set_status_text_width([&widths](int w) { widths.push_back(w); });
    Recording_editor ed;
    CISearchEdit& box = CISearchEdit::instance();
    ASSERT_TRUE(box.Start(&ed, "", true));
    EXPECT_EQ(box.GetText().str(), "") << "an empty search";
    EXPECT_EQ(message(), CString("Folding ISearch: "));
    ed.wants = false;
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_F3, 1);
    EXPECT_TRUE(ed.handled.empty()) << "not wanted, not passed";
    ed.wants = true;
    ::SendMessageA(box.GetSafeHwnd(), WM_KEYDOWN, VK_F3, 1);
    EXPECT_EQ(ed.handled, std::vector<UINT>{VK_F3});
    HWND first = box.GetSafeHwnd();
    RECT placed{};
    ::GetWindowRect(first, &placed);
    box.End(false, false);
    ASSERT_EQ(widths.size(), 2u);
    POINT right{placed.right, placed.top};
    ::ScreenToClient(bar.m_hWnd, &right);
    EXPECT_EQ(widths[0], right.x) << "the message needs room up to the field's right edge";
    EXPECT_EQ(placed.right - placed.left, CISearchEdit::box_width);
    EXPECT_EQ(widths[1], -1);
    ASSERT_TRUE(box.Start(&ed, "again", false));
    EXPECT_NE(box.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(box.IsOpen());
    EXPECT_EQ(box.GetText().str(), "again");
}

TEST_F(MainFrameTest, FocusLossEndsOnlyASearchThatTookTheFocus) {
    HWND other = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame->m_hWnd, nullptr,
                                   nullptr, nullptr);
    Recording_editor ed;
    ::SetFocus(other);
    ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", false));
    ::SetFocus(frame->m_hWnd);
    EXPECT_TRUE(ed.closed.empty()) << "the box never had the focus";
    CISearchEdit::instance().End(true, false);
    ed.closed.clear();

    ASSERT_TRUE(CISearchEdit::instance().Start(&ed, "x", true));
    ::SetFocus(other);
    ASSERT_EQ(ed.closed.size(), 1u);
    EXPECT_EQ(ed.closed[0], "x/0");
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
