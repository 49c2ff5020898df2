#include "controls/Open_combo_request.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace forms {

LONG screen_pixels_to_himetric_ratio() {
    HDC screen = ::GetDC(nullptr);
    int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        dpi = 96;
    return static_cast<LONG>(2540LL * 10000 / dpi);
}

LONG himetric_to_pixels(LONG himetric, LONG ratio) {
    return ratio > 0 ? static_cast<LONG>(static_cast<long long>(himetric) * 10000 / ratio) : 0;
}

RECT place_popup(const RECT& anchor, const RECT& screen, SIZE size) {
    RECT r{anchor.left, anchor.bottom, anchor.left + size.cx, anchor.bottom + size.cy};
    const LONG below = screen.bottom - anchor.bottom;
    const LONG above = anchor.top - screen.top;
    if (size.cy > below && above > below) {
        r.bottom = anchor.top;
        r.top = anchor.top - size.cy;
    }
    if (r.right > screen.right) {
        r.left -= r.right - screen.right;
        r.right = screen.right;
    }
    if (r.left < screen.left) {
        r.right += screen.left - r.left;
        r.left = screen.left;
    }
    return r;
}

RECT place_popup_under(HWND window, const RECT& rect, SIZE size, RECT* anchor_on_screen) {
    POINT top_left{rect.left, rect.top}, bottom_right{rect.right, rect.bottom};
    if (window != nullptr) {
        ::ClientToScreen(window, &top_left);
        ::ClientToScreen(window, &bottom_right);
    }
    const RECT anchor{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    if (anchor_on_screen != nullptr)
        *anchor_on_screen = anchor;
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
    return place_popup(anchor, screen, size);
}

} // namespace forms
