// The host window of a program that an on-display test drives.
#pragma once

#include "win32/win32_gdi.h"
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

// Registers the host window's class (an arrow cursor; `background` behind the face, none when null) and
// makes the host window at (x, y) of the size; null when it could not be made.
inline HWND create_host(WNDPROC proc, const char* class_name, const char* title, DWORD style, int x, int y,
                        int width, int height, HBRUSH background = nullptr) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW); // NOLINT(performance-no-int-to-ptr): a standard cursor
    wc.hbrBackground = background;
    wc.lpszClassName = class_name;
    ::RegisterClassA(&wc);
    return ::CreateWindowExA(0, class_name, title, style, x, y, width, height, nullptr, nullptr, nullptr,
                             nullptr);
}

// The brush of a system colour, as a window class takes it (COLOR_BTNFACE: the dialogs' face).
inline HBRUSH system_color_brush(int index) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a brush may name a system colour so (its index + 1)
    return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(index + 1));
}

// Paints the host's face: the button face, and in it a framed white field that shows `text`.
inline void paint_field(HWND hwnd, const RECT& field, const std::string& text) {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    ::FillRect(dc, &client, system_color_brush(COLOR_BTNFACE));
    ::FillRect(dc, &field, system_color_brush(COLOR_WINDOW));
    ::FrameRect(dc, &field, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOut(dc, field.left + 4, field.top + 4, text.c_str(), static_cast<int>(text.size()));
    ::EndPaint(hwnd, &ps);
}

// On the host's WM_SIZE (`size` its LPARAM): the child, when there is one, fills the host's face.
inline void fill_face(HWND child, LPARAM size) {
    if (child != nullptr)
        ::MoveWindow(child, 0, 0, LOWORD(size), HIWORD(size), TRUE);
}

// Pumps the thread's messages until the host window is closed.
inline void run_message_loop() {
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

} // namespace demo
