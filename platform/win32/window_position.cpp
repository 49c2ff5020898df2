#include "display/native_window.h"
#include "display/surface.h"
#include "win32/window_detail.h"

#include <algorithm>

namespace win32::detail {
namespace {

bool owned_by_locked(const Window& w, HWND owner) {
    for (auto o = find_window(w.owner); o; o = find_window(o->owner)) {
        if (o->handle == owner)
            return true;
    }
    return false;
}

// Windows owned by a top-level window stay right above it, in their own order (user lock held).
void lift_owned_locked(Window& owner) {
    auto desk = desktop_window();
    if (!desk)
        return;
    auto& c = desk->children;
    std::vector<HWND> owned; // topmost first
    for (HWND h : c) {
        auto o = find_window(h);
        if (o && h != owner.handle && owned_by_locked(*o, owner.handle) &&
            (o->ex_style & WS_EX_TOPMOST) == (owner.ex_style & WS_EX_TOPMOST))
            owned.push_back(h);
    }
    for (HWND h : owned) {
        c.erase(std::find(c.begin(), c.end(), h));
        c.insert(std::find(c.begin(), c.end(), owner.handle), h);
    }
}

RECT work_area_rect() {
    const display::ScreenArea a = display::work_area();
    return RECT{a.left, a.top, a.right, a.bottom};
}

struct DeferredPos {
    std::vector<WINDOWPOS> list;
};

std::mutex g_defer_lock;
std::map<std::uintptr_t, std::unique_ptr<DeferredPos>> g_defers;
std::uintptr_t g_next_defer = 0x5000;

} // namespace

RECT frame_insets(DWORD style, DWORD ex_style, bool menu) {
    int b = 0;
    if (style & WS_THICKFRAME)
        b = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        b = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        b = GetSystemMetrics(SM_CXBORDER);
    if (ex_style & WS_EX_CLIENTEDGE)
        b += GetSystemMetrics(SM_CXEDGE);
    if (ex_style & WS_EX_STATICEDGE)
        b += GetSystemMetrics(SM_CXBORDER);
    RECT r{b, b, b, b};
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top +=
            (ex_style & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    if (menu)
        r.top += GetSystemMetrics(SM_CYMENU);
    return r;
}

} // namespace win32::detail

using namespace win32::detail;

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
        return display::screen_width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
        return display::screen_height();
    case SM_CYFULLSCREEN:
        return display::screen_height() - 23;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CYSMCAPTION:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CMONITORS:
    case SM_MOUSEWHEELPRESENT:
        return 1;
    case SM_SWAPBUTTON:
        return 0;
    default:
        return 0;
    }
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect)
        return FALSE;
    const RECT in = frame_insets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    auto w = get_window(hwnd);
    if (!w || !rect)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    *rect = screen_window_rect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    auto w = get_window(hwnd);
    if (!w || !rect)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    *rect =
        RECT{0, 0, w->client_rect.right - w->client_rect.left, w->client_rect.bottom - w->client_rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    auto w = get_window(hwnd);
    if (!w || !point)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    const RECT c = screen_client_rect(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    auto w = get_window(hwnd);
    if (!w || !point)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    const RECT c = screen_client_rect(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from && from != desktop_handle() && !ClientToScreen(from, &a))
        return 0;
    if (to && to != desktop_handle() && !ClientToScreen(to, &b))
        return 0;
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(0);
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = get_window(hwnd);
    if (!w || w->foreign || hwnd == desktop_handle())
        return FALSE;
    // Asked from another thread not to wait: the window's own thread places it when it next looks at
    // its queue, and the caller goes on at once.
    if ((flags & SWP_ASYNCWINDOWPOS) && w->queue && w->thread_id != GetCurrentThreadId()) {
        const UINT own = flags & ~static_cast<UINT>(SWP_ASYNCWINDOWPOS);
        return call_on_window_thread(hwnd, [=] { SetWindowPos(hwnd, insertAfter, x, y, cx, cy, own); })
                   ? TRUE
                   : FALSE;
    }
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    RECT old_window, old_client;
    bool was_visible;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        old_window = w->window_rect;
        old_client = w->client_rect;
        was_visible = visible_chain(*w);
        if (flags & SWP_NOMOVE) {
            wp.x = old_window.left;
            wp.y = old_window.top;
        }
        if (flags & SWP_NOSIZE) {
            wp.cx = old_window.right - old_window.left;
            wp.cy = old_window.bottom - old_window.top;
        }
        wp.cx = std::max(wp.cx, 0);
        wp.cy = std::max(wp.cy, 0);
    }
    if (!(flags & SWP_NOSENDCHANGING))
        send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(hwnd))
        return FALSE;
    const RECT new_window{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
    const bool moved = new_window.left != old_window.left || new_window.top != old_window.top;
    const bool sized = (new_window.right - new_window.left) != (old_window.right - old_window.left) ||
                       (new_window.bottom - new_window.top) != (old_window.bottom - old_window.top);
    RECT new_client = old_client;
    if (moved || sized || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = new_window;
        p.rgrc[1] = old_window;
        p.rgrc[2] = old_client;
        p.lppos = &wp;
        send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        new_client = p.rgrc[0];
        if (new_client.right < new_client.left)
            new_client.right = new_client.left;
        if (new_client.bottom < new_client.top)
            new_client.bottom = new_client.top;
    }
    if (!IsWindow(hwnd))
        return FALSE;

    bool now_visible, is_top;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        w->window_rect = new_window;
        w->client_rect = new_client;
        if (!w->minimized && !w->maximized)
            w->normal_rect = new_window;
        if (!(wp.flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST)
                w->ex_style |= WS_EX_TOPMOST;
            else if (insertAfter == HWND_NOTOPMOST)
                w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            link_locked(*w, insertAfter);
            if (!(w->style & WS_CHILD))
                lift_owned_locked(*w);
        }
        if (wp.flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW)
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        now_visible = visible_chain(*w);
        is_top = !(w->style & WS_CHILD);
        if (is_top) {
            place_surface(*w);
            sync_native(*w);
        }
    }
    // The display stacks the window where the table has it, also when it was only shown again:
    // the window system keeps a hidden window's old place, which may be under windows raised since.
    if (is_top && now_visible && (!(wp.flags & SWP_NOZORDER) || !was_visible))
        restack_native(w);
    if (!(wp.flags & SWP_NOREDRAW)) {
        const bool shown_or_hidden = was_visible != now_visible;
        // Uncover what was under a child that moved, shrank or disappeared.
        if (!is_top && was_visible && (moved || sized || shown_or_hidden || !(wp.flags & SWP_NOZORDER))) {
            if (auto p = find_window(w->parent)) {
                Region r(old_window);
                if (now_visible)
                    r -= Region(new_window);
                invalidate_window(p, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
        }
        if (now_visible) {
            const auto& cls = w->cls;
            const UINT cs = cls ? cls->style : 0;
            const int ow = old_client.right - old_client.left, oh = old_client.bottom - old_client.top;
            const int nw = new_client.right - new_client.left, nh = new_client.bottom - new_client.top;
            const bool whole = shown_or_hidden || (!is_top && moved) || ((cs & CS_HREDRAW) && nw != ow) ||
                               ((cs & CS_VREDRAW) && nh != oh) || (wp.flags & SWP_FRAMECHANGED);
            if (whole) {
                invalidate_window(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            } else if (sized) {
                Region grown(0, 0, nw, nh);
                grown -= Region(0, 0, ow, oh);
                invalidate_window(w, &grown, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            } else if (!(wp.flags & SWP_NOZORDER) && !is_top) {
                invalidate_window(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
        }
    }
    if (!moved)
        wp.flags |= SWP_NOMOVE;
    if (!sized)
        wp.flags |= SWP_NOSIZE;
    wp.x = new_window.left;
    wp.y = new_window.top;
    wp.cx = new_window.right - new_window.left;
    wp.cy = new_window.bottom - new_window.top;
    send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (is_top && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && IsWindow(hwnd))
        activate_window(hwnd, WA_ACTIVE);
    if ((flags & SWP_HIDEWINDOW) && was_visible && IsWindow(hwnd)) {
        // A hidden window keeps neither focus nor activation.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(is_top ? nullptr : GetParent(hwnd));
        if (is_top && GetActiveWindow() == hwnd) {
            HWND next = nullptr;
            // The owner may be another thread's: it takes the foreground only from the one who had it.
            if (w->owner && IsWindowVisible(w->owner) &&
                (GetWindowThreadProcessId(w->owner, nullptr) == GetCurrentThreadId() ||
                 GetForegroundWindow() == hwnd))
                next = w->owner;
            if (!next) {
                std::lock_guard<std::recursive_mutex> lk(user_lock());
                for (HWND h : desktop_window()->children) {
                    auto o = find_window(h);
                    if (h != hwnd && o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) &&
                        o->thread_id == w->thread_id) {
                        next = h;
                        break;
                    }
                }
            }
            activate_window(next, WA_ACTIVE);
        }
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_defer_lock);
    const std::uintptr_t key = ++g_next_defer;
    g_defers[key] = std::make_unique<DeferredPos>();
    return reinterpret_cast<HDWP>(key);
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    std::lock_guard<std::mutex> lk(g_defer_lock);
    auto it = g_defers.find(reinterpret_cast<std::uintptr_t>(info));
    if (it == g_defers.end() || !IsWindow(hwnd)) {
        if (it != g_defers.end())
            g_defers.erase(it); // a failed step abandons the whole batch, as callers expect
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    it->second->list.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    std::unique_ptr<DeferredPos> batch;
    {
        std::lock_guard<std::mutex> lk(g_defer_lock);
        auto it = g_defers.find(reinterpret_cast<std::uintptr_t>(info));
        if (it == g_defers.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        batch = std::move(it->second);
        g_defers.erase(it);
    }
    BOOL ok = TRUE;
    for (const WINDOWPOS& p : batch->list) {
        if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags))
            ok = FALSE;
    }
    return ok;
}

namespace {

// Marks the window maximised (keeping the place it had to restore to) and answers the rectangle it
// then fills: its parent's client area for a child, else the work area.
template <class Window> RECT mark_maximized(Window& w) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (!w.maximized && !w.minimized)
        w.normal_rect = w.window_rect;
    w.maximized = true;
    w.minimized = false;
    w.restore_maximized = false;
    w.style = (w.style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    auto p = find_window(w.parent);
    return (w.style & WS_CHILD) && p ? RECT{0, 0, p->client_rect.right - p->client_rect.left,
                                            p->client_rect.bottom - p->client_rect.top}
                                     : work_area_rect();
}

} // namespace

void win32::detail::maximize_hidden(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w || w->foreign)
        return;
    const RECT area = mark_maximized(*w);
    SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    auto w = get_window(hwnd);
    if (!w || w->foreign)
        return FALSE;
    bool was_visible, is_child, is_mdi_child;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        was_visible = (w->style & WS_VISIBLE) != 0;
        is_child = (w->style & WS_CHILD) != 0;
        is_mdi_child = is_child && (w->ex_style & WS_EX_MDICHILD) && w->parent;
    }
    UINT no_activate = is_child ? SWP_NOACTIVATE : 0;
    // An MDI child is maximised and restored by its client, which also shows the state in the
    // frame's menu bar and passes it on to the next active child.
    if (is_mdi_child) {
        const bool zoomed = IsZoomed(hwnd) != FALSE;
        UINT mdi_msg = 0;
        if (cmd == SW_SHOWMAXIMIZED)
            mdi_msg = WM_MDIMAXIMIZE;
        else if (zoomed && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT))
            mdi_msg = WM_MDIRESTORE;
        if (mdi_msg) {
            if (!was_visible)
                send(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SendMessageA(w->parent, mdi_msg, reinterpret_cast<WPARAM>(hwnd), 0);
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return was_visible;
        }
    }
    switch (cmd) {
    case SW_HIDE:
        if (!was_visible)
            return FALSE;
        send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    case SW_SHOWMAXIMIZED: {
        const RECT area = mark_maximized(*w);
        if (!was_visible)
            send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The frame change makes DefWindowProc report WM_SIZE with SIZE_MAXIMIZED.
        SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | no_activate);
        return was_visible;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            if (!w->maximized && !w->minimized)
                w->normal_rect = w->window_rect;
            if (!w->minimized)
                w->restore_maximized = w->maximized;
            w->minimized = true;
            w->maximized = false;
            w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        }
        if (!was_visible)
            send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                         (cmd == SW_SHOWMINIMIZED ? no_activate : static_cast<UINT>(SWP_NOACTIVATE)));
        send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        return was_visible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: {
        bool restore, maximize_again = false;
        RECT r;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            // A window minimised from maximised comes back maximised, as its placement says.
            if (cmd == SW_RESTORE && w->minimized && w->restore_maximized) {
                maximize_again = true;
                w->maximized = true; // keeps the normal placement it has
                w->minimized = false;
                w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
            }
        }
        if (maximize_again)
            return ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            restore = w->minimized || w->maximized;
            w->minimized = w->maximized = w->restore_maximized = false;
            w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
            r = w->normal_rect;
        }
        if (!was_visible)
            send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (restore)
            SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | no_activate);
        else
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | no_activate);
        return was_visible;
    }
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOW:
    default:
        if (!was_visible)
            send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE)
            no_activate = SWP_NOACTIVATE;
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | no_activate |
                         (cmd == SW_SHOWNA ? static_cast<UINT>(SWP_NOZORDER) : 0u));
        return was_visible;
    }
}

