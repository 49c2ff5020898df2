// Top-level windows on the display. A native window is the whole window (its window rectangle):
// the non-client area is ours, so the window manager adds no decoration, and a move or size that
// the window system reports is applied back as the window rectangle, unchanged.
#include "display/native_window.h"
#include "display/tray_host.h"
#include "vqcore/utf8.h"
#include "win32/drawn_controls.h"
#include "win32/input_injection.h"
#include "win32/pending_work.h"
#include "win32/win32_controls.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

namespace win32::detail {
namespace {

constexpr UINT sc_minimize = 0xF020;
constexpr UINT sc_maximize = 0xF030;
constexpr UINT sc_restore = 0xF120;
constexpr UINT sc_close = 0xF060;

// The window whose change is being applied from the window system: not sent back to it.
thread_local HWND t_from_native = nullptr;

struct FromNative {
    HWND saved;
    explicit FromNative(HWND h) : saved(t_from_native) { t_from_native = h; }
    ~FromNative() { t_from_native = saved; }
};

bool is_class(const Window& w, const char* name) {
    if (!w.cls)
        return false;
    const std::string& n = w.cls->name;
    const std::string want(name);
    return n.size() == want.size() && std::equal(n.begin(), n.end(), want.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

display::WindowKind kind_of(const Window& w) {
    if (is_class(w, TOOLTIPS_CLASS))
        return display::WindowKind::tooltip;
    // Menus, drop-down lists and the like: pop-ups without a caption.
    if ((w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION)
        return display::WindowKind::popup;
    if (w.owner)
        return display::WindowKind::dialog;
    return display::WindowKind::frame;
}

display::WindowState state_of(const Window& w) {
    return w.minimized   ? display::WindowState::minimized
           : w.maximized ? display::WindowState::maximized
                         : display::WindowState::normal;
}

std::function<bool()>& pending_work_probe() {
    static std::function<bool()> probe;
    return probe;
}

void native_sleep(DWORD milliseconds) {
    // The thread sleeps only when it has handled every message and input event it was given. With no
    // paint pending either, whoever asked whether the program is ready hears so now.
    bool quiet = false;
    {
        auto q = current_queue();
        std::lock_guard<std::mutex> lk(q->host->m);
        quiet = q->arrivals == q->seen && q->sent.empty() && !q->quit && !q->paint_hint;
    }
    // Work still on its way to the windows keeps the thread from being ready.
    if (quiet && pending_work_probe() && pending_work_probe()())
        quiet = false;
    if (quiet) {
        display::show_presented();
        display::report_idle();
    }
    display::process_native_events(milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds));
}

std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (char32_t c : text)
        utf8::append(out, c);
    return out;
}

// Shift, Control and Alt as the display says they are held: a press or release that happened while
// another program had the keyboard is made up for, so that Alt-letter is not taken for a letter.
void follow_modifiers(std::uint32_t mods) {
    struct Mod {
        std::uint32_t bit;
        UINT vk;
    };
    static const Mod mods_table[] = {
        {display::mod_shift, VK_SHIFT}, {display::mod_control, VK_CONTROL}, {display::mod_alt, VK_MENU}};
    for (const Mod& m : mods_table) {
        const bool held = (GetAsyncKeyState(static_cast<int>(m.vk)) & 0x8000) != 0;
        const bool want = (mods & m.bit) != 0;
        if (held != want)
            win32::inject_key(m.vk, want);
    }
}

bool is_modifier_key(UINT vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
}

win32::Button button_of(display::MouseButton b) {
    return b == display::MouseButton::right    ? win32::Button::right
           : b == display::MouseButton::middle ? win32::Button::middle
                                               : win32::Button::left;
}

// The window system moved or sized the window: that is its new window rectangle.
void apply_configure(HWND hwnd, const RECT& r) {
    RECT now;
    if (!GetWindowRect(hwnd, &now))
        return;
    if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom)
        return; // the echo of our own request
    FromNative from(hwnd);
    // A window manager maximises by covering the work area, and may say so before it says the
    // state: taken as the maximise it is, so that the normal placement is kept for the restore.
    const display::ScreenArea a = display::work_area();
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (r.left == a.left && r.top == a.top && r.right == a.right && r.bottom == a.bottom &&
        (style & WS_MAXIMIZEBOX) && !IsZoomed(hwnd)) {
        SendMessageA(hwnd, WM_SYSCOMMAND, sc_maximize, 0);
        if (IsZoomed(hwnd))
            return;
    }
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window manager maximised, minimised or restored the window: the program hears it as the
// system command a user's click on the caption gives, and may refuse it.
void apply_state(HWND hwnd, display::WindowState s) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    display::WindowState ours;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        ours = state_of(*w);
    }
    if (ours == s)
        return;
    const UINT cmd = s == display::WindowState::minimized   ? sc_minimize
                     : s == display::WindowState::maximized ? sc_maximize
                                                            : sc_restore;
    {
        FromNative from(hwnd);
        SendMessageA(hwnd, WM_SYSCOMMAND, cmd, 0);
    }
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!find_window(hwnd))
        return;
    if (state_of(*w) != s) {
        // Refused: the display shows the program's state again.
        sync_native(*w);
    } else if (s == display::WindowState::normal && w->native) {
        // A window manager restores to where it last saw the window normal, which for a window
        // that started maximised is wherever it was first mapped; the placement is ours to keep.
        const RECT& r = w->window_rect;
        w->native->move_resize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

// The window system gave the window the keyboard. A window disabled by a modal dialog passes the
// activation on to that dialog, as a click on it would.
void apply_focus_in(HWND hwnd) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (!w->native || w->native->kind() == display::WindowKind::popup ||
            w->native->kind() == display::WindowKind::tooltip || (w->ex_style & WS_EX_NOACTIVATE))
            return;
    }
    HWND target = hwnd;
    if (!IsWindowEnabled(hwnd)) {
        const HWND popup = GetLastActivePopup(hwnd);
        if (!popup || popup == hwnd || !IsWindowVisible(popup) || !IsWindowEnabled(popup))
            return;
        target = popup;
    }
    if (GetActiveWindow() == target)
        return;
    FromNative from(target == hwnd ? hwnd : nullptr);
    if (GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId())
        SetActiveWindow(target);
    else
        activate_window(target, WA_ACTIVE, target == hwnd); // that thread activates it
}

