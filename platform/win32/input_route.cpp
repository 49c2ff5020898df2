#include "win32/input_injection.h"
#include "win32/window_detail.h"

#include "display/native_window.h"

#include <algorithm>
#include <cstdlib>

namespace win32::detail {
namespace {

// Input state shared by all threads; guarded by user_lock().
HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
POINT g_cursor{0, 0};
BYTE g_async_keys[256] = {};
RECT g_clip{0, 0, 0, 0};
bool g_clipped = false;
HCURSOR g_current_cursor = nullptr;
// The top-level window the pointer was last routed to: SetCursor shows its cursor there.
HWND g_pointer_root = nullptr;

void set_pointer_root(HWND target) {
    const HWND root = GetAncestor(target, GA_ROOT);
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    g_pointer_root = root;
}
int g_cursor_count = 0;
bool g_swap_buttons = false;

WPARAM mouse_key_flags(const BYTE* keys) {
    WPARAM f = 0;
    if (keys[VK_LBUTTON] & 0x80)
        f |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80)
        f |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80)
        f |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80)
        f |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80)
        f |= MK_CONTROL;
    return f;
}

LPARAM point_lparam(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// While a button is held the pointer belongs to the thread that got the press, wherever it goes,
// as the display's implicit grab has it: a drag that leaves the window before that thread has
// taken the capture is not lost.
std::weak_ptr<ThreadQueue> g_press_queue;

bool any_button_held() {
    return ((g_async_keys[VK_LBUTTON] | g_async_keys[VK_RBUTTON] | g_async_keys[VK_MBUTTON]) & 0x80) != 0;
}

// The thread that should read an event at this screen point: the capture's, else the one a held
// button belongs to, else that of the top-level window under the point.
std::shared_ptr<ThreadQueue> mouse_target_queue(POINT pt, bool press = false) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (auto c = find_window(g_capture))
        return c->queue;
    if (!press && any_button_held()) {
        if (auto q = g_press_queue.lock())
            return q;
    }
    for (HWND h : desktop_window()->children) {
        auto w = find_window(h);
        if (w && (w->style & WS_VISIBLE) && rect_contains(w->window_rect, pt))
            return w->queue;
    }
    return nullptr;
}

std::shared_ptr<ThreadQueue> key_target_queue() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (auto f = find_window(g_focus))
        return f->queue;
    if (auto a = find_window(g_active))
        return a->queue;
    return nullptr;
}

void enqueue(const std::shared_ptr<ThreadQueue>& q, InputEvent ev) {
    if (!q)
        return;
    std::lock_guard<std::mutex> lk(q->host->m);
    if (!q->alive)
        return;
    // Moves pile up while a thread is busy; only the latest position matters.
    if (ev.kind == InputKind::mouse_move && !q->input.empty() &&
        q->input.back().kind == InputKind::mouse_move && !q->input.back().translated) {
        q->input.back().pt = ev.pt;
        q->input.back().time = ev.time;
        notify_queue(*q);
        return;
    }
    ev.serial = ++q->input_serial;
    q->input.push_back(ev);
    notify_queue(*q);
}

void set_key(BYTE* keys, UINT vk, bool down) {
    vk &= 0xFF;
    if (down && !(keys[vk] & 0x80))
        keys[vk] ^= 1; // toggle state (caps lock and the like) flips on each press
    if (down)
        keys[vk] |= 0x80;
    else
        keys[vk] &= static_cast<BYTE>(~0x80);
    // The generic key follows its left and right variants.
    UINT generic = 0;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        generic = VK_SHIFT;
    else if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        generic = VK_CONTROL;
    else if (vk == VK_LMENU || vk == VK_RMENU)
        generic = VK_MENU;
    if (generic) {
        if (down)
            keys[generic] |= 0x80;
        else
            keys[generic] &= static_cast<BYTE>(~0x80);
    }
}

