// The host window of a program that an on-display test drives.
#pragma once

#include "win32/win32_user.h"

namespace demo {

// What a demo's host window does not handle itself: closing it ends the program's message loop.
inline LRESULT host_default(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace demo