// What the display tells of the window itself (its place, state, picture, focus, closing) is the
// window's own thread's to take in; a window another thread made hears of it on the display's thread,
// and it is handed on. Input goes into the system's input, which reaches each window's thread anyway.
void on_native_event(HWND hwnd, const display::Event& e);

bool hand_to_window_thread(HWND hwnd, const display::Event& e) {
    switch (e.kind) {
    case display::EventKind::configure:
    case display::EventKind::state:
    case display::EventKind::expose:
    case display::EventKind::focus_in:
        break;
    default:
        return false;
    }
    DWORD owner = 0;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        auto w = find_window(hwnd);
        if (!w)
            return false;
        owner = w->thread_id;
    }
    if (owner == GetCurrentThreadId())
        return false;
    call_on_window_thread(hwnd, [hwnd, e] { on_native_event(hwnd, e); });
    return true;
}

void on_native_event(HWND hwnd, const display::Event& e) {
    if (hand_to_window_thread(hwnd, e))
        return;
    switch (e.kind) {
    case display::EventKind::mouse_move:
        win32::inject_mouse_move(e.x, e.y);
        break;
    case display::EventKind::mouse_down:
        follow_modifiers(e.modifiers);
        win32::inject_mouse_button(e.x, e.y, button_of(e.button), true);
        break;
    case display::EventKind::mouse_double:
        // The display reports the second press of a double click as a press and then once more as a
        // double click; the press alone becomes the double-click message here, so the second report
        // would be a third press.
        break;
    case display::EventKind::mouse_up:
        win32::inject_mouse_button(e.x, e.y, button_of(e.button), false);
        break;
    case display::EventKind::wheel:
        win32::inject_mouse_wheel(e.x, e.y, e.wheel_delta);
        break;
    case display::EventKind::key_down:
        if (!is_modifier_key(e.virtual_key))
            follow_modifiers(e.modifiers);
        win32::inject_typed_key(e.virtual_key, e.auto_repeat, utf8_of(e.text).c_str(), e.lock_keys);
        break;
    case display::EventKind::key_up:
        win32::inject_key(e.virtual_key, false);
        break;
    case display::EventKind::char_input:
        win32::inject_text(utf8_of(std::u32string(1, e.character)).c_str());
        break;
    case display::EventKind::configure:
        apply_configure(hwnd, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
        break;
    case display::EventKind::state:
        apply_state(hwnd, e.state);
        break;
    case display::EventKind::close:
        PostMessageA(hwnd, WM_SYSCOMMAND, sc_close, 0);
        break;
    case display::EventKind::expose:
        update_native(find_window(hwnd), nullptr);
        break;
    case display::EventKind::focus_in:
        apply_focus_in(hwnd);
        break;
    case display::EventKind::focus_out:
        break;
    case display::EventKind::files_dropped: {
        RECT r{};
        GetWindowRect(hwnd, &r);
        deliver_dropped_files(POINT{r.left + e.x, r.top + e.y}, e.files);
        break;
    }
    }
}

display::NativeWindow* native_of_owner(const Window& w) {
    auto o = w.owner ? find_window(w.owner) : nullptr;
    return o ? o->native.get() : nullptr;
}

// One line a shown window, top-level windows and their children depth first: its handle, its parent's
// (0 for a top-level window), class, control id, window rectangle on the screen (left top right bottom)
// and text, separated by tabs.
void report_window(HWND hwnd, HWND parent, std::string& out) {
    if (!::IsWindowVisible(hwnd))
        return;
    char cls[128] = {};
    ::GetClassNameA(hwnd, cls, static_cast<int>(sizeof cls));
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, static_cast<int>(sizeof text));
    std::string line_text(text);
    std::replace_if(
        line_text.begin(), line_text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    char head[160];
    std::snprintf(head, sizeof head, "%lx\t%lx\t",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd)),
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)));
    out += head;
    out += cls;
    std::snprintf(head, sizeof head, "\t%d\t%ld %ld %ld %ld\t", ::GetDlgCtrlID(hwnd),
                  static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                  static_cast<long>(r.bottom));
    out += head;
    out += line_text;
    out += '\n';
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        report_window(child, hwnd, out);
}

