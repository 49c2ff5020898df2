// The window procedure of a window whose object stands in its user data: each message goes to the
// object's handler, or to the default procedure before the object is attached.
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
