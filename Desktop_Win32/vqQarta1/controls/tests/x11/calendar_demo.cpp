// A window with a date field that drops the calendar down when clicked, as a date edit box does: the
// on-display test drives it with a real mouse; a click anywhere on the window opens it. The title tells
// what the calendar gave back.
#include "controls/Calendar_ctrl.h"
#include "main/tests/x11/demo_window.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <string>

namespace {

constexpr RECT field{20, 20, 300, 44};
Calendar_ctrl* g_calendar = nullptr;
vq_date g_date(2024, 9, 5);

std::string date_text(const vq_date& d) {
    return d.IsNull() ? std::string("(none)") : std::string(d.GetFormattedDate("yyyy-MM-dd").c_str());
}

void drop_down(HWND hwnd) {
    RECT r = field;
    POINT corner{r.right, r.bottom};
    ::ClientToScreen(hwnd, &corner);
    POINT at{corner.x - g_calendar->get_width(), corner.y};
    Win_message_handler_contract contract;
    contract.owner_height = field.bottom - field.top;
    g_calendar->run(at, g_date, contract);
    std::string title;
    if (g_calendar->is_cancelled() != 0) {
        title = "cancelled";
    } else {
        g_date = g_calendar->get_date();
        title = "picked " + date_text(g_date);
    }
    ::SetWindowTextA(hwnd, title.c_str());
    std::printf("%s\n", title.c_str());
    std::fflush(stdout);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONUP: {
        // Anywhere on the face: a test outside cannot tell where the face starts under a caption.
        drop_down(hwnd);
        return 0;
    }
    case WM_PAINT:
        demo::paint_field(hwnd, field, date_text(g_date));
        return 0;
    default:
        return demo::host_default(hwnd, msg, wp, lp);
    }
}

} // namespace

int main() {
    HWND host = demo::create_host(host_proc, "CalendarDemo", "calendar demo",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 360);
    if (host == nullptr)
        return 1;
    Calendar_ctrl calendar;
    if (!calendar.create(CWnd::FromHandle(host), 0, 2))
        return 1;
    g_calendar = &calendar;
    demo::run_message_loop();
    g_calendar = nullptr;
    return 0;
}
