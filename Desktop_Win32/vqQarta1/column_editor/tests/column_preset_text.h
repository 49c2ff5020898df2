// Texts and steps for the column editor's tests: a program string from a test's text, the captions of
// a preset's columns in order, and a click on a window's control.
#pragma once

#include "vqkernel/presentation/presentation_components.h"

#include "win32/win32_user.h"

#include <string>
#include <vector>

namespace column_preset_test {

inline vq_string S(const std::string& text) {
    return vq_string(text.c_str());
}

inline std::vector<std::string> captions(const Column_preset_definition& p) {
    std::vector<std::string> out;
    for (const Column_definition& c : p.columns())
        out.push_back(c.get_caption().c_str());
    return out;
}

// Clicks the window's control in its middle, as the mouse would.
template <class Window> void click_control(Window& window, int id) {
    const RECT r = *window.control(id)->get_rect();
    const LPARAM p = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageA(window.m_hWnd, WM_MOUSEMOVE, 0, p);
    ::SendMessageA(window.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, p);
    ::SendMessageA(window.m_hWnd, WM_LBUTTONUP, 0, p);
}

} // namespace column_preset_test
