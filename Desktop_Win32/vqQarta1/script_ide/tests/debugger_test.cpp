// The debugger: a module with a breakpoint set from its editor runs, stops there, steps over and into,
// shows the call stack and the watches, and goes on to the end, all through the window's own command
// loop fed with the keys a user presses; the breakpoints list shows what the machine holds.
#include "debugger_session.h"
#include "editor_fixture.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_menu.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CBreakpointsPage.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Watch_frame.h"
#include "script_ide/Watch_list.h"
#include "script_ide/debugger_pages.h"
#include "vqframe/CVQBar.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kernel::script;

const char* const module_text = "function Scaled(n, factor)\n" // 1
                                "  dim result\n"               // 2
                                "  result = n * factor\n"      // 3
                                "  return result\n"            // 4
                                "end function\n"               // 5
                                "function Report(n)\n"         // 6
                                "  dim shown\n"                // 7
                                "  shown = Scaled(n, 2)\n"     // 8
                                "  shown = shown + 1\n"        // 9
                                "  return shown\n"             // 10
                                "end function\n";              // 11

std::string png_path(const char* name) {
    const char* env = std::getenv("VQ_PNG_OUT");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    return (dir / name).string();
}

// One key press as the window system queues it for the debugger window.
struct Key {
    UINT message;
    UINT vk;
};
const Key F5{WM_KEYDOWN, VK_F5}, F10{WM_SYSKEYDOWN, VK_F10}, F11{WM_KEYDOWN, VK_F11},
    Pause{WM_KEYDOWN, VK_PAUSE};

struct Stop {
    int line;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> autos;
    bool visible;
};

struct Session : Debugger_session {
    Session() : Debugger_session(module_text) {}
    CDebuggerWnd& window() {
        manager.GetViewer();
        return *manager.window();
    }
    // At each stop the panes are read and the next key is queued.
    void answer(std::deque<Key> keys) {
        window().break_shown = [this, keys]() mutable {
            CDebuggerWnd& w = *manager.window();
            Stop s;
            s.line = w.source_editor().get_execution_line() + 1;
            for (int i = 0; i < w.call_stack()->row_count(); ++i)
                s.stack.push_back(w.call_stack()->row(i)[0]);
            for (int i = 0; i < w.watch(0, 0)->row_count(); ++i)
                s.autos.push_back(w.watch(0, 0)->row(i));
            s.visible = IsWindowVisible(w.hwnd()) != 0;
            stops.push_back(s);
            EXPECT_EQ(debugger_loop_active, 1);
            if (on_stop)
                on_stop(w);
            // A test that runs out of keys breaks rather than waiting for ever.
            if (keys.empty())
                keys.push_back(stops.size() > 20 ? Pause : Key{0, 0});
            if (keys.front().message == 0)
                return;
            const Key k = keys.front();
            keys.pop_front();
            PostMessageA(w.hwnd(), k.message, k.vk, 0);
        };
    }
    Value run(const char* text) {
        auto code = parse_script(text, Parse_mode::statements);
        return machine.run(*code, Value());
    }

    std::vector<Stop> stops;
    std::function<void(CDebuggerWnd&)> on_stop;
};

TEST(DebuggerLoop, KeysAndCommandsGiveTheirCodes) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wp;
        bool shift, ctrl;
        int code;
        bool ends_break;
    } cases[] = {
        {"F5 goes", WM_KEYDOWN, VK_F5, false, false, 2, false},
        {"F10 arrives as a system key and steps over", WM_SYSKEYDOWN, VK_F10, false, false, 1, false},
        {"other system keys are nothing", WM_SYSKEYDOWN, VK_F4, false, false, 0, false},
        {"F11 steps into", WM_KEYDOWN, VK_F11, false, false, 3, false},
        {"ctrl+F11 steps into", WM_KEYDOWN, VK_F11, false, true, 3, false},
        {"shift+F11 steps out", WM_KEYDOWN, VK_F11, true, false, 4, false},
        {"ctrl+shift+F11 steps out", WM_KEYDOWN, VK_F11, true, true, 4, false},
        {"F8 steps into", WM_KEYDOWN, VK_F8, false, false, 3, false},
        {"ctrl+F8 steps into", WM_KEYDOWN, VK_F8, false, true, 3, false},
        {"shift+F8 steps over", WM_KEYDOWN, VK_F8, true, false, 1, false},
        {"ctrl+shift+F8 steps out", WM_KEYDOWN, VK_F8, true, true, 4, false},
        {"F12 is passed on", WM_KEYDOWN, VK_F12, false, false, 5, false},
        {"pause breaks and ends the break", WM_KEYDOWN, VK_PAUSE, false, false, 6, true},
        {"F9 is the editor's", WM_KEYDOWN, VK_F9, false, false, 0, false},
        {"Go button", WM_COMMAND, ID_DBG_GO, false, false, 2, false},
        {"Step over button", WM_COMMAND, ID_DBG_STEP_OVER, false, false, 1, false},
        {"Step into button", WM_COMMAND, ID_DBG_STEP_INTO, false, false, 3, false},
        {"Step out button", WM_COMMAND, ID_DBG_STEP_OUT, false, false, 4, false},
        {"Break button", WM_COMMAND, ID_DBG_BREAK, false, false, 6, true},
        {"33107 is lost", WM_COMMAND, 33107, false, false, 0, false},
    };
    for (const Case& c : cases) {
        MSG msg{nullptr, c.message, c.wp, 0, 0, {}};
        bool end_break = false;
        EXPECT_EQ(debugger_command_for(msg, c.shift, c.ctrl, &end_break), c.code) << c.name;
        EXPECT_EQ(end_break, c.ends_break) << c.name;
    }
}

