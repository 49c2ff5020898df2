#include "win32/ctl_common.h"
#include "win32/menu_detail.h"
#include "win32/mouse_messages.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>
#include <utility>

namespace win32::detail {
namespace {

constexpr int check_margin = 20;
constexpr int separator_height = 8;

std::mutex g_bar_m;
std::map<HWND, WNDPROC> g_bar_procs; // windows whose procedure we wrap to draw their menu bar

struct ItemLayout {
    RECT r;
};

std::string label_part(const std::string& t) {
    const auto tab = t.find('\t');
    return tab == std::string::npos ? t : t.substr(0, tab);
}
std::string accel_part(const std::string& t) {
    const auto tab = t.find('\t');
    return tab == std::string::npos ? std::string() : t.substr(tab + 1);
}

bool selectable(const MenuItem& it) {
    return !(it.flags & MF_SEPARATOR);
}
bool enabled(const MenuItem& it) {
    return !(it.flags & (MF_GRAYED | MF_DISABLED));
}

// ---- Popup windows ----------------------------------------------------------------------------------------

struct PopupState {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    int sel = -1;
    std::vector<RECT> rects; // client coordinates
};

SIZE measure_popup(HWND owner, HMENU menu, std::vector<RECT>& rects) {
    MenuData data;
    menu_snapshot(menu, data);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, default_font());
    const int line = font_line_height(nullptr) + 6;
    int label_w = 0, accel_w = 0;
    std::vector<int> heights;
    for (std::size_t i = 0; i < data.items.size(); ++i) {
        const MenuItem& it = data.items[i];
        int h = line;
        if (it.flags & MF_SEPARATOR)
            h = separator_height;
        else if (it.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(it.id), 0, static_cast<UINT>(line), it.data};
            SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            h = static_cast<int>(mis.itemHeight);
            label_w = std::max(label_w, static_cast<int>(mis.itemWidth));
        } else {
            label_w = std::max(label_w, text_width(dc, label_part(it.text)));
            const std::string a = accel_part(it.text);
            if (!a.empty())
                accel_w = std::max(accel_w, text_width(dc, a));
        }
        heights.push_back(h);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const int width = check_margin + label_w + (accel_w ? accel_w + 24 : 0) + 24;
    rects.clear();
    int y = 2;
    for (int h : heights) {
        rects.push_back(RECT{2, y, width - 2, y + h});
        y += h;
    }
    return SIZE{width, y + 2};
}

void paint_popup(HWND hwnd, PopupState& s) {
    Painter p(hwnd);
    RECT r = p.client;
    FillRect(p.hdc, &r, GetSysColorBrush(COLOR_MENU));
    DrawEdge(p.hdc, &r, EDGE_RAISED, BF_RECT);
    MenuData data;
    if (!menu_snapshot(s.menu, data))
        return;
    HGDIOBJ old = SelectObject(p.hdc, default_font());
    SetBkMode(p.hdc, TRANSPARENT);
    for (std::size_t i = 0; i < data.items.size() && i < s.rects.size(); ++i) {
        const MenuItem& it = data.items[i];
        RECT ir = s.rects[i];
        const bool sel = static_cast<int>(i) == s.sel;
        if (it.flags & MF_SEPARATOR) {
            RECT line{ir.left + 1, (ir.top + ir.bottom) / 2 - 1, ir.right - 1, (ir.top + ir.bottom) / 2 + 1};
            DrawEdge(p.hdc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        if (it.flags & MF_OWNERDRAW) {
            UINT state = 0;
            if (sel)
                state |= ODS_SELECTED;
            if (!enabled(it))
                state |= ODS_GRAYED | ODS_DISABLED;
            if (it.flags & MF_CHECKED)
                state |= ODS_CHECKED;
            DRAWITEMSTRUCT dis{ODT_MENU,       0,     static_cast<UINT>(it.id),
                               ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(s.menu),
                               p.hdc,          ir,    it.data};
            SendMessageA(s.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            // The arrow of an entry that opens a submenu is the system's, over the owner's drawing.
            if (it.sub) {
                RECT ar{ir.right - 14, ir.top, ir.right - 2, ir.bottom};
                draw_arrow(p.hdc, ar, 3, enabled(it));
            }
            continue;
        }
        if (sel)
            FillRect(p.hdc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
        const int color = !enabled(it) ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
        SetTextColor(p.hdc, GetSysColor(color));
        if (it.flags & MF_CHECKED) {
            // A tick in the margin.
            HBRUSH b = GetSysColorBrush(color);
            const int x0 = ir.left + 5, y0 = (ir.top + ir.bottom) / 2 - 3;
            for (int k = 0; k < 7; ++k) {
                const int y = k < 3 ? y0 + k : y0 + 2 - (k - 2);
                RECT col{x0 + k, y + 1, x0 + k + 1, y + 4};
                FillRect(p.hdc, &col, b);
            }
        }
        RECT tr{ir.left + check_margin, ir.top, ir.right - 16, ir.bottom};
        const std::string lab = label_part(it.text), acc = accel_part(it.text);
        UINT fmt = DT_SINGLELINE | DT_VCENTER;
        if (it.flags & MF_DEFAULT) {
            // Default items stand out by being drawn twice, one pixel apart.
            RECT bold = rect_offset_by(tr, 1, 0);
            DrawText(p.hdc, lab.c_str(), static_cast<int>(lab.size()), &bold, fmt);
        }
        DrawText(p.hdc, lab.c_str(), static_cast<int>(lab.size()), &tr, fmt);
        if (!acc.empty())
            DrawText(p.hdc, acc.c_str(), static_cast<int>(acc.size()), &tr, fmt | DT_RIGHT);
        if (it.sub) {
            RECT ar{ir.right - 14, ir.top, ir.right - 2, ir.bottom};
            draw_arrow(p.hdc, ar, 3, enabled(it));
        }
    }
    SelectObject(p.hdc, old);
}

// ---- Bar -------------------------------------------------------------------------------------------------

struct BarLook {
    int hot = -1;
    bool open = false;
    int pressed = -1;         // MDI child button held down
    HWND mdi_child = nullptr; // the maximised child the bar last showed
};
std::map<HWND, BarLook> g_bar_look;

constexpr UINT mdi_commands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
constexpr UINT mdi_glyphs[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};

RECT bar_rect_of(HWND hwnd) {
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    const int left = o.x - wr.left, top = o.y - wr.top;
    return RECT{left, top - win32::menu_bar_height(), left + cr.right, top};
}

HWND mdi_client_of(HWND frame) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32]{};
        GetClassNameA(c, cls, sizeof cls);
        if (strcasecmp(cls, WC_MDICLIENT) == 0)
            return c;
    }
    return nullptr;
}

MdiBarParts parts_in(HWND frame, const RECT& bar) {
    MdiBarParts p;
    HWND client = mdi_client_of(frame);
    if (!client || GetPropA(frame, win32::mdi_bar_child_buttons_off) != nullptr)
        return p;
    BOOL maximized = FALSE;
    HWND child = reinterpret_cast<HWND>(
        SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    // A minimised child is not shown maximised, whatever the client still records.
    if (!child || !maximized || !IsWindow(child) || IsIconic(child))
        return p;
    p.child = child;
    const int h = bar.bottom - bar.top;
    p.icon = RECT{bar.left, bar.top, bar.left + GetSystemMetrics(SM_CXSMICON) + 6, bar.bottom};
    const int bh = std::max(h - 4, 0), bw = bh + 2;
    int right = static_cast<int>(bar.right) - 2;
    for (int i = 2; i >= 0; --i) {
        p.buttons[i] = RECT{right - bw, bar.top + 2, right, bar.top + 2 + bh};
        right -= bw + (i == 2 ? 2 : 0);
    }
    return p;
}

HICON mdi_child_icon(HWND child) {
    auto icon = reinterpret_cast<HICON>(SendMessageA(child, WM_GETICON, ICON_SMALL2, 0));
    return icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

} // namespace

LRESULT CALLBACK popup_menu_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = control_state<PopupState>(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        attach_state<PopupState>(hwnd);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
        detach_state<PopupState>(hwnd);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (s)
            paint_popup(hwnd, *s);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

MdiBarParts mdi_bar_parts(HWND frame) {
    if (!GetMenu(frame))
        return {};
    return parts_in(frame, bar_rect_of(frame));
}

std::vector<RECT> menu_bar_items(HWND hwnd, HMENU menu, RECT* bar_rect) {
    std::vector<RECT> out;
    const RECT bar = bar_rect_of(hwnd);
    if (bar_rect)
        *bar_rect = bar;
    MenuData data;
    if (!menu_snapshot(menu, data))
        return out;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, default_font());
    // A maximised MDI child's icon comes first.
    const MdiBarParts mdi = parts_in(hwnd, bar);
    int x = mdi.child ? mdi.icon.right : bar.left;
    for (const MenuItem& it : data.items) {
        const int w = (it.flags & MF_SEPARATOR) ? 8 : text_width(dc, label_part(it.text)) + 16;
        out.push_back(RECT{x, bar.top, x + w, bar.bottom});
        x += w;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

void draw_menu_bar(HWND hwnd, int hot, bool open) {
    HMENU menu = GetMenu(hwnd);
    if (!menu)
        return;
    RECT bar;
    auto rects = menu_bar_items(hwnd, menu, &bar);
    const MdiBarParts mdi = parts_in(hwnd, bar);
    int pressed;
    {
        std::lock_guard<std::mutex> lk(g_bar_m);
        BarLook& look = g_bar_look[hwnd];
        look.hot = hot;
        look.open = open;
        look.mdi_child = mdi.child;
        if (!mdi.child)
            look.pressed = -1;
        pressed = look.pressed;
    }
    MenuData data;
    menu_snapshot(menu, data);
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(dc, default_font());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < rects.size() && i < data.items.size(); ++i) {
        const MenuItem& it = data.items[i];
        if (it.flags & MF_SEPARATOR)
            continue;
        RECT r = rects[i];
        if (static_cast<int>(i) == hot) {
            if (open)
                DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
            else
                DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        }
        SetTextColor(dc, GetSysColor(enabled(it) ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
        RECT tr = static_cast<int>(i) == hot && open ? rect_offset_by(r, 1, 1) : r;
        const std::string lab = label_part(it.text);
        DrawText(dc, lab.c_str(), static_cast<int>(lab.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (mdi.child) {
        const int size = GetSystemMetrics(SM_CXSMICON);
        DrawIconEx(dc, mdi.icon.left + (mdi.icon.right - mdi.icon.left - size) / 2,
                   mdi.icon.top + (mdi.icon.bottom - mdi.icon.top - size) / 2, mdi_child_icon(mdi.child),
                   size, size, 0, nullptr, DI_NORMAL);
        for (int i = 0; i < 3; ++i) {
            RECT r = mdi.buttons[i];
            DrawFrameControl(dc, &r, DFC_CAPTION, mdi_glyphs[i] | (i == pressed ? DFCS_PUSHED : 0u));
        }
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

void refresh_mdi_bar(HWND mdi_child, bool icon_changed) {
    HWND client = GetParent(mdi_child);
    HWND frame = client ? GetParent(client) : nullptr;
    if (!frame || !GetMenu(frame))
        return;
    BarLook look;
    {
        std::lock_guard<std::mutex> lk(g_bar_m);
        if (!g_bar_procs.count(frame))
            return;
        look = g_bar_look[frame];
    }
    const HWND shown = mdi_bar_parts(frame).child;
    if (shown != look.mdi_child || (icon_changed && shown == mdi_child))
        draw_menu_bar(frame, look.hot, look.open);
}

namespace {

WNDPROC original_proc(HWND hwnd) {
    std::lock_guard<std::mutex> lk(g_bar_m);
    auto it = g_bar_procs.find(hwnd);
    return it == g_bar_procs.end() ? nullptr : it->second;
}

int bar_item_at(HWND hwnd, POINT screen) {
    HMENU menu = GetMenu(hwnd);
    if (!menu)
        return -1;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    POINT p{screen.x - wr.left, screen.y - wr.top};
    auto rects = menu_bar_items(hwnd, menu, nullptr);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (point_in(rects[i], p))
            return static_cast<int>(i);
    return -1;
}

void set_pressed(HWND hwnd, int pressed) {
    BarLook look;
    {
        std::lock_guard<std::mutex> lk(g_bar_m);
        BarLook& l = g_bar_look[hwnd];
        if (l.pressed == pressed)
            return;
        l.pressed = pressed;
        look = l;
    }
    draw_menu_bar(hwnd, look.hot, look.open);
}

// Holds an MDI child button down while the mouse button is: the command goes to the child only when
// the mouse is released over the button, as with the caption's own buttons.
void press_mdi_button(HWND frame, HWND child, int which, const RECT& button) {
    RECT wr;
    GetWindowRect(frame, &wr);
    set_pressed(frame, which);
    bool inside = true;
    const bool released = win32::detail::capture_mouse_until(frame, [&](const MSG& m, POINT s) {
        inside = point_in(button, POINT{s.x - wr.left, s.y - wr.top});
        set_pressed(frame, inside ? which : -1);
        return m.message != WM_LBUTTONUP;
    });
    if (IsWindow(frame))
        set_pressed(frame, -1);
    // Lost capture or a quit cancels the press.
    if (released && inside && IsWindow(child))
        SendMessageA(child, WM_SYSCOMMAND, mdi_commands[which], 0);
}

// A press on the bar's MDI child parts; false when the point is on none of them.
bool mdi_parts_click(HWND frame, POINT screen) {
    const MdiBarParts mdi = mdi_bar_parts(frame);
    if (!mdi.child)
        return false;
    RECT wr;
    GetWindowRect(frame, &wr);
    const POINT p{screen.x - wr.left, screen.y - wr.top};
    if (point_in(mdi.icon, p)) {
        HWND child = mdi.child;
        const TrackResult r = track_menu(child, nullptr, 0, false, GetSystemMenu(child, FALSE),
                                         POINT{wr.left + mdi.icon.left, wr.top + mdi.icon.bottom}, 0);
        if (r.id && IsWindow(child))
            PostMessageA(child, WM_SYSCOMMAND, r.id, 0);
        return true;
    }
    for (int i = 0; i < 3; ++i)
        if (point_in(mdi.buttons[i], p)) {
            press_mdi_button(frame, mdi.child, i, mdi.buttons[i]);
            return true;
        }
    return false;
}

void run_bar(HWND hwnd, int start, bool keyboard) {
    HMENU menu = GetMenu(hwnd);
    if (!menu)
        return;
    const TrackResult r = track_menu(hwnd, menu, start, keyboard, nullptr, POINT{}, 0);
    if (r.id)
        PostMessageA(hwnd, r.system ? WM_SYSCOMMAND : WM_COMMAND, r.id, 0);
}

LRESULT CALLBACK bar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC orig = original_proc(hwnd);
    if (!orig)
        return DefWindowProcA(hwnd, msg, wp, lp);
    const bool has_menu = GetMenu(hwnd) != nullptr;
    switch (msg) {
    case WM_NCCALCSIZE: {
        LRESULT r = CallWindowProcA(orig, hwnd, msg, wp, lp);
        if (has_menu) {
            RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
            rc->top = std::min(rc->bottom, rc->top + win32::menu_bar_height());
        }
        return r;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
        LRESULT r = CallWindowProcA(orig, hwnd, msg, wp, lp);
        if (has_menu) {
            BarLook look;
            {
                std::lock_guard<std::mutex> lk(g_bar_m);
                look = g_bar_look[hwnd];
            }
            draw_menu_bar(hwnd, look.hot, look.open);
        }
        return r;
    }
    case WM_NCHITTEST: {
        LRESULT r = CallWindowProcA(orig, hwnd, msg, wp, lp);
        if (has_menu && bar_item_at(hwnd, lparam_point(lp)) >= -1) {
            RECT bar, wr;
            menu_bar_items(hwnd, GetMenu(hwnd), &bar);
            GetWindowRect(hwnd, &wr);
            POINT p{GET_X_LPARAM(lp) - wr.left, GET_Y_LPARAM(lp) - wr.top};
            if (point_in(bar, p))
                return HTMENU;
        }
        return r;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (has_menu && wp == HTMENU) {
            if (mdi_parts_click(hwnd, lparam_point(lp)))
                return 0;
            const int i = bar_item_at(hwnd, lparam_point(lp));
            if (i >= 0)
                run_bar(hwnd, i, false);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_KEYMENU && has_menu) {
            forget_menu_key();
            if (lp == ' ') {
                if (window_style(hwnd) & WS_SYSMENU) {
                    // Alt+Space: the system menu under the caption's left end.
                    RECT wr;
                    GetWindowRect(hwnd, &wr);
                    const TrackResult r =
                        track_menu(hwnd, nullptr, 0, true, GetSystemMenu(hwnd, FALSE),
                                   POINT{wr.left, wr.top + GetSystemMetrics(SM_CYCAPTION)}, 0);
                    if (r.id)
                        PostMessageA(hwnd, WM_SYSCOMMAND, r.id, 0);
                }
                return 0;
            }
            if (lp == 0) {
                run_bar(hwnd, -1 - 1000, true); // keyboard, first item selected, nothing open
                return 0;
            }
            // Alt+letter: the bar item with that mnemonic, else whatever the window answers.
            MenuData data;
            menu_snapshot(GetMenu(hwnd), data);
            int start = -1;
            char c = static_cast<char>(lp);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            for (std::size_t i = 0; i < data.items.size() && start < 0; ++i)
                if (selectable(data.items[i]) && mnemonic_of(data.items[i].text) == c)
                    start = static_cast<int>(i);
            if (start < 0) {
                const LRESULT r = SendMessageA(hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(lp), 0),
                                               reinterpret_cast<LPARAM>(GetMenu(hwnd)));
                if ((HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT) && LOWORD(r) < data.items.size())
                    start = LOWORD(r);
            }
            if (start >= 0)
                run_bar(hwnd, start, true);
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        // A window's menu bar goes with the window, as callers that never free it expect.
        HMENU menu = GetMenu(hwnd);
        LRESULT r = CallWindowProcA(orig, hwnd, msg, wp, lp);
        if (menu)
            DestroyMenu(menu);
        std::lock_guard<std::mutex> lk(g_bar_m);
        g_bar_procs.erase(hwnd);
        g_bar_look.erase(hwnd);
        return r;
    }
    default:
        break;
    }
    return CallWindowProcA(orig, hwnd, msg, wp, lp);
}

} // namespace

void install_menu_bar(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lk(g_bar_m);
        if (g_bar_procs.count(hwnd))
            return;
    }
    auto orig = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    if (!orig)
        return;
    {
        std::lock_guard<std::mutex> lk(g_bar_m);
        g_bar_procs[hwnd] = orig;
    }
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&bar_proc));
}

// ---- The menu loop ---------------------------------------------------------------------------------------

namespace {

struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    MenuData data;
};

class Tracker {
public:
    Tracker(HWND owner, HMENU bar, UINT flags) : owner_(owner), bar_(bar), flags_(flags) {}
    ~Tracker() {
        while (!levels_.empty())
            close_level();
        if (bar_)
            draw_menu_bar(owner_, -1, false);
    }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    void cancel() { done_ = true; }

    TrackResult run(int start, bool keyboard, HMENU popup, POINT at) {
        SendMessageA(owner_, WM_ENTERMENULOOP, bar_ ? FALSE : TRUE, 0);
        SendMessageA(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(bar_ ? bar_ : popup), 0);
        if (bar_) {
            menu_snapshot(bar_, bar_data_);
            if (start <= -1000) {
                bar_sel_ = first_selectable(bar_data_, 0, 1);
                select_bar(bar_sel_, false);
            } else {
                select_bar(start, true);
                // Opened from the keyboard, the popup starts on its first item.
                if (keyboard && !levels_.empty())
                    move_in(levels_.back(), 1);
            }
        } else {
            open_popup(popup, at, nullptr);
            // Without its window nothing could ever end the loop.
            if (levels_.empty())
                done_ = true;
            else if (keyboard)
                move_in(levels_.back(), 1);
        }
        note_opening_press();
        MSG m{};
        while (!done_) {
            if (!GetMessageA(&m, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            if (!handle(m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            if (!IsWindow(owner_))
                break;
        }
        while (!levels_.empty())
            close_level();
        // Alt or F10 that closed the menu opens nothing when it is released.
        forget_menu_key();
        if (IsWindow(owner_)) {
            SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessageA(owner_, WM_EXITMENULOOP, bar_ ? FALSE : TRUE, 0);
        }
        if (pass_on_ && passed_.hwnd && IsWindow(passed_.hwnd)) {
            if (bar_ && IsWindow(owner_)) {
                draw_menu_bar(owner_, -1, false);
                bar_ = nullptr; // drawn already; nothing left for the destructor
            }
            DispatchMessageA(&passed_);
        }
        return result_;
    }

private:
    static int first_selectable(const MenuData& d, int from, int dir) {
        const int n = static_cast<int>(d.items.size());
        for (int k = 0; k < n; ++k) {
            const int i = ((from + dir * k) % n + n) % n;
            if (selectable(d.items[static_cast<std::size_t>(i)]))
                return i;
        }
        return -1;
    }

    PopupState* state(const Level& l) { return control_state<PopupState>(l.window); }

    static UINT button_bit(UINT msg) {
        return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON;
    }

    // A menu opened while a mouse button is held must not take that button's release as a choice
    // when the pointer never left the place it was at: press and release in place keep the menu open,
    // press, drag onto an item and release picks it.
    void note_opening_press() {
        if (GetKeyState(VK_LBUTTON) < 0)
            held_ |= MK_LBUTTON;
        if (GetKeyState(VK_RBUTTON) < 0)
            held_ |= MK_RBUTTON;
        if (!held_)
            return;
        // Where the pointer was when the press was read, not where it has gone since.
        const DWORD pos = GetMessagePos();
        opening_hit_ = hit(POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)});
    }

    void notify_select(HMENU menu, const MenuItem& it, int index) {
        UINT fl = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR);
        fl |= MF_HILITE;
        const WORD item = it.sub ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
        SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(item, static_cast<WORD>(fl)),
                     reinterpret_cast<LPARAM>(menu));
    }

    void open_popup(HMENU menu, POINT at, const RECT* beside) {
        const int index = levels_.empty() ? (bar_ ? bar_sel_ : 0) : state(levels_.back())->sel;
        if (!(flags_ & TPM_NONOTIFY) || bar_)
            SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                         MAKELPARAM(static_cast<WORD>(std::max(index, 0)), 0));
        Level l;
        l.menu = menu;
        menu_snapshot(menu, l.data);
        std::vector<RECT> rects;
        const SIZE sz = measure_popup(owner_, menu, rects);
        int x = at.x, y = at.y;
        if (beside) {
            x = beside->right - 2;
            y = beside->top - 2;
        } else if (levels_.empty() && !bar_) {
            if (flags_ & TPM_RIGHTALIGN)
                x -= sz.cx;
            else if (flags_ & TPM_CENTERALIGN)
                x -= sz.cx / 2;
            if (flags_ & TPM_BOTTOMALIGN)
                y -= sz.cy;
            else if (flags_ & TPM_VCENTERALIGN)
                y -= sz.cy / 2;
        }
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        if (x + sz.cx > sw)
            x = std::max(0, beside ? static_cast<int>(beside->left) - sz.cx + 2 : sw - sz.cx);
        if (y + sz.cy > sh)
            y = std::max(0, sh - sz.cy);
        l.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, popup_menu_class, "",
                                   WS_POPUP, x, y, sz.cx, sz.cy, owner_, nullptr, nullptr, nullptr);
        if (!l.window)
            return;
        if (auto* ps = state(l)) {
            ps->menu = menu;
            ps->owner = owner_;
            ps->rects = rects;
        }
        ShowWindow(l.window, SW_SHOWNOACTIVATE);
        levels_.push_back(std::move(l));
    }

    void close_level() {
        Level l = std::move(levels_.back());
        levels_.pop_back();
        if (IsWindow(l.window))
            DestroyWindow(l.window);
    }

    void set_sel(Level& l, int i) {
        PopupState* ps = state(l);
        if (!ps || ps->sel == i)
            return;
        ps->sel = i;
        InvalidateRect(l.window, nullptr, TRUE);
        if (i >= 0)
            notify_select(l.menu, l.data.items[static_cast<std::size_t>(i)], i);
    }

    void move_in(Level& l, int dir) {
        PopupState* ps = state(l);
        if (!ps || l.data.items.empty())
            return;
        const int from =
            ps->sel < 0 ? (dir > 0 ? 0 : static_cast<int>(l.data.items.size()) - 1) : ps->sel + dir;
        set_sel(l, first_selectable(l.data, from, dir));
    }

    void select_bar(int i, bool open) {
        while (!levels_.empty())
            close_level();
        bar_sel_ = i;
        draw_menu_bar(owner_, i, open);
        if (i < 0 || i >= static_cast<int>(bar_data_.items.size()))
            return;
        const MenuItem& it = bar_data_.items[static_cast<std::size_t>(i)];
        notify_select(bar_, it, i);
        if (open && it.sub && enabled(it)) {
            auto rects = menu_bar_items(owner_, bar_, nullptr);
            RECT wr;
            GetWindowRect(owner_, &wr);
            const RECT r = rects[static_cast<std::size_t>(i)];
            open_popup(it.sub, POINT{wr.left + r.left, wr.top + r.bottom}, nullptr);
        }
        bar_open_ = open;
    }

    void choose(const MenuItem& it, HMENU from) {
        if (!enabled(it) || (it.flags & MF_SEPARATOR))
            return;
        result_.id = it.id;
        // Items of a system menu carry SC_* commands, which go out as WM_SYSCOMMAND; an application's
        // own command in that number range stays a WM_COMMAND.
        result_.system = it.id >= SC_SIZE && it.id <= 0xFFFF && is_system_menu(from);
        done_ = true;
    }

    // Enter on an item of the deepest level: open it or choose it.
    void activate(std::size_t level, int i) {
        Level& l = levels_[level];
        const MenuItem& it = l.data.items[static_cast<std::size_t>(i)];
        if (it.sub) {
            if (!enabled(it))
                return;
            while (levels_.size() > level + 1)
                close_level();
            RECT r = state(levels_[level])->rects[static_cast<std::size_t>(i)];
            MapWindowPoints(levels_[level].window, nullptr, reinterpret_cast<POINT*>(&r), 2);
            open_popup(it.sub, POINT{}, &r);
            return;
        }
        choose(it, l.menu);
    }

    // Which level and item lies under a screen point; level -1 for the bar, -2 for nothing.
    std::pair<int, int> hit(POINT screen) {
        for (int k = static_cast<int>(levels_.size()) - 1; k >= 0; --k) {
            Level& l = levels_[static_cast<std::size_t>(k)];
            RECT wr;
            GetWindowRect(l.window, &wr);
            if (!point_in(wr, screen))
                continue;
            POINT c = screen;
            ScreenToClient(l.window, &c);
            PopupState* ps = state(l);
            for (std::size_t i = 0; ps && i < ps->rects.size(); ++i)
                if (point_in(ps->rects[i], c))
                    return {k, static_cast<int>(i)};
            return {k, -1};
        }
        if (bar_) {
            const int i = bar_item_at(owner_, screen);
            if (i >= 0)
                return {-1, i};
        }
        return {-2, -1};
    }

    bool handle(const MSG& m) {
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            POINT p = lparam_point(m.lParam);
            ClientToScreen(m.hwnd, &p);
            const bool r = mouse(m.message, p);
            if (pass_on_)
                passed_ = m;
            return r;
        }
        if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) {
            const bool r = mouse(m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE, lparam_point(m.lParam));
            if (pass_on_)
                passed_ = m;
            return r;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            TranslateMessage(&m); // letters come back as WM_CHAR for the mnemonics
            key(static_cast<UINT>(m.wParam));
            return true;
        }
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            chr(static_cast<char32_t>(m.wParam));
            return true;
        }
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
            return true;
        return false;
    }

    bool mouse(UINT msg, POINT p) {
        const auto [level, item] = hit(p);
        if (held_ && std::pair{level, item} != opening_hit_)
            left_opening_place_ = true;
        switch (msg) {
        case WM_MOUSEMOVE:
            if (level >= 0 && item >= 0) {
                Level& l = levels_[static_cast<std::size_t>(level)];
                while (static_cast<int>(levels_.size()) > level + 1 &&
                       state(levels_[static_cast<std::size_t>(level)])->sel != item)
                    close_level();
                set_sel(l, selectable(l.data.items[static_cast<std::size_t>(item)]) ? item : -1);
                const MenuItem& it = l.data.items[static_cast<std::size_t>(item)];
                if (it.sub && enabled(it) && static_cast<int>(levels_.size()) == level + 1)
                    activate(static_cast<std::size_t>(level), item);
            } else if (level == -1 && bar_open_ && item != bar_sel_) {
                select_bar(item, true);
            }
            return true;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            held_ &= ~button_bit(msg); // a new press: the one that opened the menu is over
            if (level == -2) {
                done_ = true; // a click elsewhere closes the menu
                // With only the bar selected (a popup closed by Esc) the click also does its own work,
                // such as pressing a caption button, once the menu is gone.
                pass_on_ = levels_.empty();
                return true;
            }
            if (level == -1) {
                if (item == bar_sel_ && bar_open_)
                    done_ = true;
                else
                    select_bar(item, true);
            }
            return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (held_ & button_bit(msg)) {
                held_ &= ~button_bit(msg);
                if (!left_opening_place_)
                    return true;
            }
            if (msg == WM_RBUTTONUP && !(flags_ & TPM_RIGHTBUTTON) && !bar_)
                return true;
            if (level >= 0 && item >= 0) {
                Level& l = levels_[static_cast<std::size_t>(level)];
                const MenuItem& it = l.data.items[static_cast<std::size_t>(item)];
                if (!it.sub)
                    choose(it, l.menu);
            }
            return true;
        default:
            return true;
        }
    }

    void key(UINT vk) {
        // Alt and F10 end the tracking from the bar and from any popup alike.
        if (vk == VK_MENU || vk == VK_F10) {
            done_ = true;
            return;
        }
        if (levels_.empty()) {
            // Only the bar is selected.
            switch (vk) {
            case VK_LEFT:
                select_bar(first_selectable(bar_data_, bar_sel_ - 1, -1), false);
                break;
            case VK_RIGHT:
                select_bar(first_selectable(bar_data_, bar_sel_ + 1, 1), false);
                break;
            case VK_DOWN:
            case VK_RETURN:
            case VK_UP:
                if (bar_sel_ >= 0) {
                    const MenuItem& it = bar_data_.items[static_cast<std::size_t>(bar_sel_)];
                    if (it.sub) {
                        select_bar(bar_sel_, true);
                        if (!levels_.empty())
                            move_in(levels_.back(), 1);
                    } else if (vk == VK_RETURN)
                        choose(it, bar_);
                }
                break;
            case VK_ESCAPE:
                done_ = true;
                break;
            default:
                break;
            }
            return;
        }
        Level& l = levels_.back();
        PopupState* ps = state(l);
        switch (vk) {
        case VK_UP:
            move_in(l, -1);
            break;
        case VK_DOWN:
            move_in(l, 1);
            break;
        case VK_HOME:
            set_sel(l, first_selectable(l.data, 0, 1));
            break;
        case VK_END:
            set_sel(l, first_selectable(l.data, static_cast<int>(l.data.items.size()) - 1, -1));
            break;
        case VK_RIGHT:
            if (ps && ps->sel >= 0 && l.data.items[static_cast<std::size_t>(ps->sel)].sub) {
                activate(levels_.size() - 1, ps->sel);
                if (levels_.size() > 1)
                    move_in(levels_.back(), 1);
            } else if (bar_) {
                select_bar(first_selectable(bar_data_, bar_sel_ + 1, 1), true);
                if (!levels_.empty())
                    move_in(levels_.back(), 1);
            }
            break;
        case VK_LEFT:
            if (levels_.size() > 1)
                close_level();
            else if (bar_) {
                select_bar(first_selectable(bar_data_, bar_sel_ - 1, -1), true);
                if (!levels_.empty())
                    move_in(levels_.back(), 1);
            }
            break;
        case VK_RETURN:
            if (ps && ps->sel >= 0) {
                activate(levels_.size() - 1, ps->sel);
                if (!done_ && levels_.size() > 1 && state(levels_.back())->sel < 0)
                    move_in(levels_.back(), 1);
            }
            break;
        case VK_ESCAPE:
            if (levels_.size() > 1)
                close_level();
            else if (bar_) {
                close_level();
                select_bar(bar_sel_, false);
            } else
                done_ = true;
            break;
        default:
            break;
        }
    }

    void chr(char32_t ch) {
        if (ch >= 0x80 || ch < 0x20)
            return;
        char c = static_cast<char>(ch);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        const MenuData& d = levels_.empty() ? bar_data_ : levels_.back().data;
        HMENU menu = levels_.empty() ? bar_ : levels_.back().menu;
        // A letter shared by several items only walks the highlight through them, from the one
        // after the current; only a letter that names one item runs it.
        const int cur =
            levels_.empty() ? bar_sel_ : (state(levels_.back()) ? state(levels_.back())->sel : -1);
        const int n = static_cast<int>(d.items.size());
        int found = -1, matches = 0;
        for (int k = 1; k <= n; ++k) {
            const int i = ((cur < 0 ? -1 : cur) + k + n) % n;
            if (selectable(d.items[static_cast<std::size_t>(i)]) &&
                mnemonic_of(d.items[static_cast<std::size_t>(i)].text) == c) {
                if (found < 0)
                    found = i;
                ++matches;
            }
        }
        if (matches > 1) {
            if (levels_.empty())
                select_bar(found, false);
            else
                set_sel(levels_.back(), found);
            return;
        }
        if (found < 0) {
            const LRESULT r =
                SendMessageA(owner_, WM_MENUCHAR,
                             MAKEWPARAM(static_cast<WORD>(ch), bar_ && levels_.empty() ? 0 : MF_POPUP),
                             reinterpret_cast<LPARAM>(menu));
            const int action = HIWORD(r);
            if (action == MNC_CLOSE)
                done_ = true;
            else if (action == MNC_EXECUTE || action == MNC_SELECT)
                found = LOWORD(r);
            if (found < 0 || found >= static_cast<int>(d.items.size()))
                return;
            if (action == MNC_SELECT) {
                if (levels_.empty())
                    select_bar(found, false);
                else
                    set_sel(levels_.back(), found);
                return;
            }
        }
        if (levels_.empty()) {
            select_bar(found, true);
            if (!levels_.empty())
                move_in(levels_.back(), 1);
            if (!d.items[static_cast<std::size_t>(found)].sub)
                choose(d.items[static_cast<std::size_t>(found)], bar_);
            return;
        }
        set_sel(levels_.back(), found);
        activate(levels_.size() - 1, found);
        if (!done_ && levels_.size() > 1 && state(levels_.back())->sel < 0)
            move_in(levels_.back(), 1);
    }

    HWND owner_;
    HMENU bar_;
    UINT flags_;
    MenuData bar_data_;
    int bar_sel_ = -1;
    bool bar_open_ = false;
    std::vector<Level> levels_;
    bool done_ = false;
    bool pass_on_ = false;
    UINT held_ = 0;                           // MK_ buttons down when the menu opened, until released
    std::pair<int, int> opening_hit_{-2, -1}; // what lay under the pointer then
    bool left_opening_place_ = false;
    MSG passed_{};
    TrackResult result_;
};

thread_local Tracker* g_active = nullptr;

} // namespace

bool cancel_menu() {
    if (!g_active)
        return false;
    g_active->cancel();
    return true;
}

namespace {
thread_local WPARAM g_menu_key = 0; // VK_MENU or VK_F10 while pressed alone

WPARAM generic_key(WPARAM vk) {
    return vk == VK_LMENU || vk == VK_RMENU ? static_cast<WPARAM>(VK_MENU) : vk;
}
} // namespace

void note_input_message(const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const WPARAM vk = generic_key(m.wParam);
        const bool repeat = (m.lParam & (1 << 30)) != 0;
        if (repeat && vk == g_menu_key)
            break;
        // Shift+F10 and Ctrl+F10 are keys of their own, as is Alt with Ctrl (AltGr).
        const bool plain = GetKeyState(VK_CONTROL) >= 0 && (vk == VK_MENU || GetKeyState(VK_SHIFT) >= 0);
        g_menu_key = (vk == VK_MENU || vk == VK_F10) && plain && !repeat ? vk : 0;
        break;
    }
    default:
        if (win32::is_button_press(m.message) || m.message == WM_MOUSEWHEEL)
            g_menu_key = 0;
        break;
    }
}

bool menu_key_released(WPARAM vk) {
    const bool alone = g_menu_key != 0 && generic_key(vk) == g_menu_key;
    if (alone)
        g_menu_key = 0;
    return alone;
}

void forget_menu_key() {
    g_menu_key = 0;
}

TrackResult track_menu(HWND owner, HMENU bar, int start, bool keyboard, HMENU popup, POINT at, UINT flags) {
    win32::register_standard_classes();
    if (g_active)
        return {}; // one menu loop per thread
    Tracker t(owner, bar, flags);
    g_active = &t;
    const TrackResult r = t.run(start, keyboard, popup, at);
    g_active = nullptr;
    return r;
}

} // namespace win32::detail

BOOL EndMenu() {
    return win32::detail::cancel_menu() ? TRUE : FALSE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
    if (!rect || !IsWindow(hwnd) || GetMenu(hwnd) != menu)
        return FALSE;
    auto rects = win32::detail::menu_bar_items(hwnd, menu, nullptr);
    if (item >= rects.size())
        return FALSE;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    *rect = win32::detail::rect_offset_by(rects[item], wr.left, wr.top);
    return TRUE;
}
