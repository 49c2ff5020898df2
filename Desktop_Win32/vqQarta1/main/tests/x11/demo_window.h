// The host window of a program that an on-display test drives.
#pragma once

#include "win32/win32_user.h"

#include <string>

namespace demo {

// What a demo's host window does not handle itself: closing it ends the program's message loop.
inline LRESULT host_default(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

// Sets the host window's title, which a test reads the demo's state from, only when it changed (a
// title set again would be a change for the window manager and the test to see).
inline void show_title(HWND hwnd, const std::string& title) {
    char old[512] = {};
    ::GetWindowTextA(hwnd, old, sizeof old);
    if (title != old)
        ::SetWindowTextA(hwnd, title.c_str());
}

} // namespace demo
