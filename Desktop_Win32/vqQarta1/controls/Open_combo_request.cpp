#include "controls/Open_combo_request.h"

#include "figura/Common_wnd.h"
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
    RECT r{0, 0, size.cx, size.cy};
    calculate_popup_rect(r, anchor, screen, 1);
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
    return place_popup(anchor, get_screen_rect(), size);
}

} // namespace forms
