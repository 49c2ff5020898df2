// The host window of a program that an on-display test drives.
#pragma once

#include "win32/win32_user.h"

#include <cstdio>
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
// title set again would be a change for the window manager and the test to see); true when it did.
inline bool show_title(HWND hwnd, const std::string& title) {
    char old[512] = {};
    ::GetWindowTextA(hwnd, old, sizeof old);
    if (title == old)
        return false;
    ::SetWindowTextA(hwnd, title.c_str());
    return true;
}

// Sets the window's title and prints it, when it is not the title already shown.
inline void tell_title(HWND hwnd, const std::string& title) {
    if (!show_title(hwnd, title))
        return;
    std::printf("%s\n", title.c_str());
    std::fflush(stdout);
}

} // namespace demo