POINT clip_point(POINT p) {
    if (g_clipped) {
        p.x = std::clamp(p.x, g_clip.left, g_clip.right - 1);
        p.y = std::clamp(p.y, g_clip.top, g_clip.bottom - 1);
    }
    return p;
}

// The deepest window under `pt` among `candidates` (z-order) that does not answer HTTRANSPARENT.
HWND hit_among(const std::vector<HWND>& candidates, POINT pt, int* hit) {
    for (HWND h : candidates) {
        std::shared_ptr<Window> w = find_window(h);
        std::vector<HWND> kids;
        RECT client;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            if (!w || !(w->style & WS_VISIBLE))
                continue;
            const RECT wr = screen_window_rect(*w);
            if (!rect_contains(wr, pt) || (w->has_shape && !w->shape.contains(pt.x - wr.left, pt.y - wr.top)))
                continue;
            if ((w->style & WS_CHILD) && (w->style & WS_DISABLED))
                continue;
            kids = w->children;
            client = screen_client_rect(*w);
        }
        if (rect_contains(client, pt)) {
            if (HWND inner = hit_among(kids, pt, hit))
                return inner;
        }
        const int code = static_cast<int>(static_cast<LRESULT>(send(h, WM_NCHITTEST, 0, point_lparam(pt))));
        if (code == HTTRANSPARENT)
            continue;
        *hit = code;
        return h;
    }
    return nullptr;
}

UINT button_message(int button, bool down) {
    switch (button) {
    case 0:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 1:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

} // namespace

HWND hit_test_tree(HWND top, POINT screen, int* hit) {
    std::vector<HWND> list;
    if (top) {
        list.push_back(top);
    } else {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        list = desktop_window()->children;
    }
    int code = HTNOWHERE;
    HWND h = hit_among(list, screen, &code);
    if (hit)
        *hit = code;
    return h;
}

namespace {
void set_lock_toggles(BYTE* keys, int locks) {
    if (locks < 0)
        return;
    const auto toggle = [keys](UINT vk, bool on) {
        keys[vk] = static_cast<BYTE>(on ? keys[vk] | 1 : keys[vk] & ~1);
    };
    toggle(VK_CAPITAL, (locks & display::lock_caps) != 0);
    toggle(VK_NUMLOCK, (locks & display::lock_num) != 0);
}
} // namespace

void adopt_lock_keys(ThreadQueue& q, int locks) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    set_lock_toggles(q.key_state.data(), locks);
    set_lock_toggles(g_async_keys, locks);
}

void apply_key_state(ThreadQueue& q, const InputEvent& ev) {
    if (ev.kind == InputKind::key) {
        // Locks switched while another program had the keyboard are taken over before the key.
        set_lock_toggles(q.key_state.data(), ev.lock_keys);
        set_key(q.key_state.data(), ev.vk, ev.down);
    } else if (ev.kind == InputKind::button)
        set_key(q.key_state.data(),
                ev.button == 0   ? VK_LBUTTON
                : ev.button == 1 ? VK_RBUTTON
                                 : VK_MBUTTON,
                ev.down);
}

