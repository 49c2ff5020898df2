// Kinds of mouse messages, for the code that treats a group of them alike, and where one happened.
#pragma once

#include "win32/win32_user.h"

namespace win32 {

// Whether the message is a press of the left, right or middle mouse button, in the client area or on
// the frame.
constexpr bool is_button_press(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_NCMBUTTONDOWN;
}

// Where a client-area mouse message happened, on the screen (its point is in its window's client).
inline POINT screen_point_of(const MSG& msg) {
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::ClientToScreen(msg.hwnd, &p);
    return p;
}

} // namespace win32