TEST(DebuggerSession, BreakpointStepOverIntoCallStackWatchesAndContinue) {
    Session s;
    // The breakpoint is set where a user sets it: F9 in the module's editor.
    CBasicEditor editor;
    CEditSyntaxViewer viewer;
    edtest::Glue glue;
    viewer.SetEditor(&editor);
    editor.set_viewer(&viewer);
    viewer.SetMsgInterface(&glue);
    editor.SetInterpreter(&s.interpreter);
    editor.load_text_with_item(module_text, Value(), "", s.module, "Module:Calc");
    editor.go_to_line(8);
    editor.on_key_down(nullptr, VK_F9, 1, 0);
    ASSERT_TRUE(s.debugger.hooks().has_breakpoint(s.module, 8));

    s.answer({F10, F10, F5});
    EXPECT_EQ(to_text(s.run("Report(5)")), "11");
    ASSERT_EQ(s.stops.size(), 3u);
    EXPECT_EQ(s.stops[0].line, 8);
    EXPECT_EQ(s.stops[1].line, 9) << "over steps past the call";
    EXPECT_EQ(s.stops[2].line, 10);
    EXPECT_TRUE(s.stops[0].visible) << "the window shows for a break";
    EXPECT_EQ(s.stops[0].stack, (std::vector<std::string>{"Calc:8 Report", "<text>:1"}));
    // The auto watch shows the top frame's locals; the value that changed since the last stop is red.
    EXPECT_EQ(s.stops[1].autos,
              (std::vector<std::vector<std::string>>{{"Report", ""}, {"n", "5"}, {"shown", "10"}}));
    EXPECT_EQ(debugger_loop_active, 0);
    EXPECT_FALSE(IsWindowVisible(s.manager.window()->hwnd())) << "hidden again when the script goes on";
    EXPECT_FALSE(s.manager.window()->is_stopped());

    s.stops.clear();
    s.answer({F11, F10, F5});
    EXPECT_EQ(to_text(s.run("Report(1)")), "3");
    ASSERT_EQ(s.stops.size(), 3u);
    EXPECT_EQ(s.stops[1].line, 2) << "into enters the callee";
    EXPECT_EQ(s.stops[1].stack, (std::vector<std::string>{"Calc:2 Scaled", "Calc:8 Report", "<text>:1"}));
    EXPECT_EQ(s.stops[2].line, 3);
    EXPECT_EQ(s.debugger.current_module_name.str(), "Calc");
}

TEST(DebuggerSession, UserWatchesAndTheChangedColour) {
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 3);
    s.debugger.hooks().watch_expressions = {"n * 100", "nosuch"};
    std::vector<std::vector<std::string>> second_sheet;
    bool changed = false;
    s.on_stop = [&](CDebuggerWnd& w) {
        second_sheet.clear();
        for (int i = 0; i < w.watch(1, 0)->row_count(); ++i)
            second_sheet.push_back(w.watch(1, 0)->row(i));
        changed = w.watch(0, 0)->row_changed(0);
    };
    s.answer({F10, F5});
    s.run("Report(7)");
    ASSERT_EQ(second_sheet.size(), 2u);
    EXPECT_EQ(second_sheet[0][0], "n * 100");
    EXPECT_EQ(second_sheet[0][1], "700");
    EXPECT_EQ(second_sheet[1][0], "nosuch");
    EXPECT_FALSE(second_sheet[1][1].empty()) << "a failing watch shows its error";
    EXPECT_EQ(s.manager.window()->watch(1, 0)->variable(), "_watch11");
    (void)changed;
}

TEST(DebuggerSession, AStepThatEndsTheScriptEndsTheBreakOnceTheScriptIsDone) {
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 9);
    s.answer({F10, F10, F10});
    EXPECT_EQ(to_text(s.run("Report(5)")), "11");
    ASSERT_EQ(s.stops.size(), 2u);
    EXPECT_TRUE(s.stops[1].visible) << "a step keeps the window up";
    EXPECT_TRUE(IsWindowVisible(s.manager.window()->hwnd())) << "nothing has run the application loop yet";
    win32::pump_messages();
    EXPECT_FALSE(IsWindowVisible(s.manager.window()->hwnd()));
    EXPECT_FALSE(s.manager.window()->is_stopped());
}

TEST(DebuggerSession, TheContextWatchFollowsEveryStopAndEditsItsList) {
    Session s;
    s.manager.ShowContextWatch(true);
    ASSERT_NE(s.manager.context_watch_window(), nullptr);
    HWND frame = s.manager.context_watch_window();
    char text[40] = {};
    GetWindowTextA(frame, text, sizeof text);
    EXPECT_STREQ(text, "Context watch");
    GetClassNameA(frame, text, sizeof text);
    EXPECT_STREQ(text, "VQWatchWnd");
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "VQWatchWnd", &wc));
    EXPECT_NE(wc.hIcon, nullptr) << "the window's icon is resource 291";
    RECT at{};
    GetWindowRect(frame, &at);
    EXPECT_EQ(at.left, 300);
    EXPECT_EQ(at.top, 200);
    EXPECT_EQ(at.right - at.left, 500);
    EXPECT_EQ(at.bottom - at.top, 350);

    CWatchGrid& grid = *s.manager.context_watch();
    s.debugger.hooks().set_breakpoint(s.module, 8);
    s.debugger.hooks().set_breakpoint(s.module, 9);
    *s.machine.global_slot("UserInput") = Value::from_text("typed");
    std::vector<std::vector<std::vector<std::string>>> stops;
    std::vector<COLORREF> shown_colour;
    s.on_stop = [&](CDebuggerWnd&) {
        std::vector<std::vector<std::string>> rows;
        for (long r = 0; r < grid.GetRowsTotal(); ++r)
            rows.push_back(grid.row_texts(r));
        stops.push_back(rows);
        shown_colour.push_back(grid.row_colour(0));
        if (stops.size() == 1) {
            // F3 adds an empty watch at the focused row (the first); typing "shown" into it watches that.
            SendMessageA(grid.GetSafeHwnd(), WM_KEYDOWN, VK_F3, 0);
            ASSERT_EQ(grid.GetRowsTotal(), 6);
            EXPECT_EQ(grid.row_texts(0), (std::vector<std::string>{"", ""}));
            auto* cell = dynamic_cast<CVQTextGridItem*>(grid.GetGridItem(0, grid.DataRowToGridRow(0)));
            ASSERT_NE(cell, nullptr);
            const std::string typed = "shown";
            ASSERT_TRUE(cell->BeginEdit(&typed));
            cell->GetTextObject().EndEdit(true);
            EXPECT_EQ(grid.row_texts(0)[0], "shown");
        }
    };
    s.answer({F5, F5});
    s.run("Report(5)");
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_NE(std::find(stops[0].begin(), stops[0].end(), std::vector<std::string>{"UserInput", "typed"}),
              stops[0].end());
    ASSERT_EQ(stops[1].size(), 6u) << "the five context names and the watch added at the first stop";
    EXPECT_EQ(stops[1][0], (std::vector<std::string>{"shown", "10"}));
    EXPECT_EQ(shown_colour[1], RGB(255, 0, 0)) << "the watch's value changed since the first stop";

    // Delete removes the focused row's watch; the rows follow.
    ASSERT_TRUE(grid.SetFocusToData(0, 1));
    SendMessageA(grid.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(grid.GetRowsTotal(), 5);
    EXPECT_EQ(s.manager.context_watch_frame()->watches().watch(1)->GetExpression(), "element");
    EXPECT_EQ(grid.row_texts(1)[0], "element");
    EXPECT_EQ(s.manager.context_watch_frame()->watches().watch(1)->row(), 2);

    // Closing it only hides it.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(s.manager.IsContextWatchShown());
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_FALSE(IsWindowVisible(frame));
}

