// The window a test's controls live in: a shown popup on the offscreen display.
#pragma once

#include "win32/win32_user.h"

#include <cstdint>
#include <set>
#include <string>

namespace wtest {

// A popup at (x, 0) of the size given, of a window class of its own that is registered on first use:
// the default window procedure, and the system colour `colour` (COLOR_*) as background or none at -1.
inline HWND make_test_host(const char* class_name, const char* title, int w, int h, int colour = -1,
                           int x = 0) {
    static std::set<std::string> registered;
    if (registered.insert(class_name).second) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = class_name;
        // A class background may name a system colour by its index plus one.
        if (colour >= 0)
            wc.hbrBackground = reinterpret_cast<HBRUSH>( // NOLINT(performance-no-int-to-ptr)
                static_cast<std::uintptr_t>(colour + 1));
        ::RegisterClassA(&wc);
    }
    return ::CreateWindowExA(0, class_name, title, WS_POPUP | WS_VISIBLE, x, 0, w, h, nullptr, nullptr,
                             nullptr, nullptr);
}

} // namespace wtest
