#include "shell/panel_placement.h"

#include <algorithm>

namespace shell {

namespace {

// A function the system library gives by name, as its real type.
template <class F> F* system_proc(HMODULE module, const char* name) {
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

bool work_area_near(const Monitor_functions& monitors, POINT point, RECT& work) {
    HMONITOR nearest = monitors.monitor_from_point(point, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (nearest == nullptr || !monitors.get_monitor_info(nearest, &info))
        return false;
    work = info.rcWork;
    return true;
}

// Moves `position` so that `probe`, one of the panel's corners, lies within the work area on each axis.
void pull_inside(POINT& position, SIZE size, const RECT& work, POINT probe) {
    if (probe.x > work.right)
        position.x = work.right - size.cx;
    else if (probe.x < work.left)
        position.x = work.left;
    if (probe.y > work.bottom)
        position.y = work.bottom - size.cy;
    else if (probe.y < work.top)
        position.y = work.top;
}

} // namespace

const Monitor_functions& system_monitor_functions() {
    static const Monitor_functions functions = [] {
        Monitor_functions f;
        if (HMODULE user = ::LoadLibraryA("user32.dll")) {
            f.monitor_from_point = system_proc<HMONITOR(POINT, DWORD)>(user, "MonitorFromPoint");
            f.get_monitor_info = system_proc<BOOL(HMONITOR, LPMONITORINFO)>(user, "GetMonitorInfoA");
        }
        return f;
    }();
    return functions;
}

POINT place_floating_panel(POINT position, SIZE size, const Monitor_functions& monitors, SIZE primary) {
    POINT p = position;
    if (!monitors.available()) {
        p.x = std::max<LONG>(p.x, 0);
        p.y = std::max<LONG>(p.y, 0);
        if (p.x + size.cx > primary.cx)
            p.x = primary.cx - size.cx;
        if (p.y + size.cy > primary.cy)
            p.y = primary.cy - size.cy;
        return p;
    }
    RECT work{};
    const POINT corner{p.x + size.cx, p.y + size.cy};
    if (monitors.monitor_from_point(corner, MONITOR_DEFAULTTONULL) == nullptr &&
        work_area_near(monitors, corner, work))
        pull_inside(p, size, work, corner);
    if (monitors.monitor_from_point(p, MONITOR_DEFAULTTONULL) == nullptr && work_area_near(monitors, p, work))
        pull_inside(p, size, work, p);
    return p;
}

int lone_panel_extent(int last, bool was_docked, int default_extent, int frame_extent) {
    if (was_docked)
        return std::max(last, 20);
    if (last < 20 || last > 0.66 * frame_extent)
        return default_extent;
    return last;
}

int neighbour_panel_extent(int last_with_neighbour, bool was_docked_with_neighbour, int area_extent,
                           double default_share) {
    if (was_docked_with_neighbour)
        return last_with_neighbour;
    if (last_with_neighbour >= 40 && area_extent - last_with_neighbour >= 40)
        return last_with_neighbour;
    return std::min(static_cast<int>(area_extent * default_share), area_extent - 200);
}

SIZE first_float_size(SIZE last, POINT position, bool vertical, bool user_floated, SIZE virtual_screen,
                      RECT frame_client, SIZE docked) {
    SIZE s = last;
    if (user_floated) {
        if (s.cx > s.cy)
            vertical = false;
        else if (s.cy > s.cx)
            vertical = true;
        else if (s.cx < 40)
            s = SIZE{200, 200};
    }
    SIZE out{};
    out.cx = s.cx >= 40 ? std::min<LONG>(s.cx, virtual_screen.cx - 4)
                        : (vertical ? docked.cx : frame_client.right - position.x);
    out.cy = s.cy >= 40 ? std::min<LONG>(s.cy, virtual_screen.cy - 4)
                        : (vertical ? frame_client.bottom - position.y : docked.cy);
    return out;
}

} // namespace shell