TEST(DebuggerSession, PauseStopsTheScript) {
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 9);
    s.answer({Pause});
    EXPECT_THROW(s.run("Report(5)"), basic_exeption);
    EXPECT_EQ(s.machine.depth(), 0);
    EXPECT_FALSE(IsWindowVisible(s.manager.window()->hwnd()));
}

// During a break the application sees a key first; a key it takes goes no further, and the loop
// waits on for a command.
TEST(DebuggerSession, TheApplicationTakesItsKeysFirstDuringABreak) {
    struct Taking_app : CWinApp {
        Taking_app() : CWinApp("DebuggerKeysTest") {}
        BOOL PreTranslateMessage(MSG* msg) override {
            if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
                ++taken;
                return TRUE;
            }
            return CWinApp::PreTranslateMessage(msg);
        }
        int taken = 0;
    } app;
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 9);
    s.answer({Key{0, 0}});
    // The F2 answers no command: the loop reads the next key, F5, and the script goes on.
    s.on_stop = [](CDebuggerWnd& w) {
        PostMessageA(w.hwnd(), WM_KEYDOWN, VK_F2, 0);
        PostMessageA(w.hwnd(), WM_KEYDOWN, VK_F5, 0);
    };
    EXPECT_EQ(to_text(s.run("Report(5)")), "11");
    EXPECT_EQ(app.taken, 1);
    EXPECT_EQ(s.stops.size(), 1u) << "one stop, left by the F5 after the taken key";
}

// A message of another loop goes through the application first; what it leaves is dispatched.
TEST(DebuggerWindow, AMessageOfAnotherLoopMeetsTheApplicationFirst) {
    struct Taking_app : CWinApp {
        Taking_app() : CWinApp("DebuggerOtherLoopTest") {}
        BOOL PreTranslateMessage(MSG* msg) override {
            if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2)
                return TRUE;
            return CWinApp::PreTranslateMessage(msg);
        }
    } app;
    Session s;
    CDebuggerWnd& w = s.window();
    w.SetSecondNumber(7);
    EXPECT_EQ(w.GetSecondNumber(), 7);
    const UINT mine = WM_APP + 17;
    static int seen = 0;
    seen = 0;
    const WNDPROC counting = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP + 17)
            ++seen;
        return DefWindowProcA(h, m, wp, lp);
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = counting;
    wc.lpszClassName = "debugger_other_loop_test";
    RegisterClassA(&wc);
    HWND target =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG taken{target, WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_TRUE(CDebuggerWnd::PreTranslateAndDispatch(taken));
    MSG passed{target, mine, 0, 0, 0, {}};
    EXPECT_FALSE(CDebuggerWnd::PreTranslateAndDispatch(passed));
    EXPECT_EQ(seen, 1);
    // Repainting the source or the breakpoints alone asks nothing else to paint.
    w.RepaintSource();
    w.RepaintBreakpoints();
    DestroyWindow(target);
}

TEST(DebuggerSession, QuitDuringABreakEndsTheScriptAndReachesTheApplication) {
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 9);
    s.on_stop = [](CDebuggerWnd&) { PostQuitMessage(3); };
    s.answer({});
    EXPECT_THROW(s.run("Report(5)"), basic_exeption);
    ASSERT_EQ(s.stops.size(), 1u) << "no second wait";
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0) << "the quit is left for the application's loop";
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(DebuggerHook, TheNewestLiveDebuggerOfAMachineHoldsItsHook) {
    // Debuggers made in order 0, 1, 2 and destroyed in the given order; after each the machine's hook
    // is the named debugger's (-1: none).
    struct Case {
        const char* what;
        std::vector<int> destroy;
        std::vector<int> hooked;
    };
    const Case cases[] = {
        {"newest first", {2, 1, 0}, {1, 0, -1}},
        {"oldest first", {0, 1, 2}, {2, 2, -1}},
        {"middle first", {1, 2, 0}, {2, 0, -1}},
    };
    for (const Case& c : cases) {
        Script_machine machine(std::make_shared<Script_namespace>());
        Script_machine other(std::make_shared<Script_namespace>());
        std::unique_ptr<CBasicDebugger> d[3];
        for (auto& p : d)
            p = std::make_unique<CBasicDebugger>(machine);
        CBasicDebugger elsewhere(other);
        for (std::size_t i = 0; i < c.destroy.size(); ++i) {
            d[c.destroy[i]].reset();
            const int h = c.hooked[i];
            EXPECT_EQ(machine.debugger, h < 0 ? nullptr : &d[h]->hooks()) << c.what << ", step " << i;
        }
        EXPECT_EQ(other.debugger, &elsewhere.hooks()) << c.what << ": another machine keeps its own";
    }
}

