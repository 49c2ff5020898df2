#include "desktop/CTrayIconPosition.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Class_search {
    const char* name;
    HWND found;
};

BOOL CALLBACK match_class(HWND w, LPARAM param) {
    auto* s = reinterpret_cast<Class_search*>(param); // NOLINT(performance-no-int-to-ptr): our own search
    char name[256] = {};
    ::GetClassNameA(w, name, 255);
    if (std::strcmp(name, s->name) != 0)
        return TRUE;
    s->found = w;
    return FALSE;
}

// The first descendant of `parent` of that class, in the order the windows are walked.
HWND find_descendant(HWND parent, const char* name) {
    Class_search s{name, nullptr};
    ::EnumChildWindows(parent, match_class, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

using Physical_to_logical = BOOL (*)(HWND, LPPOINT);

// Looked up once: where the system has no such conversion, rectangles stay as they are.
Physical_to_logical physical_to_logical() {
    static const Physical_to_logical fn = [] {
        HMODULE user32 = ::LoadLibraryA("user32.dll");
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a looked-up function's type
        return user32 != nullptr
                   ? reinterpret_cast<Physical_to_logical>(::GetProcAddress(user32, "PhysicalToLogicalPoint"))
                   : nullptr;
    }();
    return fn;
}

// Dark in all three channels but the lowest bits.
bool dark(COLORREF c) {
    return (c & 0xFCFCFC) == 0;
}

} // namespace

CTrayIconPosition::CTrayIconPosition() {
    m_osVersion.dwOSVersionInfoSize = sizeof m_osVersion;
    ::GetVersionExA(&m_osVersion);
}

RECT CTrayIconPosition::find_tray_rect() {
    HWND tray = ::FindWindowA("Shell_TrayWnd", nullptr);
    HWND notify = tray != nullptr ? find_descendant(tray, "TrayNotifyWnd") : nullptr;
    if (notify != nullptr && ::IsWindow(notify)) {
        HWND bar = find_descendant(notify, "ToolbarWindow32");
        RECT r{};
        ::GetWindowRect(bar != nullptr ? bar : notify, &r);
        if (Physical_to_logical convert = physical_to_logical()) {
            CWnd* main = AfxGetMainWnd();
            HWND relative = main != nullptr ? main->GetSafeHwnd() : nullptr;
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            convert(relative, &corners[0]);
            convert(relative, &corners[1]);
            r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        m_trayRect = r;
    } else {
        const int cx = ::GetSystemMetrics(SM_CXSCREEN);
        const int cy = ::GetSystemMetrics(SM_CYSCREEN);
        m_trayRect = RECT{cx - 40, cy - 20, cx, cy};
    }
    return m_trayRect;
}

bool CTrayIconPosition::find_icon_rect(RECT& out) {
    NOTIFYICONIDENTIFIER which{};
    which.cbSize = sizeof which;
    which.hWnd = m_hIconWnd;
    which.uID = m_nIconId;
    if (::Shell_NotifyIconGetRect(&which, &out) == S_OK)
        return true;
    out = find_tray_rect();
    return false;
}

int CTrayIconPosition::scan_pixels(POINT& out, int precision) {
    const int p = precision == 0 ? m_nDefaultPrecision : precision;
    const std::time_t now = std::time(nullptr);
    if (p < 1 || p > 3 || std::llabs(static_cast<long long>(now - m_lastScan)) <= m_nInterval[p - 1]) {
        out = m_cachedPoint;
        return 1;
    }
    const RECT area = find_tray_rect();
    // For a moment the icon is a dark bar that the scan can tell from the tray around it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    const LPCSTR name = MAKEINTRESOURCE(probe_icon);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource type is named by its number
    if (HICON probe = ::LoadIconA(AfxFindResourceHandle(name, MAKEINTRESOURCE(mfc::rc::icon)), name)) {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = m_hIconWnd;
        data.uID = m_nIconId;
        data.uFlags = NIF_ICON;
        data.hIcon = probe;
        ::Shell_NotifyIconA(NIM_MODIFY, &data);
    }
    const win32::Window_dc screen(nullptr);
    for (int y = area.bottom - 3; y > area.top; --y) {
        int run = 0;
        for (int x = area.left; x < area.right; ++x) {
            const bool counts = dark(::GetPixel(screen.get(), x, y)) &&
                                dark(::GetPixel(screen.get(), x, y - 2)) &&
                                dark(::GetPixel(screen.get(), x, y + 2));
            run = counts ? run + 1 : 0;
            if (run > 8) {
                m_cachedPoint = POINT{x - 1, y - 6};
                m_lastScan = now;
                out = m_cachedPoint;
                return 1;
            }
        }
    }
    out = POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    if (m_osVersion.dwPlatformId == 2 && m_osVersion.dwMajorVersion >= 5)
        out.x = area.left + 6;
    return 0;
}

int CTrayIconPosition::get_icon_point(POINT& out, int method, int precision) {
    if (m_hIconWnd == nullptr || m_nIconId == static_cast<UINT>(-1))
        return -1;
    RECT r{};
    switch (method) {
    case toolbar_then_scan:
        if (find_icon_rect(r)) {
            out = POINT{r.left + 4, r.top + 6};
            return 1;
        }
        return scan_pixels(out, precision);
    case scan_then_toolbar: {
        if (scan_pixels(out, precision) == 1)
            return 1;
        const bool found = find_icon_rect(r);
        out = POINT{r.left + 4, r.top + 6};
        return found ? 1 : 0;
    }
    case tray_host: {
        const bool found = find_icon_rect(r);
        out = POINT{r.left + 4, r.top + 6};
        return found ? 1 : 0;
    }
    case scan_only:
        return scan_pixels(out, precision);
    default:
        return 0;
    }
}
