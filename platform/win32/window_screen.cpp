#include "display/native_window.h"
#include "win32/gdi_internal.h"
#include "win32/win32_system.h"
#include "win32/window_detail.h"

#include <cstring>

using namespace win32::detail;

namespace {

// The one monitor's handle: a token compared, never followed.
HMONITOR const the_monitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));

RECT screen_rect() {
    return RECT{0, 0, display::screen_width(), display::screen_height()};
}

RECT work_rect() {
    const display::ScreenArea a = display::work_area();
    return RECT{a.left, a.top, a.right, a.bottom};
}

HMONITOR monitor_for(const RECT& r, DWORD flags) {
    const RECT s = screen_rect();
    if (!rect_empty(rect_intersect(r, s)) || flags != MONITOR_DEFAULTTONULL)
        return the_monitor;
    return nullptr;
}

// Makes the optional functions findable through GetProcAddress.
struct RuntimeProcs {
    RuntimeProcs() {
        register_runtime_proc("user32.dll", "SetLayeredWindowAttributes",
                              as_farproc(&SetLayeredWindowAttributes));
        register_runtime_proc("user32.dll", "MonitorFromPoint", as_farproc(&MonitorFromPoint));
        register_runtime_proc("user32.dll", "GetMonitorInfoA", as_farproc(&GetMonitorInfoA));
    }
} const g_runtime_procs;

} // namespace

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    auto w = get_window(hwnd);
    if (!w || w->foreign)
        return 0;
    Region shape;
    bool has = false;
    if (rgn) {
        auto obj = find_object(rgn, GdiKind::region);
        if (!obj)
            return 0;
        shape = obj->region;
        has = true;
        DeleteObject(rgn); // the window owns it now
    }
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        w->has_shape = has;
        w->shape = shape;
        if (!(w->style & WS_CHILD))
            sync_native_look(*w);
    }
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    auto w = get_window(hwnd);
    auto obj = rgn ? find_object(rgn, GdiKind::region) : nullptr;
    if (!w || !obj)
        return ERROR;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!w->has_shape)
        return ERROR;
    obj->region = w->shape;
    return w->shape.empty() ? NULLREGION : w->shape.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!(w->ex_style & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->color_key = key;
    w->alpha = alpha;
    w->layered_flags = flags;
    if (!(w->style & WS_CHILD))
        sync_native_look(*w);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!(w->ex_style & WS_EX_LAYERED))
        return FALSE;
    if (key)
        *key = w->color_key;
    if (alpha)
        *alpha = w->alpha;
    if (flags)
        *flags = w->layered_flags;
    return TRUE;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    return monitor_for(RECT{pt.x, pt.y, pt.x + 1, pt.y + 1}, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect)
        return nullptr;
    return monitor_for(*rect, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : the_monitor;
    return monitor_for(r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (monitor != the_monitor || !info ||
        (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = screen_rect();
    info->rcWork = work_rect();
    info->dwFlags = MONITORINFOF_PRIMARY;
    if (info->cbSize == sizeof(MONITORINFOEXA))
        std::strcpy(static_cast<MONITORINFOEXA*>(info)->szDevice, "\\\\.\\DISPLAY1");
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID out, UINT) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (action) {
    case SPI_GETWORKAREA:
        *static_cast<RECT*>(out) = work_rect();
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT*>(out) = 3;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        *static_cast<BOOL*>(out) = TRUE;
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
