#include "column_editor/Column_editor.h"

#include "vqkernel/script_interpreter.h"

#include "mfc/afx_app.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

void show_editor_message(const char* text) {
    ::MessageBoxA(::GetActiveWindow(), text, "", MB_OK);
}

} // namespace

void Column_editor::set_window_size(int cx, int cy) noexcept {
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    const int w = sw > 0 ? std::min(cx, sw) : cx, h = sh > 0 ? std::min(cy, sh) : cy;
    const int x = sw > 0 ? (sw - w) / 2 : 0, y = sh > 0 ? (sh - h) / 2 : 0;
    m_windowRect = RECT{x, y, x + w, y + h};
}

Column_editor::~Column_editor() {
    if (m_hWnd)
        DestroyWindow();
    m_controls.clear();
    m_templates.destroy();
    m_columns.destroy();
    m_properties.destroy();
}

int Column_editor::run() {
    // One editor at a time: while another's loop runs, this one does not start.
    if (!is_valid() || g_column_editor_loops != 0)
        return result_nothing;
    if (!m_pMessage)
        set_message_sink(show_editor_message);
    // The loop runs in a modal loop of the script machine: the commander puts the machine's fields back
    // when it goes, and what the calling thread changes meanwhile is committed when the loop ends with 1
    // and taken back otherwise (a window that could not be made included).
    Qarta_vm_commander commander;
    commander.begin_do_modal_loop(0);
    // The window stays until the editor goes; the loop's end only ends the loop.
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->GetSafeHwnd() : nullptr;
    // The window that has the focus now gets it back when the editor is done; it is taken before the
    // program's windows are disabled, which takes the focus away from them.
    HWND focus = ::GetFocus();
    disable_other_windows(owner);
    const int loop = create(owner) ? run_modal_loop() : 0;
    restore_window_states();
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    if (loop == 1)
        commander.commit_do_modal_loop(0);
    else
        commander.rollback_do_modal_loop(0);
    if (loop != 1)
        return result_nothing;
    return m_result == result_presentation || m_result == result_data ? m_result : result_nothing;
}
