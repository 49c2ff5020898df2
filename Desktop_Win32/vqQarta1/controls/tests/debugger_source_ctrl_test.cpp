// The script debugger window of the program shows the stopped module in the multi-line text control: the
// control draws the window's own script editor and viewer, and leaves the editor to the window.
#include "controls/Debugger_source_ctrl.h"

#include "script_ide/CBasicDebugger.h"
#include "script_ide/CBreakpointsPage.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/tests/debugger_session.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kernel::script::Value;

constexpr const char* module_text = "a = 1\nb = 2\nc = 3\n";

// The program's source control installed before the session is made.
struct Source_control_installed {
    Source_control_installed() { install_debugger_source_control(); }
};

struct Program_debugger : Source_control_installed, Debugger_session {
    Program_debugger() : Debugger_session(module_text) { manager.GetViewer(); }
    ~Program_debugger() { CDebuggerWnd::SetSourceControlMaker({}); }
    Program_debugger(const Program_debugger&) = delete;
    Program_debugger& operator=(const Program_debugger&) = delete;
    CDebuggerWnd& window() { return *manager.window(); }
};

TEST(DebuggerSourceControl, TheWindowsSourceIsTheTextControlOverItsOwnEditor) {
    Program_debugger s;
    CDebuggerWnd& w = s.window();
    ASSERT_TRUE(w.is_window());
    auto* control = dynamic_cast<CVQEditTextCtrl*>(&w.source_control());
    ASSERT_NE(control, nullptr) << "the program's maker gives the text control";
    EXPECT_EQ(control->GetServerNotifyKind(), CVQEditTextCtrl::kind_debugger);
    EXPECT_EQ(control->GetGutterWidth(), 19) << "the header strip shows";
    // The control shows the window's editor through the window's viewer.
    EXPECT_EQ(control->GetSyntaxViewer(), &w.source_viewer());
    EXPECT_EQ(control->GetAsciiEditor(), &w.source_editor());
    EXPECT_EQ(w.source_viewer().GetEditor(), &w.source_editor());
    EXPECT_EQ(w.source_editor().get_viewer(), &w.source_viewer());

    const HWND src = w.source_hwnd();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(::GetParent(src), w.hwnd());
    EXPECT_EQ(::GetDlgCtrlID(src), 0);
    char cls[32] = {};
    ::GetClassNameA(src, cls, sizeof cls);
    EXPECT_STREQ(cls, "VQEditTextCtrl");
    EXPECT_NE(::GetWindowLongA(src, GWL_STYLE) & WS_CHILD, 0);

    // Shown, the control fills what the bars leave free.
    ::ShowWindow(w.hwnd(), SW_SHOWNORMAL);
    ::MoveWindow(w.hwnd(), 0, 0, 1100, 700, TRUE);
    w.RecalcLayout();
    RECT placed{};
    ::GetWindowRect(src, &placed);
    ::MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&placed), 2);
    const CRect free = w.CalcNoControlBarArea();
    EXPECT_FALSE(free.IsRectEmpty());
    EXPECT_EQ(CRect(placed), free);
}

// The module the debugger loads is what the control shows; F9 typed into the control switches a
// breakpoint on the caret's line, which the breakpoints list takes up at once. Typing stays the window's
// to commit: the text is still modified after the control lost the focus.
TEST(DebuggerSourceControl, KeysInTheControlReachTheWindowsEditor) {
    Program_debugger s;
    CDebuggerWnd& w = s.window();
    ::ShowWindow(w.hwnd(), SW_SHOWNORMAL);
    w.LoadText(vq_string(module_text), Value(), vq_string(), s.module, vq_string("Module:Calc"));
    auto* control = dynamic_cast<CVQEditTextCtrl*>(&w.source_control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetAsciiEditor()->get_text().str(), std::string(module_text));

    const HWND src = w.source_hwnd();
    ::SetFocus(src);
    w.source_editor().set_caret_position(6); // the start of "b = 2"
    ASSERT_EQ(w.source_editor().get_caret().display_line, 1);
    ::SendMessageA(src, WM_KEYDOWN, VK_F9, 0);
    EXPECT_TRUE(s.debugger.hooks().has_breakpoint(s.module, 2));
    ASSERT_NE(w.breakpoints(), nullptr);
    EXPECT_EQ(w.breakpoints()->GetRowsTotal(), 1) << "the list follows the switch";
    ::SendMessageA(src, WM_KEYDOWN, VK_F9, 0);
    EXPECT_FALSE(s.debugger.hooks().has_breakpoint(s.module, 2));
    EXPECT_EQ(w.breakpoints()->GetRowsTotal(), 0);

    ::SendMessageA(src, WM_CHAR, 'x', 0);
    EXPECT_TRUE(w.IsModified());
    ::SetFocus(w.hwnd());
    EXPECT_TRUE(w.IsModified()) << "the control commits no editor of the window's";
}

} // namespace
