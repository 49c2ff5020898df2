#include "column_editor/Column_editor.h"

#include "column_editor/Column_editor_window.h"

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

int Column_editor::run() {
    if (!is_valid())
        return result_nothing;
    if (!m_pMessage)
        set_message_sink(show_editor_message);
    Column_editor_window window(*this);
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->GetSafeHwnd() : nullptr;
    if (!window.create(owner))
        return result_nothing;
    const int loop = window.run_modal_loop();
    window.DestroyWindow();
    return loop == 1 ? window.result() : result_nothing;
}