bool translate_input(ThreadQueue& q, InputEvent& ev) {
    const DWORD tid = q.thread_id;
    MSG& m = ev.msg;
    m.time = ev.time;
    m.pt = ev.pt;
    if (ev.kind == InputKind::key || ev.kind == InputKind::character) {
        HWND target;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            auto f = find_window(g_focus);
            auto a = find_window(g_active);
            target = f && f->thread_id == tid ? g_focus : a && a->thread_id == tid ? g_active : nullptr;
        }
        if (!target)
            return false;
        m.hwnd = target;
        const bool alt =
            (q.key_state[VK_MENU] & 0x80) != 0 || (ev.kind == InputKind::key && ev.vk == VK_MENU && ev.down);
        const bool ctrl = (q.key_state[VK_CONTROL] & 0x80) != 0;
        if (ev.kind == InputKind::character) {
            m.message = WM_CHAR;
            m.wParam = static_cast<WPARAM>(ev.ch);
            m.lParam = 1;
            return true;
        }
        const bool sys = (alt && !ctrl) || ev.vk == VK_F10;
        m.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = ev.vk;
        DWORD lp = 1;
        if (alt)
            lp |= 1u << 29;
        if (!ev.down || ev.repeat)
            lp |= 1u << 30;
        if (!ev.down)
            lp |= 1u << 31;
        m.lParam = static_cast<LPARAM>(lp);
        return true;
    }

    // Mouse.
    HWND target = nullptr;
    int hit = HTCLIENT;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        auto c = find_window(g_capture);
        if (c && c->thread_id == tid)
            target = g_capture;
    }
    if (ev.kind == InputKind::wheel) {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        auto f = find_window(g_focus);
        if (f && f->thread_id == tid)
            target = g_focus;
    }
    if (!target) {
        target = hit_test_tree(nullptr, ev.pt, &hit);
        auto tw = target ? find_window(target) : nullptr;
        if (!tw || tw->thread_id != tid) {
            // The pointer left this thread's windows: a window that asked to be told hears it now.
            if (ev.kind == InputKind::mouse_move && q.tracking_hwnd) {
                PostMessageA(q.tracking_hwnd, WM_MOUSELEAVE, 0, 0);
                q.tracking_hwnd = nullptr;
            }
            return false;
        }
        if (hit == HTERROR || hit == HTNOWHERE) {
            if (ev.kind == InputKind::mouse_move) {
                set_pointer_root(target);
                send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
            }
            return false;
        }
        // A disabled top-level window takes no mouse input.
        if (!IsWindowEnabled(GetAncestor(target, GA_ROOT)))
            return false;
    }
    WPARAM keys = mouse_key_flags(q.key_state.data());
    if (ev.kind == InputKind::button) {
        const WPARAM bit = ev.button == 0 ? MK_LBUTTON : ev.button == 1 ? MK_RBUTTON : MK_MBUTTON;
        keys = ev.down ? (keys | bit) : (keys & ~bit);
    }

    if (ev.kind == InputKind::wheel) {
        m.hwnd = target;
        m.message = WM_MOUSEWHEEL;
        m.wParam = MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(ev.wheel)));
        m.lParam = point_lparam(ev.pt);
        return true;
    }

    UINT msg = ev.kind == InputKind::mouse_move ? WM_MOUSEMOVE : button_message(ev.button, ev.down);
    set_pointer_root(target);
    if (GetCapture() != target)
        send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
             MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));

    // Mouse leave for a window that asked to be told.
    if (q.tracking_hwnd && q.tracking_hwnd != target) {
        PostMessageA(q.tracking_hwnd, WM_MOUSELEAVE, 0, 0);
        q.tracking_hwnd = nullptr;
    }

    if (ev.kind == InputKind::button && ev.down) {
        HWND top = GetAncestor(target, GA_ROOT);
        if (top && top != GetActiveWindow() && GetCapture() != target) {
            const LRESULT ma = send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0)
                activate_window(top, WA_CLICKACTIVE);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return false;
        }
        // Double clicks only for classes that ask for them.
        auto tw = find_window(target);
        UINT cls_style = 0;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            if (tw && tw->cls)
                cls_style = tw->cls->style;
        }
        const bool near = std::abs(ev.pt.x - q.last_click_pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                          std::abs(ev.pt.y - q.last_click_pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (q.last_click_hwnd == target && q.last_click_msg == msg && near &&
            ev.time - q.last_click_time <= GetDoubleClickTime() &&
            (hit != HTCLIENT || (cls_style & CS_DBLCLKS))) {
            msg += 2; // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
            q.last_click_hwnd = nullptr;
        } else {
            q.last_click_hwnd = target;
            q.last_click_msg = msg;
            q.last_click_time = ev.time;
            q.last_click_pt = ev.pt;
        }
    }

    m.hwnd = target;
    if (hit == HTCLIENT) {
        POINT c = ev.pt;
        ScreenToClient(target, &c);
        m.message = msg;
        m.wParam = keys;
        m.lParam = point_lparam(c);
    } else {
        m.message = msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = point_lparam(ev.pt);
    }
    return true;
}