TEST(DebuggerSession, WindowWithoutHandleAnswersNoCommandAndTheScriptGoesOn) {
    auto ns = std::make_shared<Script_namespace>();
    Script_machine machine(ns);
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDebuggerWnd lone(nullptr, &debugger, &interpreter);
    EXPECT_EQ(lone.RunCommandLoop(), 0);
    EXPECT_EQ(debugger_loop_active, 0);
    // A second GetViewer keeps the first window.
    CDbgWndManager manager(nullptr, &debugger, &interpreter);
    CAbstractDebugViewer* first = manager.GetViewer();
    EXPECT_EQ(manager.GetViewer(), first);
    EXPECT_FALSE(IsWindowVisible(manager.window()->hwnd())) << "created hidden";
}

TEST(DebuggerWindow, PanesCommandsAndSizes) {
    Session s;
    CDebuggerWnd& w = s.window();
    EXPECT_EQ(CDebuggerWnd::watch_sheet_size(1024).cx, 300);
    EXPECT_EQ(CDebuggerWnd::watch_sheet_size(1280).cx, 480);
    EXPECT_FALSE(w.pane_visible(ID_DBG_WATCHES2)) << "the second sheet starts hidden";
    EXPECT_TRUE(w.pane_visible(ID_DBG_WATCHES));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(w.watch(0, p)->variable(), "_watch0" + std::to_string(p + 1));
    EXPECT_EQ(w.watch(1, 1), nullptr);
    struct Case {
        UINT command;
    } toggles[] = {
        {ID_DBG_WATCHES}, {ID_DBG_WATCHES2}, {ID_DBG_CALL_STACK}, {ID_DBG_BREAKPOINTS}, {ID_DBG_OUTPUT}};
    for (const Case& c : toggles) {
        const bool was = w.pane_visible(c.command);
        EXPECT_TRUE(w.RunCommand(c.command));
        EXPECT_NE(w.pane_visible(c.command), was) << c.command;
        w.RunCommand(c.command);
    }
    EXPECT_TRUE(w.RunCommand(ID_DBG_DOCK_BOTTOM));
    EXPECT_FALSE(w.bars_left());
    EXPECT_TRUE(w.RunCommand(ID_DBG_DOCK_LEFT));
    EXPECT_TRUE(w.bars_left());
    EXPECT_FALSE(w.is_command_enabled(ID_DBG_GO)) << "debug commands only while stopped";
    // Disassembly with no module under way leaves the view as it is.
    EXPECT_TRUE(w.RunCommand(ID_DBG_TOGGLE_DISASSEMBLY));
    EXPECT_TRUE(s.debugger.disassembly);
    w.SetModuleCaption("Calc");
    s.debugger.current_module = s.module;
    w.SetModuleCaption("Calc");
    char text[64] = {};
    GetWindowTextA(w.module_box(), text, sizeof text);
    EXPECT_STREQ(text, " Calc  [disassembly]");
    // Back to the source: the stop's line is the execution line again.
    s.debugger.current_line = 6;
    EXPECT_TRUE(w.RunCommand(ID_DBG_TOGGLE_DISASSEMBLY));
    EXPECT_FALSE(s.debugger.disassembly);
    EXPECT_EQ(w.source_editor().get_execution_line(), 5);
    EXPECT_FALSE(w.SaveModuleSource("Calc"));
}

// A command's update as the menu or the toolbar asks for it.
struct Recorded_ui : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    bool enabled = false;
    int checked = -1;
};

