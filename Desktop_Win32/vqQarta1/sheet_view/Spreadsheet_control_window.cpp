#include "sheet_view/Spreadsheet_control_window.h"

#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <mutex>
#include <string>

namespace {

struct Repeated_move {
    std::mutex mutex;
    POINT last{-100000, -100000};
    int repeats = 0;
};
Repeated_move& repeated_move() {
    static Repeated_move r;
    return r;
}

} // namespace

bool Spreadsheet_control_window::register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
        // The class itself does nothing: each window of it is taken over by what creates it (the
        // spreadsheet control through its CWnd). The background is never erased.
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a system colour brush is named by its number
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(background_brush));
        wc.lpszClassName = window_class;
        return ::RegisterClassA(&wc) != 0;
    }();
    return registered;
}

bool Spreadsheet_control_window::swallow_repeated_mouse_move(POINT screen) {
    Repeated_move& r = repeated_move();
    std::lock_guard lock(r.mutex);
    if (screen.x != r.last.x || screen.y != r.last.y) {
        r.last = screen;
        r.repeats = 0;
        return false;
    }
    return ++r.repeats > 1;
}

HMENU Spreadsheet_control_window::make_menu(const std::vector<Sheet_menu_entry>& entries) {
    // Separators only stand between entries: none opens or closes a menu, and two come as one.
    struct Level {
        HMENU menu;
        std::string title;
        bool has_entries = false;
        bool separator_due = false;
    };
    std::vector<Level> open{{::CreatePopupMenu(), {}}};
    const auto before_entry = [&open] {
        Level& l = open.back();
        if (l.separator_due)
            ::AppendMenuA(l.menu, MF_SEPARATOR, 0, nullptr);
        l.separator_due = false;
        l.has_entries = true;
    };
    const auto close_level = [&open, &before_entry] {
        Level sub = open.back();
        open.pop_back();
        before_entry();
        ::AppendMenuA(open.back().menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub.menu), sub.title.c_str());
    };
    for (const Sheet_menu_entry& e : entries) {
        switch (e.kind) {
        case Sheet_menu_entry::item:
            before_entry();
            ::AppendMenuA(open.back().menu, MF_STRING, static_cast<UINT_PTR>(e.id), e.text.c_str());
            break;
        case Sheet_menu_entry::separator:
            open.back().separator_due = open.back().has_entries;
            break;
        case Sheet_menu_entry::submenu_begin:
            open.push_back({::CreatePopupMenu(), e.text});
            break;
        case Sheet_menu_entry::submenu_end:
            if (open.size() > 1)
                close_level();
            break;
        }
    }
    // An unclosed submenu still goes in, at its place at the end.
    while (open.size() > 1)
        close_level();
    return open.front().menu;
}