void forget_window_input(HWND hwnd) {
    HWND lost_capture = nullptr, lost_focus = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (g_capture == hwnd) {
            g_capture = nullptr;
            lost_capture = hwnd;
        }
        if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus) || !find_window(g_focus))) {
            lost_focus = g_focus;
            g_focus = nullptr;
        }
        if (g_active == hwnd)
            g_active = nullptr;
    }
    if (lost_capture && IsWindow(lost_capture))
        send(lost_capture, WM_CAPTURECHANGED, 0, 0);
    if (lost_focus && IsWindow(lost_focus))
        send(lost_focus, WM_KILLFOCUS, 0, 0);
}

void release_mouse_buttons(ThreadQueue& q) {
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        for (UINT vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
            set_key(g_async_keys, vk, false);
    }
    for (UINT vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
        set_key(q.key_state.data(), vk, false);
}

void activate_window(HWND hwnd, int how) {
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (hwnd) {
            auto w = find_window(hwnd);
            if (!w || (w->style & WS_CHILD))
                return;
        }
        old = g_active;
        if (old == hwnd)
            return;
        g_active = hwnd;
        if (auto w = find_window(hwnd); w && w->owner) {
            if (auto o = find_window(w->owner))
                o->last_active_popup = hwnd;
        }
    }
    if (old && IsWindow(old)) {
        const WPARAM inactive = MAKEWPARAM(WA_INACTIVE, static_cast<WORD>(IsIconic(old)));
        if (GetWindowThreadProcessId(old, nullptr) == GetCurrentThreadId()) {
            send(old, WM_NCACTIVATE, FALSE, 0);
            send(old, WM_ACTIVATE, inactive, reinterpret_cast<LPARAM>(hwnd));
        } else {
            // Another thread's window hears of it when that thread next reads its queue: activating a
            // window never waits on another thread, which may be the one waiting for this window.
            PostMessageA(old, WM_NCACTIVATE, FALSE, 0);
            PostMessageA(old, WM_ACTIVATE, inactive, reinterpret_cast<LPARAM>(hwnd));
        }
    }
    if (hwnd && IsWindow(hwnd)) {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        send(hwnd, WM_NCACTIVATE, TRUE, 0);
        send(hwnd, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(how), static_cast<WORD>(IsIconic(hwnd))),
             reinterpret_cast<LPARAM>(old));
        native_activated(hwnd);
    } else {
        HWND focus;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            focus = g_focus;
        }
        if (focus && old && (focus == old || IsChild(old, focus)))
            SetFocus(nullptr);
    }
}

} // namespace win32::detail

using namespace win32::detail;

HWND SetFocus(HWND hwnd) {
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        old = g_focus;
    }
    if (hwnd) {
        auto w = get_window(hwnd);
        if (!w || w->foreign || !w->queue)
            return nullptr;
        if (w->style & WS_DISABLED)
            return nullptr;
        if (hwnd == old)
            return old;
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top != GetActiveWindow()) {
            activate_window(top, WA_ACTIVE);
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            if (g_focus == hwnd)
                return old;
            old = g_focus;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        g_focus = hwnd;
    }
    // The old window hears of its loss before the new one of its gain; one of another thread hears of
    // it when that thread next reads its queue, as with the activation.
    if (old && IsWindow(old)) {
        if (GetWindowThreadProcessId(old, nullptr) == GetCurrentThreadId())
            send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        else
            PostMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (g_focus != hwnd)
            return old; // the loser moved the focus elsewhere meanwhile
    }
    if (hwnd && IsWindow(hwnd))
        send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto w = find_window(g_focus);
    return w && w->thread_id == GetCurrentThreadId() ? g_focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    if (hwnd) {
        auto w = get_window(hwnd);
        if (!w || (w->style & WS_CHILD))
            return nullptr;
    }
    activate_window(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto w = find_window(g_active);
    return w && w->thread_id == GetCurrentThreadId() ? g_active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    activate_window(GetAncestor(hwnd, GA_ROOT), WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return find_window(g_active) ? g_active : nullptr;
}

HWND SetCapture(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w || !w->queue)
        return nullptr;
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        old = g_capture;
        g_capture = hwnd;
    }
    if (old && old != hwnd && IsWindow(old))
        send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    auto ow = find_window(old);
    return ow && ow->thread_id == GetCurrentThreadId() ? old : nullptr;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        old = g_capture;
        g_capture = nullptr;
    }
    if (old && IsWindow(old))
        send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto w = find_window(g_capture);
    return w && w->thread_id == GetCurrentThreadId() ? g_capture : nullptr;
}