void win32::detail::set_zoomed(HWND hwnd, bool maximized, const RECT& normal) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    if (maximized && !w->maximized)
        w->normal_rect = normal;
    w->maximized = maximized;
    if (maximized)
        w->minimized = false;
    w->restore_maximized = false;
    if (maximized)
        w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    else
        w->style &= ~static_cast<DWORD>(WS_MAXIMIZE);
}

BOOL IsWindowVisible(HWND hwnd) {
    auto w = find_window(hwnd);
    return w && visible_chain(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    auto w = find_window(hwnd);
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    auto w = find_window(hwnd);
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return w && w->maximized ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    auto w = get_window(hwnd);
    if (!w || !wp)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    // The state to show the window in, hidden or not: a placement read while the window is being
    // destroyed (where programs save it) keeps its maximised state.
    wp->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    if (w->minimized && w->restore_maximized)
        wp->flags |= WPF_RESTORETOMAXIMIZED;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    wp->rcNormalPosition = (w->minimized || w->maximized) ? w->normal_rect : w->window_rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    auto w = get_window(hwnd);
    if (!w || !wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = wp->rcNormalPosition;
    if (r.right < r.left || r.bottom < r.top) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        // A top-level window is never placed where nobody can see or reach it (a placement saved
        // on a larger screen, or a broken one).
        if (!(w->style & WS_CHILD))
            r = fit_to_screen(r);
        w->normal_rect = r;
    }
    if (!IsIconic(hwnd) && !IsZoomed(hwnd))
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    if (IsIconic(hwnd)) {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        w->restore_maximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    bool was_disabled;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        was_disabled = (w->style & WS_DISABLED) != 0;
        if (was_disabled == !enable)
            return was_disabled;
        if (enable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    if (!enable) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto w = find_window(hwnd);
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace {
// Topmost child of `parent` under a point in the parent's client coordinates.
HWND child_at(const std::shared_ptr<Window>& parent, POINT pt, UINT flags) {
    for (HWND h : parent->children) {
        auto c = find_window(h);
        if (!c)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT))
            continue;
        if (rect_contains(c->window_rect, pt))
            return h;
    }
    return nullptr;
}
} // namespace

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    auto p = get_window(parent);
    if (!p)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    const RECT client{0, 0, p->client_rect.right - p->client_rect.left,
                      p->client_rect.bottom - p->client_rect.top};
    if (!rect_contains(client, pt))
        return nullptr;
    HWND c = child_at(p, pt, flags);
    return c ? c : parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

HWND RealChildWindowFromPoint(HWND parent, POINT pt) {
    return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// The deepest visible window under a screen point, without asking any window (no WM_NCHITTEST).
HWND WindowFromPoint(POINT pt) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    auto cur = desktop_window();
    HWND found = nullptr;
    for (HWND h : cur->children) {
        auto w = find_window(h);
        if (w && (w->style & WS_VISIBLE) && rect_contains(w->window_rect, pt)) {
            found = h;
            cur = w;
            break;
        }
    }
    if (!found)
        return nullptr;
    for (;;) {
        const RECT c = screen_client_rect(*cur);
        if (!rect_contains(c, pt))
            return found;
        HWND next =
            child_at(cur, POINT{pt.x - c.left, pt.y - c.top}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!next)
            return found;
        auto nw = find_window(next);
        if (nw->style & WS_DISABLED)
            return found;
        found = next;
        cur = nw;
    }
}