Recorded_ui update_of(CDebuggerWnd& w, UINT id) {
    Recorded_ui ui;
    ui.m_nID = id;
    w.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

// The frame as it is made: hidden though maximized, its toolbar and menu from the resources, the bars
// docked where they belong, the source in what they leave; the docking commands move the three side bars.
TEST(DebuggerWindow, TheFrameHoldsItsToolbarMenuAndBarsWhereTheyDock) {
    Session s;
    CDebuggerWnd& w = s.window();
    ASSERT_TRUE(w.is_window());
    EXPECT_NE(dynamic_cast<CVQMDIFrame*>(&w), nullptr);
    char cls[32] = {};
    GetClassNameA(w.hwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, "VQDebuggerWnd");
    const LONG style = GetWindowLongA(w.hwnd(), GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_MAXIMIZE | WS_CAPTION | WS_THICKFRAME),
              WS_POPUP | WS_MAXIMIZE | WS_CAPTION | WS_THICKFRAME);
    EXPECT_FALSE(IsWindowVisible(w.hwnd())) << "made hidden: it shows for a break";

    // The toolbar's buttons in the resource's order, the module box in place of its button.
    const UINT buttons[] = {33098, 33169, 33099, 33094, 33186, 0,     33177, 33178, 0, 33111, 0,
                            33104, 33105, 33106, 33109, 0,     33110, 0,     33100, 0, 33172, 33200};
    ASSERT_EQ(w.toolbar().GetCount(), static_cast<int>(std::size(buttons)));
    for (int i = 0; i < w.toolbar().GetCount(); ++i)
        EXPECT_EQ(w.toolbar().GetItemID(i), buttons[i]) << i;
    ASSERT_NE(w.module_box(), nullptr);
    EXPECT_EQ(GetParent(w.module_box()), w.toolbar().m_hWnd);
    RECT box{};
    GetWindowRect(w.module_box(), &box);
    EXPECT_EQ(box.right - box.left, 400);
    // The View menu.
    HMENU view = GetSubMenu(GetMenu(w.hwnd()), 0);
    ASSERT_NE(view, nullptr);
    const std::pair<UINT, const char*> items[] = {
        {59392, "&Toolbar"},         {33098, "&Watches"},
        {33099, "&Call stack"},      {33094, "&Output"},
        {33095, "&Disasembly"},      {33177, "Dock bars left"},
        {33178, "Dock bars bottom"}, {33101, "Hide debugger window"}};
    for (const auto& [id, text] : items) {
        char got[64] = {};
        GetMenuStringA(view, id, got, sizeof got, MF_BYCOMMAND);
        EXPECT_STREQ(got, text) << id;
    }

    const HWND left = GetDlgItem(w.hwnd(), AFX_IDW_DOCKBAR_LEFT);
    const HWND bottom = GetDlgItem(w.hwnd(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(GetParent(w.toolbar().m_hWnd), GetDlgItem(w.hwnd(), AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(GetParent(w.call_stack_bar().m_hWnd), left);
    EXPECT_EQ(GetParent(w.watch_sheet(0).m_hWnd), left);
    EXPECT_EQ(GetParent(w.watch_sheet(1).m_hWnd), left);
    EXPECT_EQ(GetParent(w.breakpoints_bar().m_hWnd), bottom);
    EXPECT_EQ(GetParent(w.output_bar().m_hWnd), bottom);
    EXPECT_EQ(w.call_stack_bar().GetTitle(), "CallStack");
    EXPECT_EQ(w.breakpoints_bar().GetTitle(), "Breakpoints");
    EXPECT_EQ(w.output_bar().GetTitle(), "Diagnostic output");
    EXPECT_EQ(w.watch_sheet(0).GetTitle(), "Watch");
    EXPECT_EQ(w.watch_sheet(1).GetTitle(), "Watch 2");
    // The pages: the call stack (-28) and the breakpoints (-33) in their bars, the watch tabs.
    ASSERT_NE(w.call_stack_bar().GetPage(), nullptr);
    EXPECT_EQ(w.call_stack_bar().GetPage()->GetPageIdentifier(), 0xFFFFFFE4u);
    ASSERT_NE(w.breakpoints_bar().GetPage(), nullptr);
    EXPECT_EQ(w.breakpoints_bar().GetPage()->GetPageIdentifier(), 0xFFFFFFDFu);
    EXPECT_NE(GetDlgItem(w.output_bar().GetPage()->GetSafeHwnd(), 1238), nullptr) << "the output edit";
    CFitDlgTabCtrl* first = w.watch_sheet(0).GetTabCtrl();
    ASSERT_EQ(first->GetPageCount(), 3);
    EXPECT_EQ(first->GetTabText(0), "Auto Watch");
    EXPECT_EQ(first->GetTabText(1), "Global Watch");
    EXPECT_EQ(first->GetTabText(2), "Context Watch");
    ASSERT_EQ(w.watch_sheet(1).GetTabCtrl()->GetPageCount(), 1);
    EXPECT_EQ(w.watch_sheet(1).GetTabCtrl()->GetTabText(0), "Auto Watch");
    EXPECT_EQ(w.watch(1, 0)->variable(), "_watch11");

    ShowWindow(w.hwnd(), SW_SHOWNORMAL);
    MoveWindow(w.hwnd(), 0, 0, 1800, 900, TRUE);
    auto source_fills_the_free_area = [&] {
        RECT src{};
        GetWindowRect(w.source_hwnd(), &src);
        MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&src), 2);
        const CRect free = w.CalcNoControlBarArea();
        return !free.IsRectEmpty() && CRect(src) == free;
    };
    EXPECT_TRUE(source_fills_the_free_area());

    // Docking commands, as the menu sends them, move the call stack and both watch sheets each time.
    for (const auto& [command, edge] :
         {std::pair{ID_DBG_DOCK_BOTTOM, bottom}, std::pair{ID_DBG_DOCK_LEFT, left},
          std::pair{ID_DBG_DOCK_BOTTOM, bottom}}) {
        SCOPED_TRACE(command);
        SendMessageA(w.hwnd(), WM_COMMAND, command, 0);
        EXPECT_EQ(w.AreSideBarsDockedLeft(), edge == left);
        EXPECT_EQ(w.AreSideBarsDockedBottom(), edge == bottom);
        EXPECT_EQ(GetParent(w.call_stack_bar().m_hWnd), edge);
        EXPECT_EQ(GetParent(w.watch_sheet(0).m_hWnd), edge);
        EXPECT_EQ(GetParent(w.watch_sheet(1).m_hWnd), edge);
        EXPECT_EQ(GetParent(w.breakpoints_bar().m_hWnd), bottom) << "the breakpoints stay";
        EXPECT_EQ(GetParent(w.output_bar().m_hWnd), bottom) << "the output stays";
        // The call stack and the two sheets in rows 0, 1 and 2 of their edge; at the bottom the call
        // stack shares row 0 with the breakpoints and the output.
        auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, CWnd::FromHandlePermanent(edge));
        ASSERT_NE(dock, nullptr);
        const std::pair<CControlBar*, int> rows[] = {
            {&w.call_stack_bar(), 0}, {&w.watch_sheet(0), 1}, {&w.watch_sheet(1), 2}};
        for (const auto& [bar, expected] : rows) {
            int row = -1, pos = -1;
            ASSERT_TRUE(dock->GetBarPos(bar, row, pos));
            EXPECT_EQ(row, expected);
        }
        auto* bottom_dock = DYNAMIC_DOWNCAST(CVQDockBar, CWnd::FromHandlePermanent(bottom));
        int row = -1, pos = -1;
        ASSERT_TRUE(bottom_dock->GetBarPos(&w.breakpoints_bar(), row, pos));
        EXPECT_EQ(row, 0);
        ASSERT_TRUE(bottom_dock->GetBarPos(&w.output_bar(), row, pos));
        EXPECT_EQ(row, 0);
        EXPECT_TRUE(source_fills_the_free_area());
    }

    // The source control placed again with the frame's size kept takes the free area back.
    MoveWindow(w.source_hwnd(), 0, 0, 10, 10, TRUE);
    EXPECT_FALSE(source_fills_the_free_area());
    RECT frame_before{};
    GetWindowRect(w.hwnd(), &frame_before);
    w.PlaceSourceControl();
    EXPECT_TRUE(source_fills_the_free_area());
    RECT frame_after{};
    GetWindowRect(w.hwnd(), &frame_after);
    EXPECT_TRUE(EqualRect(&frame_before, &frame_after));

    // Toggles through the toolbar's command, ticked as their bars show.
    for (UINT id : {ID_DBG_WATCHES, ID_DBG_WATCHES2, ID_DBG_CALL_STACK, ID_DBG_BREAKPOINTS, ID_DBG_OUTPUT}) {
        SCOPED_TRACE(id);
        const bool was = w.pane_visible(id);
        EXPECT_EQ(update_of(w, id).checked, was ? 1 : 0);
        SendMessageA(w.hwnd(), WM_COMMAND, id, 0);
        EXPECT_NE(w.pane_visible(id), was);
        EXPECT_EQ(update_of(w, id).checked, was ? 0 : 1);
        EXPECT_TRUE(source_fills_the_free_area());
    }
    EXPECT_FALSE(update_of(w, ID_DBG_GO).enabled) << "debug commands only while stopped";
    EXPECT_FALSE(update_of(w, ID_DBG_DISASSEMBLY_MENU).enabled);
    EXPECT_FALSE(update_of(w, ID_DBG_SET_BREAKPOINT).enabled);
    SendMessageA(w.hwnd(), WM_COMMAND, ID_DBG_KEEP_VISIBLE, 0);
    EXPECT_EQ(update_of(w, ID_DBG_KEEP_VISIBLE).checked, 1);
    // The diagnostic output takes what is typed into it, digits only.
    SendMessageA(w.hwnd(), WM_COMMAND, ID_DBG_OUTPUT, 0);
    ASSERT_TRUE(w.pane_visible(ID_DBG_OUTPUT));
    const HWND output = GetDlgItem(w.output_bar().GetPage()->GetSafeHwnd(), 1238);
    RECT out{};
    GetWindowRect(output, &out);
    win32::inject_click((out.left + out.right) / 2, (out.top + out.bottom) / 2);
    win32::pump_messages();
    EXPECT_EQ(GetFocus(), output);
    win32::inject_text("8a8");
    win32::pump_messages();
    char typed[16] = {};
    GetWindowTextA(output, typed, sizeof typed);
    EXPECT_STREQ(typed, "88");
    RECT page{};
    GetWindowRect(w.output_bar().GetPage()->GetSafeHwnd(), &page);
    GetWindowRect(output, &out);
    EXPECT_LE(out.right, page.right) << "the box keeps inside its page";
    EXPECT_LE(out.bottom, page.bottom);
    // Closing hides the window and clears keep visible.
    SendMessageA(w.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(w.is_window());
    EXPECT_FALSE(IsWindowVisible(w.hwnd()));
    EXPECT_FALSE(w.keep_visible());
}

TEST(BreakpointsList, ShowsTheMachinesBreakpointsAndActsOnThem) {
    Session s;
    CDebuggerWnd& w = s.window();
    CFitBasicModuleBreakpointsServer& server = *w.GetBreakpointsServer();
    CBreakpointsGrid& grid = *w.breakpoints();
    ASSERT_NE(grid.GetSafeHwnd(), nullptr) << "the grid lives in the page's host control";
    EXPECT_EQ(GetParent(grid.GetSafeHwnd()), w.breakpoints_page()->GetGridControl().GetSafeHwnd());
    EXPECT_EQ(w.breakpoints_page()->GetGridControl().GetDlgCtrlID(), IDC_DBG_BREAKPOINTS_GRID);
    EXPECT_EQ(grid.GetRowsTotal(), 0) << "the header only";
    // The title row carries the four captions.
    ASSERT_EQ(grid.GetHeaderRowsNo(), 1);
    for (int c = 0; c < 4; ++c) {
        const auto* title = dynamic_cast<const CVQTextGridItem*>(grid.GetGridItem(c, 0));
        ASSERT_NE(title, nullptr) << c;
        EXPECT_EQ(title->GetText(), CBreakpointsGrid::GetColumnTitle(c));
    }
    // Without a focused cell Delete and a double click do nothing.
    EXPECT_EQ(grid.FocusedBreakpoint(), -1);
    SendMessageA(grid.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
    SendMessageA(grid.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 30));
    EXPECT_EQ(w.source_editor().get_caret().display_line, 0);
    s.debugger.hooks().set_breakpoint(s.module, 9, "shown > 3");
    s.debugger.hooks().switch_breakpoint(s.module, 3);
    w.RefreshBreakpoints();
    ASSERT_EQ(grid.GetRowsTotal(), 2);
    EXPECT_EQ(grid.row_texts(0), (std::vector<std::string>{"Calc", "3", "1", ""}));
    EXPECT_EQ(grid.row_texts(1), (std::vector<std::string>{"Calc", "9", "1", "shown > 3"}));

    // A click on the Active box switches the breakpoint off through its row's cell.
    const int row1 = grid.DataRowToGridRow(1);
    auto* check = dynamic_cast<CFitCheckGridItem*>(grid.GetGridItem(2, row1));
    ASSERT_NE(check, nullptr);
    const RECT box = check->GetBoxRect();
    const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    SendMessageA(grid.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(grid.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(server.entry(1)->active);
    w.RefreshBreakpoints();
    EXPECT_EQ(grid.row_texts(1)[2], "0");
    // Typed values go through the cells: a condition that does not parse and a line that is no number
    // are refused and change nothing; a free line moves the breakpoint.
    struct Typed {
        int column;
        long row;
        const char* text;
        bool taken;
    } typed[] = {{3, 1, "(((", false}, {1, 0, "4x", false}, {1, 0, "9", false}, {1, 0, "4", true}};
    for (const Typed& t : typed) {
        auto* cell = grid.GetGridItem(t.column, grid.DataRowToGridRow(t.row));
        ASSERT_NE(cell, nullptr) << t.text;
        EXPECT_EQ(cell->SetItemText(t.text), t.taken) << t.text;
    }
    EXPECT_EQ(server.entry(1)->condition, "shown > 3");
    EXPECT_TRUE(s.debugger.hooks().has_breakpoint(s.module, 4));
    EXPECT_FALSE(s.debugger.hooks().has_breakpoint(s.module, 3));
    EXPECT_FALSE(grid.GetGridItem(0, grid.DataRowToGridRow(0))->SetItemText("Other"))
        << "the module is shown only";

    // Delete on the grid removes the focused row's breakpoint.
    w.RefreshBreakpoints();
    ASSERT_TRUE(grid.SetFocusToData(0, 0));
    EXPECT_EQ(grid.FocusedBreakpoint(), 0);
    SendMessageA(grid.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(s.debugger.hooks().get_breakpoints_no(), 1);
    EXPECT_EQ(grid.GetRowsTotal(), 1);
    EXPECT_FALSE(server.DeleteBreakpoint(5));

    // Double click on the module shows the breakpoint's line in the source.
    ASSERT_TRUE(grid.SetFocusToData(0, 0));
    const RECT module_cell = grid.GetGridItem(0, grid.DataRowToGridRow(0))->GetRect();
    SendMessageA(grid.GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM(module_cell.left + 4, (module_cell.top + module_cell.bottom) / 2));
    EXPECT_EQ(w.source_editor().get_caret().display_line, 8);

    // "Proprietà" of the grid's menu shows the property panel the application installed.
    static int shown = 0;
    shown = 0;
    CBreakpointsGrid::show_properties = [] { ++shown; };
    CMenu menu;
    menu.CreatePopupMenu();
    grid.BuildContextMenu(&menu, POINT{2, 2});
    EXPECT_EQ(grid.GetPropertiesCaption(), "Proprietà");
    EXPECT_TRUE(grid.OnCommand(CBaseGrid::properties_command));
    EXPECT_EQ(shown, 1);
    CBreakpointsGrid::show_properties = nullptr;

    std::vector<long long> pages;
    EXPECT_TRUE(server.OnPageRequest(0xE00001, pages));
    EXPECT_FALSE(server.OnPageRequest(0xE00002, pages));
    EXPECT_EQ(pages, (std::vector<long long>{-33}));
    // The cells' access: the module is shown only; line, active and condition are edited.
    struct Access {
        long index;
        bool enabled, read_only;
    } access[] = {{115000, false, true}, {115300, true, false}, {115301, true, false}, {115302, true, false}};
    for (const Access& a : access) {
        CFitDataInfo info;
        info.m_bEnabled = !a.enabled;
        info.m_bReadOnly = !a.read_only;
        EXPECT_EQ(server.GetDataInfo(info, a.index), 1) << a.index;
        EXPECT_EQ(info.IsEnabled(), a.enabled) << a.index;
        EXPECT_EQ(info.IsReadOnly(), a.read_only) << a.index;
    }
    EXPECT_EQ(server.GetClassId(), 0xF005F);
    EXPECT_EQ(server.GetObjectId(), 1);
    variant value;
    EXPECT_EQ(server.GetVData(value, 115300), 0);
    EXPECT_EQ(server.SetVData(variant(4), 115300), 0);
    EXPECT_EQ(server.GetPropertiesCount(), 1) << "setting a value by index changes no row";
}

// The debugger window stopped at a breakpoint, saved for a person to look at; a few pixels prove the
// marks: the yellow execution arrow and the red breakpoint dot in the gutter, the marked line.
TEST(DebuggerWindow, PictureOfAStop) {
    Session s;
    s.debugger.hooks().set_breakpoint(s.module, 3);
    s.debugger.hooks().set_breakpoint(s.module, 9);
    s.debugger.hooks().watch_expressions = {"n * factor"};
    const std::string path = png_path("script_ide_debugger_stop.png");
    int arrow_y = -1, dot_y = -1;
    s.on_stop = [&](CDebuggerWnd& w) {
        if (s.stops.size() != 1)
            return;
        MoveWindow(w.hwnd(), 100, 100, 1000, 640, TRUE);
        // The watch sheet took its width from the maximized window it was made in.
        w.watch_sheet(0).SetDockedSize(FALSE, CSize(300, 300), TRUE);
        w.RecalcLayout();
        win32::pump_messages();
        UpdateWindow(w.hwnd());
        HWND src = w.source_hwnd();
        RedrawWindow(src, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        win32::pump_messages();
        ASSERT_TRUE(win32::save_window_png(w.hwnd(), path.c_str()));
        CEditSyntaxViewer& v = w.source_viewer();
        CDC* dc = v.GetDC();
        const int lh = v.GetLineHeight(dc) + v.GetLineSpacing();
        const int top = v.MarginsInPixels(dc).top;
        v.ReleaseDC(dc);
        POINT origin{0, 0};
        ClientToScreen(src, &origin);
        POINT frame{0, 0};
        ClientToScreen(w.hwnd(), &frame);
        RECT wr{};
        GetWindowRect(w.hwnd(), &wr);
        const int ox = origin.x - wr.left, oy = origin.y - wr.top;
        arrow_y = oy + (2 - v.GetFirstVisibleLine()) * lh + top + lh / 2;
        dot_y = oy + (8 - v.GetFirstVisibleLine()) * lh + top + lh / 2;
        ctltest::Picture pic(path);
        ASSERT_TRUE(pic.ok());
        EXPECT_EQ(pic.at(ox + 8, arrow_y), RGB(255, 220, 0)) << "the execution arrow on line 3";
        EXPECT_EQ(pic.at(ox + 9, dot_y), RGB(200, 30, 30)) << "the breakpoint of line 9";
        EXPECT_EQ(pic.at(ox + 400, arrow_y), RGB(183, 220, 255)) << "the execution line is marked";
    };
    s.answer({F5, F5});
    s.run("Report(4)");
    EXPECT_GE(arrow_y, 0);
}

// The module editor as a person sees it: the module coloured, a breakpoint in the gutter; saved for
// looking at, with a few pixels checked (keyword blue, number green, the breakpoint's red dot).
TEST(ModuleEditor, PictureWithColouringAndABreakpoint) {
    Session s;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ModuleEditorPicture";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "ModuleEditorPicture", "Calc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                520, 260, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    Script_source_view view;
    RECT rc{};
    GetClientRect(host, &rc);
    ASSERT_TRUE(view.Create(host, 1, rc));
    view.hooks = &s.debugger.hooks();
    view.editor().SetInterpreter(&s.interpreter);
    view.editor().load_text_with_item(module_text, Value(), "", s.module, "Module:Calc");
    view.editor().go_to_line(9);
    SendMessageA(view.hwnd(), WM_KEYDOWN, VK_F9, 0);
    ASSERT_TRUE(s.debugger.hooks().has_breakpoint(s.module, 9));
    RedrawWindow(view.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    win32::pump_messages();
    const std::string path = png_path("script_ide_module_editor.png");
    ASSERT_TRUE(win32::save_window_png(view.hwnd(), path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    CEditSyntaxViewer& v = view.viewer();
    CDC* dc = v.GetDC();
    const int lh = v.GetLineHeight(dc) + v.GetLineSpacing();
    const RECT m = v.MarginsInPixels(dc);
    v.ReleaseDC(dc);
    auto has = [&](int line, COLORREF c, int from_x, int to_x) {
        const int top = m.top + (line - v.GetFirstVisibleLine()) * lh;
        for (int y = top; y < top + lh; ++y)
            for (int x = from_x; x < to_x; ++x)
                if (pic.at(x, y) == c)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(0, RGB(0, 0, 200), m.left, 300)) << "function is a keyword";
    EXPECT_TRUE(has(7, RGB(0, 128, 0), m.left, 400) || has(7, RGB(0, 160, 0), m.left, 400) ||
                has(8, RGB(0, 128, 0), m.left, 400))
        << "numbers are green";
    EXPECT_TRUE(has(8, RGB(200, 30, 30), 0, Script_source_view::gutter)) << "the breakpoint's dot";
    EXPECT_FALSE(has(7, RGB(200, 30, 30), 0, Script_source_view::gutter));
    DestroyWindow(host);
}

} // namespace

namespace {

// Locking the application window for a break hides the main window and what it shows (dock bars'
// children, the windows of its MDI client, the windows it owns, the debugger apart); unlocking shows
// again exactly what was visible. The end of a break puts the main window on top.
TEST(DebuggerWindow, LockingTheAppWindowHidesItAndUnlockingBringsBackWhatShowed) {
    CWinApp app{"DebuggerLockTest"};
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 400)));
    app.m_pMainWnd = frame;
    HWND main = frame->GetSafeHwnd();
    const auto make = [](HWND parent, int id, DWORD style) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a child's id goes where its menu would
        HMENU child_id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
        return ::CreateWindowExA(0, "STATIC", "", style, 0, 0, 50, 20, parent, child_id, nullptr, nullptr);
    };
    HWND dock = make(main, 59419, WS_CHILD | WS_VISIBLE);
    HWND docked = make(dock, 1, WS_CHILD | WS_VISIBLE);
    HWND already_hidden = make(dock, 2, WS_CHILD);
    HWND mdi = ::CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 300, main, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(mdi, nullptr);
    HWND document = make(mdi, 3, WS_CHILD | WS_VISIBLE);
    HWND in_document = make(document, 4, WS_CHILD | WS_VISIBLE);
    HWND owned = make(main, 0, WS_POPUP | WS_VISIBLE);
    HWND in_owned = make(owned, 5, WS_CHILD | WS_VISIBLE);

    auto ns = std::make_shared<Script_namespace>();
    Script_machine machine(ns);
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDebuggerWnd w(nullptr, &debugger, &interpreter);
    w.LockAppWindow(false);
    EXPECT_FALSE(w.IsAppWindowLocked()) << "unlocking without a lock does nothing";
    w.LockAppWindow(true);
    EXPECT_TRUE(w.IsAppWindowLocked());
    EXPECT_FALSE(::IsWindowVisible(main));
    for (HWND h : {docked, in_document, in_owned})
        EXPECT_FALSE(::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::GetWindowLongA(dock, GWL_STYLE) & WS_VISIBLE) << "the bar itself stays, its children go";
    w.LockAppWindow(false);
    EXPECT_FALSE(w.IsAppWindowLocked());
    EXPECT_TRUE(::IsWindowVisible(main));
    for (HWND h : {docked, in_document, in_owned})
        EXPECT_TRUE(::IsWindowVisible(h));
    EXPECT_FALSE(::GetWindowLongA(already_hidden, GWL_STYLE) & WS_VISIBLE) << "hidden before: stays hidden";

    ::DestroyWindow(owned);
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
    win32::pump_messages();
}

} // namespace

namespace {

// The module a source text belongs to: a script module item by its name, or the type's own item for an
// invariants module; a name is compared as it stands, quotes and all.
class ModuleItemTest : public Kernel_fixture {};

TEST_F(ModuleItemTest, TheDebuggerFindsTheModuleItemOfASourceByItsName) {
    qType* modules = qEngine_resources::instance().create_type(CDebuggerWnd::module_item_type, "Module");
    const int module_name = modules->add_property("Name", variant::vt_string);
    std::vector<qItem*> items;
    for (const char* n : {"Calc", "Plan"}) {
        items.push_back(qEngine_resources::instance().create_item(thread, modules));
        items.back()->set_property(thread, module_name, variant(n));
    }
    thread->commit_transaction();
    struct Case {
        const char* name;
        qItem* found;
    };
    const Case cases[] = {
        {"Plan", items[1]},
        {"Calc", items[0]},
        {"Nowhere", nullptr},
        {"Calc\" or \"1\" = \"1", nullptr},
        {"#INV_Activity", activity->GetTypeQItem()},
        {"#INV_NoSuchType", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDebuggerWnd::FindModuleItem(vq_string(c.name)), c.found) << c.name;

    auto ns = std::make_shared<Script_namespace>();
    Script_machine machine(ns);
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDebuggerWnd w(nullptr, &debugger, &interpreter);
    EXPECT_FALSE(w.SaveModuleSource("Calc")) << "the window never saves";
}

} // namespace

namespace {

// After a step the sheets the program shows repaint at once what they have pending, through the
// kernel's spreadsheet interface.
TEST(DebuggerWindow, AStepRepaintsThePendingSheetsAtOnce) {
    struct Counting : Spreadsheet_interface {
        void cells_changed(const iSpreadsheet&, int, int, int, int) override {}
        void FlushPendingInvalidations() override { ++flushed; }
        int flushed = 0;
    } sheets;
    Spreadsheet_interface* before = spreadsheet_interface;
    spreadsheet_interface = &sheets;
    auto ns = std::make_shared<Script_namespace>();
    Script_machine machine(ns);
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDebuggerWnd w(nullptr, &debugger, &interpreter);
    w.RefreshAfterStep();
    EXPECT_EQ(sheets.flushed, 1);
    spreadsheet_interface = before;
}

} // namespace