// One input state is shared by every thread here, so attaching changes nothing.
BOOL AttachThreadInput(DWORD, DWORD, BOOL) {
    return TRUE;
}

SHORT GetKeyState(int virtKey) {
    const BYTE k = current_queue()->key_state[static_cast<unsigned>(virtKey) & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int virtKey) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return (g_async_keys[static_cast<unsigned>(virtKey) & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState)
        return FALSE;
    auto q = current_queue();
    std::copy(q->key_state.begin(), q->key_state.end(), keyState);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The display's pointer goes there too; its motion comes back as the move of a real pointer.
    display::warp_pointer(x, y);
    win32::inject_mouse_move(x, y);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    g_clipped = rect && !rect_empty(*rect);
    if (g_clipped) {
        g_clip = *rect;
        g_cursor = clip_point(g_cursor);
    }
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    *rect = g_clipped ? g_clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

UINT GetDoubleClickTime() {
    return 500;
}

BOOL SwapMouseButton(BOOL swap) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    const BOOL old = g_swap_buttons ? TRUE : FALSE;
    g_swap_buttons = swap != FALSE;
    return old;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto w = get_window(tme->hwndTrack);
    if (!w || w->thread_id != GetCurrentThreadId())
        return FALSE;
    auto q = current_queue();
    if (tme->dwFlags & TME_CANCEL) {
        if (q->tracking_hwnd == tme->hwndTrack)
            q->tracking_hwnd = nullptr;
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE) {
        POINT p;
        GetCursorPos(&p);
        int hit = HTNOWHERE;
        if (hit_test_tree(nullptr, p, &hit) != tme->hwndTrack) {
            PostMessageA(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
            return TRUE;
        }
        q->tracking_hwnd = tme->hwndTrack;
        q->tracking_flags = tme->dwFlags;
    }
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    return TrackMouseEvent(tme);
}

// Standard cursors are named by their resource ids; the handle carries the id and nothing else. A
// module's own cursors come from its resources, by number.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!name || !IS_INTRESOURCE(name)) {
        SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    if (instance) {
        if (HCURSOR own = win32::detail::load_resource_cursor(instance, static_cast<UINT>(id)))
            return own;
        SetLastError(1814);
        return nullptr;
    }
    if (id < 32512 || id > 32651) {
        SetLastError(1814);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    HCURSOR old = g_current_cursor;
    g_current_cursor = cursor;
    // The window that has the mouse (the capture's, or the one under the pointer) shows it on the
    // display; a null cursor leaves the display's as it is.
    const HWND root = g_capture != nullptr ? GetAncestor(g_capture, GA_ROOT) : g_pointer_root;
    auto w = cursor != nullptr && root != nullptr ? find_window(root) : nullptr;
    if (w && w->native && w->thread_id == GetCurrentThreadId())
        w->native->set_pointer(pointer_look_of(cursor));
    return old;
}

HCURSOR GetCursor() {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return g_current_cursor;
}

int ShowCursor(BOOL show) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return show ? ++g_cursor_count : --g_cursor_count;
}

namespace win32 {

void inject_mouse_move(int x, int y) {
    POINT p;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        g_cursor = clip_point(POINT{x, y});
        p = g_cursor;
    }
    InputEvent ev;
    ev.kind = InputKind::mouse_move;
    ev.pt = p;
    ev.time = GetTickCount();
    // The thread whose windows the pointer just left hears of the move too, so that a window there
    // that asked to be told of the leave is told.
    static std::weak_ptr<ThreadQueue> last;
    std::shared_ptr<ThreadQueue> target = mouse_target_queue(p);
    std::shared_ptr<ThreadQueue> previous;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        previous = last.lock();
        last = target;
    }
    if (previous && previous != target)
        enqueue(previous, ev);
    enqueue(target, ev);
}

