// Where a notification-area icon is on the screen, so that a balloon's tail can point at it. The tray
// host is asked for the icon's place; the area of the tray (the desktop's corner where nothing says
// better) stands in for it when the host does not tell. A second way looks at the screen: the icon is
// swapped for a dark bar for a moment and the tray area scanned for it, the point found kept for a while.
#pragma once

#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <ctime>

class CTrayIconPosition {
public:
    // The search methods: toolbar then screen, screen then toolbar, the tray host only, screen only.
    enum Method { toolbar_then_scan = 0, scan_then_toolbar = 1, tray_host = 2, scan_only = 3 };
    // The icon put in place of the program's while the screen is scanned.
    static constexpr int probe_icon = 428;

    CTrayIconPosition();
    virtual ~CTrayIconPosition() = default;

    void set_icon(HWND window, UINT id) {
        m_hIconWnd = window;
        m_nIconId = id;
    }
    // -1 when no icon is named; 1 when the icon was found, else 0. `out` is set in the last two cases:
    // the icon's top-left plus (4, 6), or a point of the tray area.
    int get_icon_point(POINT& out, int method, int precision = 0);
    // The area the icons sit in, found anew.
    RECT find_tray_rect();
    const RECT& tray_rect() const noexcept { return m_trayRect; }
    // The scan's cache: seconds a point found stays good, for precision 1, 2 and 3.
    int interval(int precision) const {
        return precision >= 1 && precision <= 3 ? m_nInterval[precision - 1] : 0;
    }

private:
    // The icon's rectangle from the tray host (true), else the tray area (false).
    bool find_icon_rect(RECT& out);
    int scan_pixels(POINT& out, int precision);

    RECT m_trayRect{};
    int m_nDefaultPrecision = 3;
    std::time_t m_lastScan = 0;
    POINT m_cachedPoint{};
    UINT m_nIconId = static_cast<UINT>(-1);
    HWND m_hIconWnd = nullptr;
    int m_nInterval[3] = {60, 30, 10};
    OSVERSIONINFOA m_osVersion{};
};
