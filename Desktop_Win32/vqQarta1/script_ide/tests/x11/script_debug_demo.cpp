// A script module in its editor window, with the debugger behind it, for the on-display test: the arrow
// keys move the caret, F9 switches a breakpoint on its line, F5 runs "Report(5)" (the user's command),
// and the debugger window takes F10, F11 and F5 while the script stands; Ctrl+Shift+Space shows the
// symbol list; F6 shows the context watch. The editor's title tells the test what happened:
// "breakpoint N", "stopped at N" (followed, while the context watch shows, by its rows as
// "| expression=value" with " red" for a value that changed), "result R", and after an edit "typed "
// with the caret's line.
#include "main/tests/x11/demo_window.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Symbol_list_popup.h"
#include "script_ide/Watch_frame.h"
#include "script_ide/Watch_list.h"
#include "sheet_grids/Browse_info_frame.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const module_text = "function Scaled(n, factor)\n"
                                "  dim result\n"
                                "  result = n * factor\n"
                                "  return result\n"
                                "end function\n"
                                "function Report(n)\n"
                                "  dim shown\n"
                                "  shown = Scaled(n, 2)\n"
                                "  shown = shown + 1\n"
                                "  return shown\n"
                                "end function\n";

Script_source_view* g_view = nullptr;

void tell(HWND host, const std::string& title) {
    ::SetWindowTextA(host, title.c_str());
    std::printf("%s\n", title.c_str());
    std::fflush(stdout);
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        if (g_view && g_view->hwnd())
            ::MoveWindow(g_view->hwnd(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_ACTIVATE:
        if (g_view && g_view->hwnd())
            ::SetFocus(g_view->hwnd());
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

// The text of the line the caret stands on.
std::string caret_line(const std::string& text, int caret) {
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(caret, 0)), text.size());
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    const std::size_t end = text.find('\n', at);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

int main() {
    using namespace kernel::script;
    auto ns = std::make_shared<Script_namespace>();
    const int module = ns->add_module("Calc", module_text);
    Script_machine machine(ns);
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDbgWndManager manager(nullptr, &debugger, &interpreter);
    debugger.SetWndManager(&manager);
    // The symbol list as the program installs it at start-up.
    Symbol_list_popup::set_maker([] { return std::make_unique<Browse_info_frame>(); });

    HWND host = demo::create_host(host_proc, "ScriptEditorDemo", "script editor", WS_OVERLAPPEDWINDOW, 60, 60,
                                  520, 320, demo::system_color_brush(COLOR_WINDOW));
    if (!host)
        return 1;
    Script_source_view view;
    g_view = &view;
    RECT rc{};
    ::GetClientRect(host, &rc);
    if (!view.Create(host, 1, rc))
        return 1;
    view.hooks = &debugger.hooks();
    view.editor().SetInterpreter(&interpreter);
    view.editor().load_text_with_item(module_text, Value(), "", module, "Module:Calc");
    view.breakpoints_changed = [&] {
        const int line = view.editor().get_caret().display_line + 1;
        tell(host, debugger.hooks().has_breakpoint(module, line) ? "breakpoint " + std::to_string(line)
                                                                 : "no breakpoint " + std::to_string(line));
    };
    manager.GetViewer();
    manager.window()->break_shown = [&] {
        std::string title = "stopped at " + std::to_string(debugger.current_line);
        if (manager.IsContextWatchShown())
            if (CWatchGrid* grid = manager.context_watch())
                for (long r = 0; r < grid->GetRowsTotal(); ++r) {
                    const std::vector<std::string> row = grid->row_texts(r);
                    if (row.size() == 2)
                        title += " | " + row[0] + "=" + row[1] +
                                 (grid->row_colour(r) == RGB(255, 0, 0) ? " red" : "");
                }
        tell(host, title);
    };
    ::ShowWindow(host, SW_SHOWNORMAL);
    ::SetFocus(view.hwnd());

    std::string shown_text = view.editor().get_text().str();
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        // F5 in the editor runs the module's entry: scripts run only on such a command.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5 &&
            (msg.hwnd == host || msg.hwnd == view.hwnd())) {
            try {
                auto code = parse_script("Report(5)", Parse_mode::expression);
                tell(host, "result " + to_text(machine.run(*code, Value())));
            } catch (const basic_exeption& e) {
                tell(host, std::string("stopped: ") + e.what());
            }
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F6 &&
            (msg.hwnd == host || msg.hwnd == view.hwnd())) {
            manager.ShowContextWatch(true);
            // Beside the editor and the debugger, as a user would put it, so that neither hides it.
            if (HWND watch = manager.context_watch_window())
                ::SetWindowPos(watch, nullptr, 850, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            tell(host, manager.context_watch_window() ? "context watch shown" : "no context watch");
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        if (std::string text = view.editor().get_text().str(); text != shown_text) {
            shown_text = std::move(text);
            tell(host, "typed " + caret_line(shown_text, view.editor().get_caret().position));
        }
    }
    g_view = nullptr;
    return 0;
}