// The report being made by report_windows (only the thread that runs the message pump makes one).
std::string* g_report = nullptr;

std::vector<win32::Drawn_controls_report>& drawn_controls_reports() {
    static std::vector<win32::Drawn_controls_report> reports;
    return reports;
}

void report_drawn_controls(std::string& out) {
    std::vector<win32::Drawn_control> controls;
    for (const win32::Drawn_controls_report& report : drawn_controls_reports())
        report(controls);
    for (const win32::Drawn_control& c : controls) {
        std::string text = c.text;
        std::replace_if(
            text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
        char line[200];
        std::snprintf(line, sizeof line, "0\t%lx\t",
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(c.parent)));
        out += line;
        out += c.cls;
        std::snprintf(line, sizeof line, "\t%d\t%ld %ld %ld %ld\t", c.id, static_cast<long>(c.screen.left),
                      static_cast<long>(c.screen.top), static_cast<long>(c.screen.right),
                      static_cast<long>(c.screen.bottom));
        out += line;
        out += text;
        out += '\n';
    }
}

std::string report_windows() {
    std::string out;
    g_report = &out;
    ::EnumWindows(
        [](HWND hwnd, LPARAM) -> BOOL {
            report_window(hwnd, nullptr, *g_report);
            return TRUE;
        },
        0);
    g_report = nullptr;
    report_drawn_controls(out);
    return out;
}

} // namespace

void ensure_native(Window& top) {
    if (top.native || !top.queue || (top.style & WS_CHILD))
        return;
    const RECT& r = top.window_rect;
    top.native = display::create_native_window(r.left, r.top, std::max<int>(r.right - r.left, 1),
                                               std::max<int>(r.bottom - r.top, 1), top.text, kind_of(top));
    top.native->set_owner(native_of_owner(top));
    const HWND hwnd = top.handle;
    top.native->set_event_sink([hwnd](const display::Event& e) { on_native_event(hwnd, e); });
    sync_native_look(top);
    if (top.native->on_screen() && !top.queue->owns_native && top.thread_id == GetCurrentThreadId() &&
        display::on_display_thread()) {
        top.queue->owns_native = true;
        display::set_controls_report(&report_windows);
        // CAP and NUM show what the keyboard has from the start, not from the first key.
        adopt_lock_keys(*top.queue, display::current_lock_keys());
        std::lock_guard<std::mutex> lk(top.queue->host->m);
        top.queue->host->sleep = &native_sleep;
        top.queue->host->wake = &display::wake_native_events;
    }
}