void inject_mouse_button(int x, int y, Button button, bool down) {
    POINT p;
    int b = button == Button::left ? 0 : button == Button::right ? 1 : 2;
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (g_swap_buttons && b < 2)
            b = 1 - b;
        g_cursor = clip_point(POINT{x, y});
        p = g_cursor;
        // Decided before the button changes: a release goes where its press went.
        q = mouse_target_queue(p, down);
        if (down)
            g_press_queue = q;
        set_key(g_async_keys, b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON, down);
    }
    InputEvent ev;
    ev.kind = InputKind::button;
    ev.pt = p;
    ev.button = b;
    ev.down = down;
    ev.time = GetTickCount();
    enqueue(q, ev);
}

void inject_click(int x, int y, Button button) {
    inject_mouse_button(x, y, button, true);
    inject_mouse_button(x, y, button, false);
}

void inject_mouse_wheel(int x, int y, int delta) {
    POINT p;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        g_cursor = clip_point(POINT{x, y});
        p = g_cursor;
    }
    InputEvent ev;
    ev.kind = InputKind::wheel;
    ev.pt = p;
    ev.wheel = delta;
    ev.time = GetTickCount();
    auto q = key_target_queue();
    if (!q)
        q = mouse_target_queue(p);
    enqueue(q, ev);
}

namespace {
std::u32string decode_utf8(const char* utf8);

void queue_key(UINT virtualKey, bool down, bool repeat, const char* text, int lock_keys = -1) {
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        set_lock_toggles(g_async_keys, lock_keys);
        set_key(g_async_keys, virtualKey, down);
    }
    InputEvent ev;
    ev.lock_keys = lock_keys;
    ev.kind = InputKind::key;
    ev.vk = virtualKey & 0xFF;
    ev.down = down;
    ev.repeat = repeat;
    ev.time = GetTickCount();
    if (text) {
        ev.text = decode_utf8(text);
        ev.has_text = true;
    }
    GetCursorPos(&ev.pt);
    enqueue(key_target_queue(), ev);
}
} // namespace

void inject_key(UINT virtualKey, bool down, bool repeat) {
    queue_key(virtualKey, down, repeat, nullptr);
}

void inject_typed_key(UINT virtualKey, bool repeat, const char* utf8, int lock_keys) {
    queue_key(virtualKey, true, repeat, utf8 ? utf8 : "", lock_keys);
}

namespace {
// Well-formed sequences only; stray and cut-off bytes are skipped.
std::u32string decode_utf8(const char* utf8) {
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        char32_t c = *s;
        int extra = 0;
        if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            ++s; // stray continuation byte: skipped
            continue;
        }
        ++s;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*s++ & 0x3F);
        }
        if (!ok)
            continue;
        out.push_back(c);
    }
    return out;
}
} // namespace

void inject_text(const char* utf8) {
    if (!utf8)
        return;
    auto q = key_target_queue();
    for (char32_t c : decode_utf8(utf8)) {
        InputEvent ev;
        ev.kind = InputKind::character;
        ev.ch = c;
        ev.time = GetTickCount();
        enqueue(q, ev);
    }
}

int pump_messages(int limit) {
    int n = 0;
    MSG msg;
    while (n < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++n;
    }
    return n;
}

} // namespace win32
