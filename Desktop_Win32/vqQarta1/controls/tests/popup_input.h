// Input for a drop-down's own loop: input goes where the pointer and focus are when it is given, so
// a test gives it once the popup shows, from a thread timer that first fires inside that loop.
// A fixture's TearDown calls forget_popup_input() so no test's input outlives it.
#pragma once

#include "win32/win32_user.h"

#include <functional>
#include <utility>

namespace popup_input {

inline std::function<void()>& pending() {
    static std::function<void()> user;
    return user;
}

inline void CALLBACK play(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (pending())
        pending()();
}

} // namespace popup_input

// Gives `user` once the popup about to open is showing.
inline void when_open(std::function<void()> user) {
    popup_input::pending() = std::move(user);
    ::SetTimer(nullptr, 0, 10, popup_input::play);
}

inline void forget_popup_input() {
    popup_input::pending() = nullptr;
}
