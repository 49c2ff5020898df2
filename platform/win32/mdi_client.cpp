#include "win32/ctl_common.h"
#include "win32/win32_menus.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <vector>

namespace win32::detail {
namespace {

struct MdiState {
    std::vector<HWND> order; // activation order, most recent first
    HWND active = nullptr;
    bool maximized = false;
    RECT normal{};
    HMENU window_menu = nullptr;
    UINT first_id = 0xFF00;
    std::vector<HWND> created; // creation order: numbering in the window menu
};

MdiState* mdi(HWND client) {
    char cls[16]{};
    GetClassNameA(client, cls, sizeof cls);
    if (std::string(cls) != WC_MDICLIENT)
        return nullptr;
    return control_state<MdiState>(client);
}

// Our entries are the ids from first_id on, plus the separator before them.
void strip_child_list(MdiState& s) {
    if (!s.window_menu || !IsMenu(s.window_menu))
        return;
    bool removed = false;
    for (int i = GetMenuItemCount(s.window_menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(s.window_menu, i);
        if (id >= s.first_id && id < s.first_id + 0x100) {
            RemoveMenu(s.window_menu, static_cast<UINT>(i), MF_BYPOSITION);
            removed = true;
        }
    }
    const int n = GetMenuItemCount(s.window_menu);
    if (removed && n > 0 &&
        (GetMenuState(s.window_menu, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
        RemoveMenu(s.window_menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
}

// True when the popup hangs anywhere in the menu's tree.
bool menu_contains_popup(HMENU menu, HMENU popup) {
    if (!menu || !popup || !IsMenu(menu))
        return false;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && (sub == popup || menu_contains_popup(sub, popup)))
            return true;
    }
    return false;
}

void refresh_window_menu(HWND, MdiState& s) {
    if (!s.window_menu || !IsMenu(s.window_menu))
        return;
    strip_child_list(s);
    if (s.created.empty())
        return;
    AppendMenuA(s.window_menu, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < s.created.size() && i < 9; ++i) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + string chain.
        std::string label(1, '&');
        label += std::to_string(i + 1);
        label += ' ';
        label += window_text(s.created[i]);
        AppendMenuA(s.window_menu, MF_STRING | (s.created[i] == s.active ? MF_CHECKED : 0u),
                    s.first_id + static_cast<UINT>(i), label.c_str());
    }
}

RECT maximized_rect(HWND client, HWND child) {
    RECT c;
    GetClientRect(client, &c);
    AdjustWindowRectEx(&c, window_style(child), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(child, GWL_EXSTYLE)));
    return c;
}

// The placement a maximised or minimised child goes back to.
RECT normal_rect_of(HWND hwnd) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(hwnd, &wp);
    return wp.rcNormalPosition;
}

RECT rect_in_parent(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void activate(HWND client, MdiState& s, HWND child) {
    if (child == s.active)
        return;
    HWND old = s.active;
    if (child) {
        s.order.erase(std::remove(s.order.begin(), s.order.end(), child), s.order.end());
        s.order.insert(s.order.begin(), child);
    }
    s.active = child;
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    if (child) {
        if (s.maximized && child != old) {
            // The maximized state passes to the newly active child, also when the old one is gone.
            if (old && IsWindow(old)) {
                set_zoomed(old, false, s.normal);
                SetWindowPos(old, nullptr, s.normal.left, s.normal.top, s.normal.right - s.normal.left,
                             s.normal.bottom - s.normal.top,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            }
            s.normal = rect_in_parent(child);
            set_zoomed(child, true, s.normal);
            const RECT m = maximized_rect(client, child);
            SetWindowPos(child, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        HWND focus = GetFocus();
        if (!focus || (focus != child && !IsChild(child, focus)))
            SetFocus(child);
    }
    refresh_window_menu(client, s);
}

// Cascading and tiling place every child as a normal window: a maximised one is restored first, so
// that nothing keeps it covering the client.
void restore_zoomed(const MdiState& s) {
    for (HWND h : s.order)
        if (IsZoomed(h))
            set_zoomed(h, false, s.normal);
}

void cascade(HWND client, MdiState& s) {
    RECT c;
    GetClientRect(client, &c);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    restore_zoomed(s);
    int k = 0;
    std::vector<HWND> back(s.order.rbegin(), s.order.rend());
    for (HWND h : back) {
        if (IsIconic(h) || !IsWindowVisible(h))
            continue;
        const int x = k * step, y = k * step;
        SetWindowPos(h, HWND_TOP, x, y, std::max<int>(c.right * 3 / 4, 100),
                     std::max<int>(c.bottom * 3 / 4, 80), SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ++k;
    }
    s.maximized = false;
}

void tile(HWND client, MdiState& s, bool horizontal) {
    RECT c;
    GetClientRect(client, &c);
    std::vector<HWND> list;
    for (HWND h : s.order)
        if (!IsIconic(h) && IsWindowVisible(h))
            list.push_back(h);
    if (list.empty())
        return;
    restore_zoomed(s);
    s.maximized = false;
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        RECT r = horizontal ? RECT{0, c.bottom * i / n, c.right, c.bottom * (i + 1) / n}
                            : RECT{c.right * i / n, 0, c.right * (i + 1) / n, c.bottom};
        SetWindowPos(list[static_cast<std::size_t>(i)], nullptr, r.left, r.top, r.right - r.left,
                     r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

void forget(HWND client, MdiState& s, HWND child) {
    s.order.erase(std::remove(s.order.begin(), s.order.end(), child), s.order.end());
    s.created.erase(std::remove(s.created.begin(), s.created.end(), child), s.created.end());
    if (s.active == child) {
        s.active = nullptr;
        if (!s.order.empty())
            activate(client, s, s.order.front());
        else
            s.maximized = false;
    }
    refresh_window_menu(client, s);
}

} // namespace

LRESULT CALLBACK mdiclient_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = control_state<MdiState>(hwnd);
    if (!s && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        s = attach_state<MdiState>(hwnd);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (cs && cs->lpCreateParams) {
            const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            s->window_menu = static_cast<HMENU>(ccs->hWindowMenu);
            s->first_id = ccs->idFirstChild;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_NCDESTROY:
        detach_state<MdiState>(hwnd);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_MDICREATE: {
        const auto* mcs = reinterpret_cast<const MDICREATESTRUCTA*>(lp);
        if (!mcs || !mcs->szClass)
            return 0;
        RECT c;
        GetClientRect(hwnd, &c);
        const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        const int k = static_cast<int>(s->created.size()) % 8;
        const int x = mcs->x == CW_USEDEFAULT ? k * step : mcs->x;
        const int y = mcs->y == CW_USEDEFAULT ? k * step : mcs->y;
        const int cx = mcs->cx == CW_USEDEFAULT ? std::max<int>(c.right * 3 / 4, 100) : mcs->cx;
        const int cy = mcs->cy == CW_USEDEFAULT ? std::max<int>(c.bottom * 3 / 4, 80) : mcs->cy;
        // A client of all child styles takes the child's own; any other gives every child the caption,
        // the borders and the boxes.
        const bool own_styles =
            (static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)) & MDIS_ALLCHILDSTYLES) != 0;
        const DWORD style =
            own_styles
                ? (mcs->style & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE
                : (mcs->style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL | WS_DISABLED)) |
                      WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
        const UINT id = s->first_id + static_cast<UINT>(s->created.size());
        HWND child = CreateWindowExA(WS_EX_MDICHILD | WS_EX_WINDOWEDGE, mcs->szClass, mcs->szTitle, style, x,
                                     y, cx, cy, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                     static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCTA*>(mcs));
        if (!child)
            return 0;
        s = control_state<MdiState>(hwnd);
        s->created.push_back(child);
        s->order.push_back(child);
        activate(hwnd, *s, child);
        if (mcs->style & WS_MAXIMIZE)
            SendMessageA(hwnd, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
        return reinterpret_cast<LRESULT>(child);
    }
    case WM_MDIDESTROY: {
        HWND child = reinterpret_cast<HWND>(wp);
        if (!IsWindow(child) || GetParent(child) != hwnd)
            return 0;
        forget(hwnd, *s, child);
        DestroyWindow(child);
        return 0;
    }
    case WM_PARENTNOTIFY:
        if (LOWORD(wp) == WM_DESTROY) {
            HWND child = reinterpret_cast<HWND>(lp);
            if (std::find(s->order.begin(), s->order.end(), child) != s->order.end())
                forget(hwnd, *s, child);
        }
        return 0;
    case WM_MDIACTIVATE: {
        HWND child = reinterpret_cast<HWND>(wp);
        if (IsWindow(child) && GetParent(child) == hwnd)
            activate(hwnd, *s, child);
        return 0;
    }
    case WM_MDIGETACTIVE:
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = s->maximized && s->active ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(s->active);
    case WM_MDINEXT: {
        if (s->order.size() < 2)
            return 0;
        HWND from = wp ? reinterpret_cast<HWND>(wp) : s->active;
        auto it = std::find(s->order.begin(), s->order.end(), from);
        if (it == s->order.end())
            return 0;
        if (lp) {
            // Previous: the one used longest ago.
            activate(hwnd, *s, s->order.back());
        } else {
            // Next: the current one goes to the back and the next in line comes up.
            HWND next = *(std::next(it) == s->order.end() ? s->order.begin() : std::next(it));
            s->order.erase(it);
            s->order.push_back(from);
            activate(hwnd, *s, next);
        }
        return 0;
    }
    case WM_MDIMAXIMIZE: {
        HWND child = reinterpret_cast<HWND>(wp);
        if (!IsWindow(child) || GetParent(child) != hwnd)
            return 0;
        if (!s->maximized || IsIconic(child))
            s->normal = IsZoomed(child) || IsIconic(child) ? normal_rect_of(child) : rect_in_parent(child);
        s->maximized = true;
        activate(hwnd, *s, child);
        set_zoomed(child, true, s->normal);
        const RECT m = maximized_rect(hwnd, child);
        SetWindowPos(child, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return 0;
    }
    case WM_MDIRESTORE: {
        HWND child = reinterpret_cast<HWND>(wp);
        if (!IsWindow(child) || GetParent(child) != hwnd)
            return 0;
        if (s->maximized && child == s->active) {
            s->maximized = false;
            set_zoomed(child, false, s->normal);
            SetWindowPos(child, nullptr, s->normal.left, s->normal.top, s->normal.right - s->normal.left,
                         s->normal.bottom - s->normal.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        } else if (IsIconic(child)) {
            ShowWindow(child, SW_RESTORE);
        }
        return 0;
    }
    case WM_MDICASCADE:
        cascade(hwnd, *s);
        return TRUE;
    case WM_MDITILE:
        tile(hwnd, *s, (wp & MDITILE_HORIZONTAL) != 0);
        return TRUE;
    case WM_MDIICONARRANGE:
        return 0;
    case WM_MDISETMENU: {
        HWND frame = GetParent(hwnd);
        HMENU old = frame ? GetMenu(frame) : nullptr;
        HMENU new_frame_menu = reinterpret_cast<HMENU>(wp);
        HMENU new_window_menu = reinterpret_cast<HMENU>(lp);
        // The children are listed in one popup only: the one given up loses the list. Without a new
        // Window popup the old one stays, unless it leaves the menu bar with the old frame menu.
        const bool replaced = new_window_menu && new_window_menu != s->window_menu;
        const bool left_behind = !new_window_menu && new_frame_menu && new_frame_menu != old &&
                                 !menu_contains_popup(new_frame_menu, s->window_menu);
        if (replaced || left_behind) {
            strip_child_list(*s);
            s->window_menu = new_window_menu;
        }
        if (new_frame_menu && frame)
            SetMenu(frame, new_frame_menu);
        refresh_window_menu(hwnd, *s);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: {
        refresh_window_menu(hwnd, *s);
        HWND frame = GetParent(hwnd);
        if (frame)
            DrawMenuBar(frame);
        return reinterpret_cast<LRESULT>(frame ? GetMenu(frame) : nullptr);
    }
    case WM_SIZE:
        if (s->maximized && s->active) {
            const RECT m = maximized_rect(hwnd, s->active);
            SetWindowPos(s->active, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_SETFOCUS:
        if (s->active)
            SetFocus(s->active);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

} // namespace win32::detail

using namespace win32::detail;

LRESULT DefFrameProcA(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = client ? mdi(client) : nullptr;
    switch (msg) {
    case WM_COMMAND:
        if (s && HIWORD(wp) == 0 && LOWORD(wp) >= s->first_id && LOWORD(wp) < s->first_id + 9u) {
            const std::size_t i = LOWORD(wp) - s->first_id;
            if (i < s->created.size())
                SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(s->created[i]), 0);
            return 0;
        }
        break;
    case WM_SIZE:
        if (client) {
            RECT c;
            GetClientRect(frame, &c);
            MoveWindow(client, 0, 0, c.right, c.bottom, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (client)
            SetFocus(client);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(frame, msg, wp, lp);
}

LRESULT DefMDIChildProcA(HWND child, UINT msg, WPARAM wp, LPARAM lp) {
    HWND client = GetParent(child);
    auto* s = client ? mdi(client) : nullptr;
    switch (msg) {
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
        if (s && s->active != child)
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
        if (s && s->active != child)
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        break;
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MAXIMIZE:
            if (client)
                SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        case SC_RESTORE:
            if (client)
                SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        case SC_MINIMIZE:
            // A maximized child leaves the maximized state before it becomes an icon.
            if (s && s->maximized && s->active == child)
                SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
            break;
        case SC_NEXTWINDOW:
            if (client)
                SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        if (client)
            SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(child, msg, wp, lp);
        if (client)
            SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
        return r;
    }
    case WM_NCACTIVATE:
        // The active child follows the client's choice, not the window system's activation.
        if (s)
            return DefWindowProcA(child, msg, s->active == child ? TRUE : FALSE, lp);
        break;
    default:
        break;
    }
    return DefWindowProcA(child, msg, wp, lp);
}

BOOL TranslateMDISysAccel(HWND client, LPMSG msg) {
    auto* s = client ? mdi(client) : nullptr;
    if (!s || !msg || msg->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0)
        return FALSE;
    if (msg->wParam == VK_F6 || msg->wParam == VK_TAB) {
        SendMessageA(client, WM_MDINEXT, 0, GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
        return TRUE;
    }
    if (msg->wParam == VK_F4 && s->active) {
        SendMessageA(s->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return FALSE;
}
