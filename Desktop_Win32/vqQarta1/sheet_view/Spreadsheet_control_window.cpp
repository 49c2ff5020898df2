#include "sheet_view/Spreadsheet_control_window.h"

#include "vqkernel/focus/uiFocus_activator.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <map>
#include <mutex>

namespace {

// Windows by handle: the handle is never turned into a pointer by arithmetic or a window word.
std::mutex g_windows_mutex;
std::map<HWND, Spreadsheet_control_window*>& windows() {
    static std::map<HWND, Spreadsheet_control_window*> w;
    return w;
}

struct Repeated_move {
    std::mutex mutex;
    POINT last{-100000, -100000};
    int repeats = 0;
};
Repeated_move& repeated_move() {
    static Repeated_move r;
    return r;
}

int track_popup(HMENU menu, POINT screen, HWND owner) {
    return ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, owner, nullptr);
}

} // namespace

bool Spreadsheet_control_window::register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
        // The class itself does nothing: each window of it is taken over by what creates it (a
        // control window here, a sheet frame through its CWnd). The background is never erased.
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a system colour brush is named by its number
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(background_brush));
        wc.lpszClassName = window_class;
        return ::RegisterClassA(&wc) != 0;
    }();
    return registered;
}

HWND Spreadsheet_control_window::create(HWND parent, const RECT& rect, int id,
                                        Spreadsheet_control_client& client, DWORD style) {
    if (!register_class())
        return nullptr;
    HWND hwnd = ::CreateWindowExA(WS_EX_COMPOSITED, window_class, "", style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    {
        std::lock_guard lock(g_windows_mutex);
        windows()[hwnd] = new Spreadsheet_control_window(hwnd, client);
    }
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_proc));
    RECT c{};
    ::GetClientRect(hwnd, &c);
    client.on_resize(c);
    return hwnd;
}

Spreadsheet_control_window* Spreadsheet_control_window::from_window(HWND hwnd) {
    std::lock_guard lock(g_windows_mutex);
    const auto it = windows().find(hwnd);
    return it == windows().end() ? nullptr : it->second;
}

Spreadsheet_control_window::~Spreadsheet_control_window() {
    drop_buffer();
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

void Spreadsheet_control_window::drop_buffer() {
    m_buffer.reset();
    m_buffer_valid = false;
}

void Spreadsheet_control_window::paint() {
    RECT update{};
    ::GetUpdateRect(m_hwnd, &update, FALSE);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hwnd, &ps);
    if (IsRectEmpty(&update))
        update = ps.rcPaint;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (!m_buffer_valid) {
        drop_buffer();
        m_buffer = std::make_unique<win32::Memory_bitmap>(dc, std::max<LONG>(client.right, 1),
                                                          std::max<LONG>(client.bottom, 1));
        m_buffer_valid = m_buffer->dc() != nullptr && m_buffer->bitmap() != nullptr;
    }
    bool copied = false;
    if (m_buffer_valid) {
        m_client.paint_table(back_buffer(), client, update);
        copied = ::BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top,
                          back_buffer(), update.left, update.top, SRCCOPY) != 0;
    }
    m_client.paint_own_parts(dc, copied ? nullptr : back_buffer(), update);
    ::EndPaint(m_hwnd, &ps);
}

void Spreadsheet_control_window::context_menu(POINT client) {
    // The row the press chose is the focused object at once, as the menu's commands act on it.
    focus_activator.flush_pending_focus(1);
    m_menu_hit = m_client.hit_test(client);
    Sheet_context_menu::Request request = m_client.menu_request(m_menu_hit);
    request.area = m_menu_hit.area;
    request.column = m_menu_hit.column;
    request.editor_loop = g_column_editor_loops != 0;
    const std::vector<Sheet_menu_entry> entries = Sheet_context_menu::build(request);
    if (entries.empty())
        return;
    ::ReleaseCapture();
    HMENU menu = make_menu(entries);
    POINT screen = client;
    ::ClientToScreen(m_hwnd, &screen);
    const int chosen = m_tracker ? m_tracker(menu, screen, m_hwnd) : track_popup(menu, screen, m_hwnd);
    ::DestroyMenu(menu);
    if (chosen != 0)
        ::PostMessageA(m_hwnd, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

void Spreadsheet_control_window::shift_wheel(WPARAM wp, LPARAM lp) {
    if (!(LOWORD(wp) & MK_SHIFT))
        return;
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ::ScreenToClient(m_hwnd, &p);
    const int bar = m_client.wheel_scroll_bar(p, m_client.hit_test(p));
    if (bar == 0)
        return;
    // Towards the user (a negative turn) moves on.
    m_client.scroll_bar_by(bar, GET_WHEEL_DELTA_WPARAM(wp) < 0 ? wheel_units : -wheel_units);
}

LRESULT Spreadsheet_control_window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE: {
        m_buffer_valid = false;
        RECT c{};
        ::GetClientRect(m_hwnd, &c);
        m_client.on_resize(c);
        break;
    }
    case WM_GETDLGCODE:
        return dialog_code;
    case WM_LBUTTONDOWN:
        if (::GetFocus() != m_hwnd)
            ::SetFocus(m_hwnd);
        ::SetCapture(m_hwnd);
        m_client.on_message(msg, wp, lp);
        if (::GetCapture() == m_hwnd)
            ::ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK:
        if (::GetFocus() != m_hwnd)
            ::SetFocus(m_hwnd);
        m_client.on_message(msg, wp, lp);
        return 0;
    case WM_RBUTTONDOWN: {
        ::SetCapture(m_hwnd);
        const bool taken = m_client.on_message(msg, wp, lp);
        if (::GetCapture() == m_hwnd)
            ::ReleaseCapture();
        if (!taken)
            context_menu({static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    }
    case WM_RBUTTONUP:
        return 0;
    case WM_MOUSEMOVE: {
        POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ::ClientToScreen(m_hwnd, &screen);
        if (swallow_repeated_mouse_move(screen))
            return 0;
        return m_client.on_message(msg, wp, lp) ? 1 : 0;
    }
    case WM_MOUSEWHEEL:
        shift_wheel(wp, lp);
        return 1;
    case WM_COMMAND:
        if (HIWORD(wp) == focus_question)
            return ::GetFocus() == m_hwnd ? 1 : 0;
        if (Sheet_context_menu::is_menu_command(static_cast<int>(LOWORD(wp)))) {
            m_client.on_menu_command(static_cast<int>(LOWORD(wp)), m_menu_hit);
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONUP:
    case WM_TIMER:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_client.on_message(msg, wp, lp);
        break;
    default:
        break;
    }
    return ::DefWindowProcA(m_hwnd, msg, wp, lp);
}

LRESULT CALLBACK Spreadsheet_control_window::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Spreadsheet_control_window* self = from_window(hwnd);
    if (!self)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        {
            std::lock_guard lock(g_windows_mutex);
            windows().erase(hwnd);
        }
        delete self;
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
    return self->handle(msg, wp, lp);
}
