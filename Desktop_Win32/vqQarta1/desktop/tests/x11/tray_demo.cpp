// A window whose title tells the state of the informer's notifications: how the icon is shown (0 none,
// 1 status notifier, 2 docked, 3 corner window), whether the balloon is visible, how many messages it
// holds and where on the screen the newest message and the icon are. A worker thread leaves three
// notifications at start, the last one clickable.
#include "desktop/Tray_message_frame.h"
#include "main/tests/x11/demo_window.h"

#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <string>
#include <thread>

namespace {

Tray_message_frame* g_frame = nullptr;
constexpr UINT_PTR title_timer = 1;

std::string point_text(POINT p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

void update_title(HWND host) {
    HWND w = g_frame->window();
    std::string title = "tray | icon " + std::to_string(win32::tray_icon_kind(w, g_frame->icon_id())) +
                        " | visible " + std::to_string(::IsWindowVisible(w) ? 1 : 0) + " | count " +
                        std::to_string(g_frame->notifier().history().size());
    if (!g_frame->layout().items.empty()) {
        const auto& item = g_frame->layout().items.back();
        POINT p{item.text.left + 4, item.title.top + 4};
        ::ClientToScreen(w, &p);
        title += " | newest " + point_text(p);
    }
    NOTIFYICONIDENTIFIER who{sizeof(NOTIFYICONIDENTIFIER), w, g_frame->icon_id()};
    RECT icon{};
    if (::Shell_NotifyIconGetRect(&who, &icon) == S_OK)
        title += " | at " + point_text(POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
    title += " |";
    demo::show_title(host, title);
}

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == title_timer) {
        update_title(hwnd);
        return 0;
    }
    return demo::host_default(hwnd, msg, wp, lp);
}

} // namespace

int main() {
    CWinApp app;
    HWND host = demo::create_host(host_proc, "TrayDemo", "tray", WS_OVERLAPPEDWINDOW, 40, 40, 300, 120,
                                  demo::system_color_brush(COLOR_BTNFACE));
    if (host == nullptr)
        return 1;
    Tray_message_frame frame;
    g_frame = &frame;
    if (!frame.attach_to_this_thread())
        return 1;
    ::ShowWindow(host, SW_SHOW);
    std::thread([&frame] {
        const char* texts[][3] = {{"Database", "Modifiche confermate: Ponte.qvp", ""},
                                  {"", "Salvataggio\nProgetto salvato in /tmp/ponte.qvp", ""},
                                  {"Promemoria", "Getto della soletta, campata 3", "go()"}};
        for (const auto& t : texts) {
            Tray_message_frame::Request r;
            r.code = Tray_message_frame::add;
            r.title = t[0];
            r.body = t[1];
            r.expression = t[2];
            r.number = -1;
            frame.post(r);
        }
    }).join();
    ::SetTimer(host, title_timer, 50, nullptr);
    demo::run_message_loop();
    frame.release_window();
    g_frame = nullptr;
    return 0;
}
