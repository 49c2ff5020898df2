// Members of the application object that nothing else reaches yet: the "new" switch, the program's
// data on the clipboard, its own graphic tool set and the "gt" profile switch.
#include "shell/CPageWizardTool.h"
#include "shell/CRureVevApp.h"

#include "entity_grids/CFitDlgControl.h"
#include "vqframe/CVQDialog.h"
#include "win32/input_injection.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/clipboard_renderer.h"
#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(App_members, TheNewSwitchAndTheProgramsDataOnTheClipboard) {
    CRureVevApp app;
    EXPECT_FALSE(app.GetNewSwitch());
    app.m_cmdLine.m_bNew = true;
    EXPECT_TRUE(app.GetNewSwitch());

    Clipboard_renderer& clipboard = Clipboard_renderer::instance();
    clipboard.begin_content();
    EXPECT_FALSE(app.IsDataOnClipboard());
    clipboard.promise(Clipboard_renderer::text_format, [] { return std::string("testo"); });
    EXPECT_FALSE(app.IsDataOnClipboard()) << "plain text is not the program's data";
    clipboard.begin_content();

    // The program's data put on the clipboard under its registered name, then a copy of plain text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 1);
    EXPECT_NE(SetClipboardData(RegisterClipboardFormatA("Nalqarta Data"), data), nullptr);
    CloseClipboard();
    EXPECT_TRUE(app.IsDataOnClipboard());
    win32::detail::clipboard_set_text("testo");
    EXPECT_FALSE(app.IsDataOnClipboard()) << "a copy of text replaces it";
}

TEST(App_members, TheGraphicToolSetIsMadeOnceWithTheProjectsTools) {
    CRureVevApp app;
    EXPECT_EQ(app.GetGraphicToolSet(), nullptr);
    CGraphicsManager* tools = app.SetupGraphicTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(app.SetupGraphicTools(), tools);
    EXPECT_EQ(app.GetGraphicToolSet(), tools);
    EXPECT_NE(dynamic_cast<CPageWizardTool*>(tools->GetTool(CPageWizardTool::tool_id)), nullptr);
}

class App_members_check : public CCmdUI {
public:
    void SetCheck(int nCheck) override { checked = nCheck; }
    int checked = -1;
};

TEST(App_members, TheGtSwitchTogglesBetweenZeroAndOne) {
    CRureVevApp app;
    const int before = static_cast<int>(app.GetProfileInt("gt", "gt", 0));
    App_members_check ui;
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 1 : 0);
    app.OnToggleGt();
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 0 : 1);
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("gt", "gt", 7)), before != 0 ? 0 : 1);
    app.OnToggleGt();
    app.OnUpdateToggleGt(&ui);
    EXPECT_EQ(ui.checked, before != 0 ? 1 : 0);
    app.WriteProfileInt("gt", "gt", before);
}

// Quiet mode coming on tells the main window once (command 33036); staying on or going off posts nothing.
TEST(App_members, QuietModeTellsTheMainWindowOnceWhenItComesOn) {
    CRureVevApp app;
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, "STATIC", "principale", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    const auto notices = [&] {
        int n = 0;
        MSG msg;
        while (::PeekMessageA(&msg, main.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            n += LOWORD(msg.wParam) == 33036 ? 1 : 0;
        return n;
    };
    struct Step {
        bool on;
        int posted;
    };
    for (const Step& s : {Step{true, 1}, Step{true, 0}, Step{false, 0}, Step{true, 1}}) {
        app.SetQuietMode(s.on);
        EXPECT_EQ(app.GetQuietMode(), s.on);
        EXPECT_EQ(notices(), s.posted) << s.on;
    }
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

// A control or dialog that gives a fixed answer to the request for the focused window's text.
class Answering_control : public CWnd, public CFitDlgControl {
public:
    HWND GetControlHwnd() const override { return m_hWnd; }
    int ProvideFocusedText(CString& text) override {
        ++asked;
        if (topic != 0)
            text = "controllo.txt";
        return topic;
    }
    int topic = 0;
    int asked = 0;
};

class Answering_dialog : public CVQDialog {
public:
    int ProvideFocusedText(CString& text) override {
        text = "dialogo.txt";
        return topic;
    }
    int topic = 0;
};

// The walk from a window up through its parents: a control that answers decides, else the first dialog
// on the way decides (also with 0, so a dialog further out is never asked), else nobody does.
TEST(App_members, TheFocusedTextComesFromTheFirstControlThatGivesItOrTheFirstDialog) {
    CRureVevApp app;
    Answering_dialog outer;
    ASSERT_TRUE(
        outer.CreateEx(0, "STATIC", "esterno", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    Answering_dialog inner;
    ASSERT_TRUE(
        inner.CreateEx(0, "STATIC", "interno", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, outer.m_hWnd, nullptr));
    Answering_control control;
    ASSERT_TRUE(
        control.CreateEx(0, "STATIC", "campo", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, inner.m_hWnd, nullptr));
    CWnd plain;
    ASSERT_TRUE(
        plain.CreateEx(0, "STATIC", "testo", WS_CHILD | WS_VISIBLE, 1, 1, 20, 10, control.m_hWnd, nullptr));
    outer.topic = 900;

    struct Case {
        const char* what;
        int control_topic, inner_topic;
        CWnd* start;
        int expected;
        const char* text;
    };
    const Case cases[] = {
        {"the control answers for a window inside it", 41, 7, &plain, 41, "controllo.txt"},
        {"a control without a topic leaves it to its dialog", 0, 7, &plain, 7, "dialogo.txt"},
        {"the first dialog decides, also with nothing", 0, 0, &control, 0, "dialogo.txt"},
        {"a window outside every dialog has no answer", 0, 0, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        control.topic = c.control_topic;
        control.asked = 0;
        inner.topic = c.inner_topic;
        CString text;
        CWnd lone;
        if (c.start == nullptr) {
            ASSERT_TRUE(lone.CreateEx(0, "STATIC", "solo", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        }
        EXPECT_EQ(app.FindFocusedTextProvider(c.start ? c.start : &lone, text), c.expected) << c.what;
        EXPECT_STREQ(static_cast<LPCTSTR>(text), c.text) << c.what;
        EXPECT_EQ(control.asked, c.control_topic != 0 ? 2 : (c.start == nullptr ? 0 : 1))
            << c.what << ": asked once to test, again for the answer";
        if (c.start == nullptr)
            lone.DestroyWindow();
    }

    // Without a window the walk starts from the focused one.
    ::SetFocus(control.m_hWnd);
    control.topic = 55;
    CString text;
    if (::GetFocus() == control.m_hWnd) {
        EXPECT_EQ(app.FindFocusedTextProvider(nullptr, text), 55);
    }
    plain.DestroyWindow();
    control.DestroyWindow();
    inner.DestroyWindow();
    outer.DestroyWindow();
    win32::pump_messages();
}

} // namespace
