// The windows whose object stands in their user data: their procedure sends each message to the
// object's handler, or to the default procedure while no object is attached; their making, their
// destruction and their last message.
#pragma once

#include "win32/win32_user.h"

template <class Window, LRESULT (Window::*handler)(UINT, WPARAM, LPARAM)>
LRESULT handled_by_window_object(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the user data holds the object the window was made for
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    return (self->*handler)(msg, wp, lp);
}

// Makes a bordered child window of the class at `rc` for the object, which then stands in its user
// data; null when the window could not be made.
inline HWND create_child_window_object(void* object, const char* window_class, HWND parent, int id,
                                       const RECT& rc) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a child window's id travels as its menu
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    HWND hwnd = ::CreateWindowExA(0, window_class, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rc.left, rc.top,
                                  rc.right - rc.left, rc.bottom - rc.top, parent, menu, nullptr, nullptr);
    if (hwnd)
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return hwnd;
}

// Destroys the object's window, when there is one, with the object taken out of its user data first.
inline void destroy_window_object(HWND hwnd) {
    if (hwnd && ::IsWindow(hwnd)) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd);
    }
}

// The window's last message (WM_NCDESTROY): it stands for the object no more; answers 0.
inline LRESULT forget_window_object(HWND& hwnd) {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    hwnd = nullptr;
    return 0;
}