void sync_native_look(Window& top) {
    display::NativeWindow* n = top.native.get();
    if (!n)
        return;
    std::vector<display::ShapeRect> rects;
    if (top.has_shape)
        for (const RECT& r : top.shape.rects())
            rects.push_back(display::ShapeRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    n->set_shape(top.has_shape, rects);
    const bool see_through = (top.ex_style & WS_EX_LAYERED) && (top.layered_flags & LWA_ALPHA);
    n->set_opacity(see_through ? top.alpha : 255);
}

void sync_native(Window& top) {
    ensure_native(top);
    display::NativeWindow* n = top.native.get();
    if (!n)
        return;
    sync_native_look(top);
    if (display::NativeWindow* o = native_of_owner(top); o != n->owner())
        n->set_owner(o);
    // The state first: a window manager that restores a window puts it where it had it, and the
    // geometry that follows puts it where we have it.
    const display::WindowState state = state_of(top);
    n->set_state(state);
    // A window manager places a maximised window itself, and a size asked for meanwhile would become
    // the place it restores the window to.
    if (state != display::WindowState::maximized || !n->on_screen() || !display::has_window_manager()) {
        const RECT& r = top.window_rect;
        n->move_resize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    const bool shown = visible_chain(top);
    if (shown != n->visible())
        n->show(shown);
}

void restack_native(const std::shared_ptr<Window>& top) {
    std::vector<std::shared_ptr<Window>> order; // bottom first
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        // A change the window system made itself is already on the display.
        if (!top->native || t_from_native == top->handle || !visible_chain(*top))
            return;
        auto desk = desktop_window();
        if (!desk)
            return;
        const std::vector<HWND>& list = desk->children; // topmost first
        const auto at = std::find(list.begin(), list.end(), top->handle);
        if (at == list.end())
            return;
        order.push_back(top);
        // Raised on top of it, in their order: the windows shown above it, among them those it owns.
        // A window the display does not show has no place in its stack.
        const bool on_screen = top->native->on_screen();
        for (auto it = std::make_reverse_iterator(at); it != list.rend(); ++it) {
            auto o = find_window(*it);
            if (o && o->native && (o->style & WS_VISIBLE) && o->native->visible() &&
                o->native->on_screen() == on_screen)
                order.push_back(o);
        }
    }
    for (auto& w : order)
        w->native->raise();
}

void native_activated(HWND hwnd) {
    if (t_from_native == hwnd)
        return;
    auto w = find_window(hwnd);
    if (!w)
        return;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (w->native && w->native->on_screen() && visible_chain(*w) && !(w->ex_style & WS_EX_NOACTIVATE))
        w->native->activate();
}

RECT fit_to_screen(const RECT& r) {
    const display::ScreenArea a = display::work_area();
    const RECT area{a.left, a.top, a.right, a.bottom};
    const int area_w = area.right - area.left, area_h = area.bottom - area.top;
    int w = r.right - r.left, h = r.bottom - r.top;
    const int min_w = GetSystemMetrics(SM_CXMINTRACK), min_h = GetSystemMetrics(SM_CYMINTRACK);
    if (w < min_w || h < min_h) {
        // Nothing a user could see or grab: a window of three quarters of the screen, centred.
        w = area_w * 3 / 4;
        h = area_h * 3 / 4;
        const LONG x = area.left + (area_w - w) / 2, y = area.top + (area_h - h) / 2;
        return RECT{x, y, x + w, y + h};
    }
    w = std::min(w, area_w);
    h = std::min(h, area_h);
    // A caption that can still be reached is enough; otherwise the window comes wholly on screen.
    const int grip = GetSystemMetrics(SM_CYCAPTION);
    const bool reachable = r.top >= area.top && r.top + grip <= area.bottom &&
                           r.left + grip * 2 <= area.right && r.left + w - grip * 2 >= area.left;
    if (reachable && w == r.right - r.left && h == r.bottom - r.top)
        return r;
    const LONG x = std::clamp<LONG>(r.left, area.left, area.right - w);
    const LONG y = std::clamp<LONG>(r.top, area.top, area.bottom - h);
    return RECT{x, y, x + w, y + h};
}

void track_move_size(HWND hwnd, int hit, bool from_press) {
    auto w = get_window(hwnd);
    if (!w)
        return;
    unsigned edges = 0;
    switch (hit) {
    case HTCAPTION:
        break;
    case HTLEFT:
        edges = display::edge_left;
        break;
    case HTRIGHT:
        edges = display::edge_right;
        break;
    case HTTOP:
        edges = display::edge_top;
        break;
    case HTBOTTOM:
        edges = display::edge_bottom;
        break;
    case HTTOPLEFT:
        edges = display::edge_top | display::edge_left;
        break;
    case HTTOPRIGHT:
        edges = display::edge_top | display::edge_right;
        break;
    case HTBOTTOMLEFT:
        edges = display::edge_bottom | display::edge_left;
        break;
    case HTBOTTOMRIGHT:
        edges = display::edge_bottom | display::edge_right;
        break;
    default:
        return;
    }
    if (IsZoomed(hwnd) || IsIconic(hwnd))
        return; // a maximised or minimised window keeps its place
    bool on_screen;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        on_screen = w->native && w->native->on_screen();
    }
    // On a display the press becomes a drag only when the mouse moves with the button held: a press
    // released before stays a click, so that the next one is a double click and not a press the
    // window manager took for a move. The window manager measures from where the pointer is when it
    // takes over, so the first movement starts it.
    // A press whose button is up again by the time it is handled was a click: no move follows it, or
    // the window would go on following the pointer (or the window manager would hold it in a move)
    // until some later click.
    const bool held = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    if (on_screen && from_press && !held)
        return;
    if (on_screen && held) {
        POINT from;
        GetCursorPos(&from);
        bool dragged = false;
        capture_mouse_until(hwnd, [&](const MSG& m, POINT at) {
            if (m.message == WM_MOUSEMOVE && (at.x != from.x || at.y != from.y))
                dragged = true;
            return !dragged && m.message != WM_LBUTTONUP;
        });
        if (!dragged || !IsWindow(hwnd))
            return;
    }
    bool handed_over = false;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (on_screen && w->native)
            handed_over =
                hit == HTCAPTION ? w->native->start_system_move() : w->native->start_system_resize(edges);
    }
    if (handed_over) {
        // The window manager keeps the button's release; its moves come back as configure events.
        release_mouse_buttons(*current_queue());
        return;
    }

    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    RECT start; // in the parent's client coordinates (the screen's for a top-level window)
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        start = w->window_rect;
    }
    // Where the button went down: the pointer may have moved on since.
    const DWORD pos = GetMessagePos();
    const POINT origin{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    capture_mouse_until(hwnd, [&](const MSG& m, POINT) {
        if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)
            return true;
        // The release, and a move read after it, still place the window: a program slow to follow the
        // pointer must not stop short of where the user let go.
        const bool last = m.message == WM_LBUTTONUP || !(GetKeyState(VK_LBUTTON) & 0x8000);
        const LONG dx = m.pt.x - origin.x, dy = m.pt.y - origin.y;
        RECT r = start;
        if (hit == HTCAPTION) {
            r = rect_offset(start, dx, dy);
        } else {
            if (edges & display::edge_left)
                r.left = std::min<LONG>(start.left + dx, start.right - mmi.ptMinTrackSize.x);
            if (edges & display::edge_right)
                r.right = std::max<LONG>(start.right + dx, start.left + mmi.ptMinTrackSize.x);
            if (edges & display::edge_top)
                r.top = std::min<LONG>(start.top + dy, start.bottom - mmi.ptMinTrackSize.y);
            if (edges & display::edge_bottom)
                r.bottom = std::max<LONG>(start.bottom + dy, start.top + mmi.ptMinTrackSize.y);
            if (r.right - r.left > mmi.ptMaxTrackSize.x) {
                if (edges & display::edge_left)
                    r.left = r.right - mmi.ptMaxTrackSize.x;
                else
                    r.right = r.left + mmi.ptMaxTrackSize.x;
            }
            if (r.bottom - r.top > mmi.ptMaxTrackSize.y) {
                if (edges & display::edge_top)
                    r.top = r.bottom - mmi.ptMaxTrackSize.y;
                else
                    r.bottom = r.top + mmi.ptMaxTrackSize.y;
            }
        }
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return !last && IsWindow(hwnd) != FALSE;
    });
    if (IsWindow(hwnd))
        SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace win32::detail

namespace win32 {

display::NativeWindow* native_window_of(HWND hwnd) {
    auto w = detail::find_window(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(detail::user_lock());
    return (w->style & WS_CHILD) ? nullptr : w->native.get();
}

} // namespace win32

void win32::set_drawn_controls_report(Drawn_controls_report report) {
    if (report)
        detail::drawn_controls_reports().push_back(std::move(report));
}

void win32::set_pending_work_probe(std::function<bool()> probe) {
    win32::detail::pending_work_probe() = std::move(probe);
}
