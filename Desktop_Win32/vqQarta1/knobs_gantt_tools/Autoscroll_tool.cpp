#include "knobs_gantt_tools/Autoscroll_tool.h"

#include "presentation/Spreadsheet_holder.h"
#include "sheet_view/Spreadsheet_table.h"

#include "figura/Graphics_container.h"
#include "figura/graphics_containers.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdint>

namespace {

long message_x(const MSG& m) {
    return static_cast<std::int16_t>(LOWORD(m.lParam));
}

long message_y(const MSG& m) {
    return static_cast<std::int16_t>(HIWORD(m.lParam));
}

} // namespace

Spreadsheet_holder* Autoscroll_tool::holder() const {
    if (!area)
        return nullptr;
    Spreadsheet_table* table = Spreadsheet_table::hosting(area->GetGraphItem());
    return table ? table->get_spreadsheet_holder() : nullptr;
}

CGraphItemArea* Autoscroll_tool::container_area(const CShapeManager* manager) {
    Graphics_container* container = manager ? graphics_container_of(manager) : nullptr;
    return container ? &container->get_area() : nullptr;
}

int Autoscroll_tool::get_autoscroll_zone(long x, long y) {
    Spreadsheet_holder* h = holder();
    return h ? h->get_autoscroll_zone(x, y) : Spreadsheet_holder::zone_none;
}

void Autoscroll_tool::scroll_at(int zone, POINT point) {
    if (Spreadsheet_holder* h = holder())
        h->autoscroll_at(zone, point.x, point.y);
}

void Autoscroll_tool::scroll_by(int zone, long amount) {
    if (Spreadsheet_holder* h = holder())
        h->autoscroll_by(zone, amount);
}

bool Autoscroll_tool::run_autoscroll(bool) {
    const DWORD start = GetTickCount();
    int zone = Spreadsheet_holder::zone_none;
    POINT screen{0, 0}; // of the last message looked at
    // The queue check: a move is taken and updates the zone (a move out of the bands, or with the
    // holder gone, ends the run); a release ends it and stays queued for the tool; a press is left.
    const auto queue_check = [&]() -> bool {
        MSG m{};
        if (!PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE))
            return true;
        screen = m.pt;
        if (m.message == WM_LBUTTONUP)
            return false;
        if (m.message != WM_MOUSEMOVE)
            return true;
        PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
        screen = m.pt;
        Spreadsheet_holder* h = holder();
        const int at = h ? h->get_autoscroll_zone(message_x(m), message_y(m)) : Spreadsheet_holder::zone_none;
        if (at == Spreadsheet_holder::zone_none)
            return false;
        zone = at;
        return true;
    };

    while (GetTickCount() - start < arming_ms) {
        if (!queue_check())
            return false;
        Sleep(arming_poll_ms);
    }
    // Only a move inside a band during the wait starts the scrolling.
    if (zone < 1 || zone > Spreadsheet_holder::zone_right)
        return false;

    if (zone < Spreadsheet_holder::zone_up) {
        // The holder scrolls by itself at the pointer, as often as it is asked.
        do
            scroll_at(zone, screen);
        while (queue_check());
        return true;
    }

    // The direction is the one the run armed in, whatever band the pointer moves to later.
    const long pace =
        zone == Spreadsheet_holder::zone_up || zone == Spreadsheet_holder::zone_left ? -speed : speed;
    DWORD t0 = GetTickCount();
    scroll_by(zone, pace < 0 ? -first_step : first_step);
    DWORD t1 = GetTickCount();
    DWORD duration = std::max<DWORD>(t1 - t0, step_ms);
    while (queue_check()) {
        const DWORD now = GetTickCount();
        if (now - t0 <= step_ms) {
            Sleep(t1 + step_ms - now);
            continue;
        }
        const long amount = static_cast<long>(static_cast<std::int64_t>(pace) * duration / 1000);
        t0 = now;
        scroll_by(zone, amount);
        // Read after the step, so that the next one covers the time this one took to show.
        t1 = GetTickCount();
        duration = std::max<DWORD>(t1 - t0, step_ms);
    }
    return true;
}
