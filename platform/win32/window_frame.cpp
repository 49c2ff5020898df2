#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <vector>

namespace win32::detail {
namespace {

constexpr int bar_size = 17;

struct Geometry {
    RECT window{}; // window coordinates (0,0 at the window's top-left)
    RECT client{}; // window coordinates
    RECT vbar{};   // empty when absent
    RECT hbar{};
    DWORD style = 0;
    DWORD ex_style = 0;
    bool active = false;
    std::string text;
    ScrollBar v, h;
    HICON icon = nullptr; // the caption's, when it shows one
};

HICON icon_of_locked(const Window& w) {
    if (w.icon_small)
        return w.icon_small;
    if (w.icon_big)
        return w.icon_big;
    if (!w.cls)
        return nullptr;
    return w.cls->icon_small ? w.cls->icon_small : w.cls->icon;
}

// Captions with a system menu show the window's icon; tool windows and modal dialog frames do not.
bool shows_caption_icon(DWORD style, DWORD ex_style) {
    return (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) &&
           !(ex_style & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME));
}

Geometry geometry(HWND hwnd) {
    Geometry g;
    auto w = find_window(hwnd);
    if (!w)
        return g;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    const LONG ox = w->window_rect.left, oy = w->window_rect.top;
    g.window = rect_offset(w->window_rect, -ox, -oy);
    g.client = rect_offset(w->client_rect, -ox, -oy);
    g.style = w->style;
    g.ex_style = w->ex_style;
    g.text = w->text;
    g.active = w->caption_active;
    g.v = w->vscroll;
    g.h = w->hscroll;
    if (shows_caption_icon(w->style, w->ex_style))
        g.icon = icon_of_locked(*w);
    if (w->style & WS_VSCROLL)
        g.vbar = RECT{g.client.right, g.client.top, g.client.right + bar_size, g.client.bottom};
    if (w->style & WS_HSCROLL)
        g.hbar = RECT{g.client.left, g.client.bottom, g.client.right, g.client.bottom + bar_size};
    return g;
}

// Arrow, track and thumb of one bar along its long side.
struct BarParts {
    int start = 0, end = 0;             // the bar's extent
    int thumb_start = 0, thumb_end = 0; // thumb position (empty when it cannot move)
};

BarParts bar_parts(const RECT& bar, bool vertical, const ScrollBar& s) {
    BarParts p;
    p.start = vertical ? bar.top : bar.left;
    p.end = vertical ? bar.bottom : bar.right;
    const int track0 = p.start + bar_size, track1 = p.end - bar_size;
    const int track = track1 - track0;
    const int range = s.max - s.min + 1;
    if (track <= 0 || range <= 0 || (s.page > 0 && static_cast<int>(s.page) >= range)) {
        p.thumb_start = p.thumb_end = track0;
        return p;
    }
    int thumb = s.page ? static_cast<int>(static_cast<long long>(track) * s.page / range) : bar_size;
    thumb = std::clamp(thumb, std::min(8, track), track);
    const int positions = range - std::max<int>(static_cast<int>(s.page), 1);
    const int pos = s.tracking ? s.track_pos : s.pos;
    const int offset =
        positions > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (pos - s.min) / positions)
                      : 0;
    p.thumb_start = track0 + std::clamp(offset, 0, track - thumb);
    p.thumb_end = p.thumb_start + thumb;
    return p;
}

void fill(HDC hdc, const RECT& r, int sys_color) {
    if (!rect_empty(r))
        FillRect(hdc, &r, GetSysColorBrush(sys_color));
}

// A raised button with a small triangle: 0 up, 1 down, 2 left, 3 right.
void draw_arrow(HDC hdc, RECT r, int dir, bool disabled) {
    fill(hdc, r, COLOR_BTNFACE);
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH ink = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    for (int i = 0; i < 4; ++i) {
        RECT line;
        switch (dir) {
        case 0:
            line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
            break;
        case 1:
            line = RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i};
            break;
        case 2:
            line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
            break;
        default:
            line = RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1};
            break;
        }
        FillRect(hdc, &line, ink);
    }
}

void draw_bar(HDC hdc, const RECT& bar, bool vertical, const ScrollBar& s) {
    if (rect_empty(bar))
        return;
    fill(hdc, bar, COLOR_SCROLLBAR);
    const BarParts p = bar_parts(bar, vertical, s);
    RECT a1 = vertical ? RECT{bar.left, p.start, bar.right, p.start + bar_size}
                       : RECT{p.start, bar.top, p.start + bar_size, bar.bottom};
    RECT a2 = vertical ? RECT{bar.left, p.end - bar_size, bar.right, p.end}
                       : RECT{p.end - bar_size, bar.top, p.end, bar.bottom};
    draw_arrow(hdc, a1, vertical ? 0 : 2, (s.disabled_arrows & 1) != 0);
    draw_arrow(hdc, a2, vertical ? 1 : 3, (s.disabled_arrows & 2) != 0);
    if (p.thumb_end > p.thumb_start) {
        RECT t = vertical ? RECT{bar.left, p.thumb_start, bar.right, p.thumb_end}
                          : RECT{p.thumb_start, bar.top, p.thumb_end, bar.bottom};
        fill(hdc, t, COLOR_BTNFACE);
        DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
    }
}

} // namespace

LRESULT default_nc_calc_size(HWND hwnd, BOOL calc_valid, LPARAM lp) {
    auto w = find_window(hwnd);
    if (!w || !lp)
        return 0;
    RECT* r = calc_valid ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
    DWORD style, ex;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        style = w->style;
        ex = w->ex_style;
    }
    const RECT in = frame_insets(style, ex, false);
    r->left += in.left;
    r->top += in.top;
    r->right -= in.right;
    r->bottom -= in.bottom;
    if (style & WS_VSCROLL)
        r->right -= bar_size;
    if (style & WS_HSCROLL)
        r->bottom -= bar_size;
    r->right = std::max(r->right, r->left);
    r->bottom = std::max(r->bottom, r->top);
    return 0;
}

namespace {

struct CaptionButton {
    RECT rect; // window coordinates
    int hit;   // HTCLOSE, HTMAXBUTTON or HTMINBUTTON
};

RECT caption_rect(const Geometry& g) {
    const RECT border = frame_insets(g.style & ~static_cast<DWORD>(WS_CAPTION), g.ex_style, false);
    const int height =
        (g.ex_style & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    return RECT{border.left, border.top, g.window.right - border.right, border.top + height};
}

// Close, then maximize and minimize leftwards, as the window's style asks for them.
std::vector<CaptionButton> caption_buttons(const Geometry& g) {
    std::vector<CaptionButton> out;
    if ((g.style & WS_CAPTION) != WS_CAPTION || !(g.style & WS_SYSMENU))
        return out;
    const RECT cap = caption_rect(g);
    const int h = std::max<int>(cap.bottom - cap.top - 4, 0);
    const int w = h + 2;
    int right = cap.right - 2;
    auto add = [&](int hit) {
        out.push_back(CaptionButton{RECT{right - w, cap.top + 2, right, cap.top + 2 + h}, hit});
        right -= w + (hit == HTCLOSE ? 2 : 0);
    };
    add(HTCLOSE);
    if (!(g.ex_style & WS_EX_TOOLWINDOW) && (g.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        add(HTMAXBUTTON);
        add(HTMINBUTTON);
    }
    return out;
}

RECT icon_rect(const Geometry& g) {
    if (!g.icon)
        return RECT{};
    const RECT cap = caption_rect(g);
    const int size = std::min<int>(GetSystemMetrics(SM_CXSMICON), std::max<int>(cap.bottom - cap.top - 2, 0));
    const int top = cap.top + (cap.bottom - cap.top - size) / 2;
    return RECT{cap.left + 2, top, cap.left + 2 + size, top + size};
}

} // namespace

RECT caption_icon_rect(HWND hwnd) {
    return icon_rect(geometry(hwnd));
}

LRESULT default_nc_hit_test(HWND hwnd, POINT screen) {
    auto w = find_window(hwnd);
    if (!w)
        return HTNOWHERE;
    RECT wr;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        wr = screen_window_rect(*w);
    }
    if (!rect_contains(wr, screen))
        return HTNOWHERE;
    const Geometry g = geometry(hwnd);
    const POINT p{screen.x - wr.left, screen.y - wr.top};
    if (rect_contains(g.client, p))
        return HTCLIENT;
    if (rect_contains(g.vbar, p))
        return HTVSCROLL;
    if (rect_contains(g.hbar, p))
        return HTHSCROLL;
    if (!rect_empty(g.vbar) && !rect_empty(g.hbar) &&
        rect_contains(RECT{g.vbar.left, g.hbar.top, g.vbar.right, g.hbar.bottom}, p))
        return (g.style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTNOWHERE;
    if (g.style & WS_THICKFRAME) {
        const int b = GetSystemMetrics(SM_CXFRAME);
        const bool left = p.x < b, right = p.x >= g.window.right - b;
        const bool top = p.y < b, bottom = p.y >= g.window.bottom - b;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if ((g.style & WS_CAPTION) == WS_CAPTION) {
        for (const CaptionButton& b : caption_buttons(g))
            if (rect_contains(b.rect, p))
                return b.hit;
        if (rect_contains(icon_rect(g), p))
            return HTSYSMENU;
        const RECT in = frame_insets(g.style & ~static_cast<DWORD>(WS_CAPTION), g.ex_style, false);
        if (p.y >= in.top && p.y < g.client.top)
            return HTCAPTION;
    }
    return HTBORDER;
}

LRESULT default_nc_paint(HWND hwnd) {
    const Geometry g = geometry(hwnd);
    const RECT in = frame_insets(g.style, g.ex_style, false);
    const bool has_frame = in.left || in.top || in.right || in.bottom;
    if (!has_frame && rect_empty(g.vbar) && rect_empty(g.hbar))
        return 0;
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc)
        return 0;
    const bool active = g.active || GetActiveWindow() == hwnd;
    if (has_frame) {
        // Frame: everything outside the client and scroll bars.
        RECT inner{g.window.left + in.left, g.window.top + in.top, g.window.right - in.right,
                   g.window.bottom - in.bottom};
        fill(hdc, RECT{g.window.left, g.window.top, g.window.right, inner.top}, COLOR_BTNFACE);
        fill(hdc, RECT{g.window.left, inner.bottom, g.window.right, g.window.bottom}, COLOR_BTNFACE);
        fill(hdc, RECT{g.window.left, inner.top, inner.left, inner.bottom}, COLOR_BTNFACE);
        fill(hdc, RECT{inner.right, inner.top, g.window.right, inner.bottom}, COLOR_BTNFACE);
        if (g.style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) {
            RECT outline = g.window;
            FrameRect(hdc, &outline, GetSysColorBrush(COLOR_WINDOWFRAME));
        }
        if (g.ex_style & WS_EX_CLIENTEDGE) {
            const int e = GetSystemMetrics(SM_CXEDGE);
            RECT edge{g.client.left - e, g.client.top - e, g.client.right + e, g.client.bottom + e};
            if (!rect_empty(g.vbar))
                edge.right += bar_size;
            if (!rect_empty(g.hbar))
                edge.bottom += bar_size;
            DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
        }
        if ((g.style & WS_CAPTION) == WS_CAPTION) {
            const RECT border = frame_insets(g.style & ~static_cast<DWORD>(WS_CAPTION), g.ex_style, false);
            const int height = (g.ex_style & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                               : GetSystemMetrics(SM_CYCAPTION);
            RECT cap{border.left, border.top, g.window.right - border.right, border.top + height};
            fill(hdc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            RECT text = cap;
            text.left += 4;
            text.right -= 4;
            if (const RECT ir = icon_rect(g); !rect_empty(ir)) {
                DrawIconEx(hdc, ir.left, ir.top, g.icon, ir.right - ir.left, ir.bottom - ir.top, 0, nullptr,
                           DI_NORMAL);
                text.left = ir.right + 4;
            }
            const auto buttons = caption_buttons(g);
            if (!buttons.empty())
                text.right = buttons.back().rect.left - 2;
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            DrawText(hdc, g.text.c_str(), -1, &text,
                     DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
            for (const CaptionButton& b : buttons) {
                RECT r = b.rect;
                const bool grey = (b.hit == HTMAXBUTTON && !(g.style & WS_MAXIMIZEBOX)) ||
                                  (b.hit == HTMINBUTTON && !(g.style & WS_MINIMIZEBOX));
                const UINT glyph = b.hit == HTCLOSE          ? DFCS_CAPTIONCLOSE
                                   : b.hit == HTMINBUTTON    ? DFCS_CAPTIONMIN
                                   : (g.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE
                                                             : DFCS_CAPTIONMAX;
                DrawFrameControl(hdc, &r, DFC_CAPTION, glyph | (grey ? DFCS_INACTIVE : 0u));
            }
        }
    }
    draw_scroll_bars(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
    return 0;
}

void draw_scroll_bars(HWND hwnd, HDC hdc) {
    const Geometry g = geometry(hwnd);
    draw_bar(hdc, g.vbar, true, g.v);
    draw_bar(hdc, g.hbar, false, g.h);
    if (!rect_empty(g.vbar) && !rect_empty(g.hbar))
        fill(hdc, RECT{g.vbar.left, g.hbar.top, g.vbar.right, g.hbar.bottom}, COLOR_BTNFACE);
}

// Runs the scroll bar's own mouse loop: the first notification at once, the thumb followed while the
// button stays down, SB_ENDSCROLL when it is released.
void track_scroll_bar(HWND hwnd, int hit, POINT screen) {
    const bool vertical = hit == HTVSCROLL;
    const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    const Geometry g = geometry(hwnd);
    const RECT bar = vertical ? g.vbar : g.hbar;
    if (rect_empty(bar))
        return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    auto along = [&](POINT s) { return vertical ? s.y - wr.top : s.x - wr.left; };
    const ScrollBar state = vertical ? g.v : g.h;
    const BarParts parts = bar_parts(bar, vertical, state);
    const int at = along(screen);
    int code;
    bool thumb = false;
    if (at < parts.start + bar_size)
        code = SB_LINEUP;
    else if (at >= parts.end - bar_size)
        code = SB_LINEDOWN;
    else if (at < parts.thumb_start)
        code = SB_PAGEUP;
    else if (at >= parts.thumb_end)
        code = SB_PAGEDOWN;
    else {
        code = SB_THUMBTRACK;
        thumb = true;
    }
    if (!thumb)
        send(hwnd, msg, MAKEWPARAM(static_cast<WORD>(code), 0), 0);
    const int grab = at - parts.thumb_start;
    auto pos_at = [&](int along_px) {
        const int track0 = parts.start + bar_size, track1 = parts.end - bar_size;
        const int thumb_len = parts.thumb_end - parts.thumb_start;
        const int span = track1 - track0 - thumb_len;
        const int positions = state.max - state.min + 1 - std::max<int>(static_cast<int>(state.page), 1);
        if (span <= 0 || positions <= 0)
            return state.min;
        const int offset = std::clamp(along_px - grab - track0, 0, span);
        return state.min + static_cast<int>((static_cast<long long>(offset) * positions + span / 2) / span);
    };
    int track = state.pos;
    capture_mouse_until(hwnd, [&](const MSG& m, POINT s) {
        if (m.message == WM_MOUSEMOVE && thumb) {
            track = pos_at(along(s));
            if (auto w = find_window(hwnd)) {
                std::lock_guard<std::recursive_mutex> lk(user_lock());
                ScrollBar& sb = vertical ? w->vscroll : w->hscroll;
                sb.tracking = true;
                sb.track_pos = track;
            }
            send(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(track)), 0);
        } else if (m.message == WM_LBUTTONUP) {
            if (thumb) {
                if (auto w = find_window(hwnd)) {
                    std::lock_guard<std::recursive_mutex> lk(user_lock());
                    (vertical ? w->vscroll : w->hscroll).tracking = false;
                }
                send(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(track)), 0);
            }
            return false;
        }
        return true;
    });
    if (IsWindow(hwnd))
        send(hwnd, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

bool capture_mouse_until(HWND hwnd, const std::function<bool(const MSG&, POINT)>& on_mouse) {
    SetCapture(hwnd);
    bool ended = false;
    MSG m;
    while (GetCapture() == hwnd && GetMessageA(&m, nullptr, 0, 0)) {
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.hwnd == hwnd) {
            POINT s{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(hwnd, &s);
            if (!on_mouse(m, s)) {
                ended = true;
                break;
            }
            continue;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return ended;
}

} // namespace win32::detail

using namespace win32::detail;

namespace {

ScrollBar* bar_of(Window& w, int bar) {
    if (bar == SB_VERT)
        return &w.vscroll;
    if (bar == SB_HORZ)
        return &w.hscroll;
    return nullptr;
}

void redraw_frame(HWND hwnd) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

// Shows or hides a window scroll bar by its style bit and lays the frame out again.
void set_bar_visible(HWND hwnd, int bar, bool show) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        const DWORD bits = bar == SB_VERT   ? WS_VSCROLL
                           : bar == SB_HORZ ? WS_HSCROLL
                                            : (WS_VSCROLL | WS_HSCROLL);
        const DWORD before = w->style;
        if (show)
            w->style |= bits;
        else
            w->style &= ~bits;
        changed = before != w->style;
    }
    if (changed)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // A scroll bar control keeps its own state.
    if (bar == SB_CTL)
        return info && IsWindow(hwnd) ? static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw,
                                                                      reinterpret_cast<LPARAM>(info)))
                                      : 0;
    auto w = get_window(hwnd);
    if (!w || !info ||
        (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int)))
        return 0;
    int pos;
    bool show;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        ScrollBar* s = bar_of(*w, bar);
        if (!s)
            return 0;
        if (info->fMask & SIF_RANGE) {
            s->min = info->nMin;
            s->max = std::max(info->nMax, info->nMin);
        }
        if (info->fMask & SIF_PAGE)
            s->page = std::min<UINT>(info->nPage, static_cast<UINT>(s->max - s->min + 1));
        if (info->fMask & SIF_POS)
            s->pos = info->nPos;
        const int top = s->max - std::max<int>(static_cast<int>(s->page) - 1, 0);
        s->pos = std::clamp(s->pos, s->min, std::max(s->min, top));
        pos = s->pos;
        const bool scrollable =
            s->max > s->min && (s->page == 0 || static_cast<int>(s->page) <= s->max - s->min);
        show = scrollable || (info->fMask & SIF_DISABLENOSCROLL);
        if (info->fMask & SIF_DISABLENOSCROLL)
            s->disabled_arrows = scrollable ? 0 : ESB_DISABLE_BOTH;
    }
    if (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL))
        set_bar_visible(hwnd, bar, show);
    if (redraw)
        redraw_frame(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (bar == SB_CTL)
        return info && IsWindow(hwnd) &&
               SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != FALSE;
    auto w = get_window(hwnd);
    if (!w || !info)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    ScrollBar* s = bar_of(*w, bar);
    if (!s)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s->page;
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s->tracking ? s->track_pos : s->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    if (!get_window(hwnd))
        return 0;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    if (!get_window(hwnd))
        return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!get_window(hwnd))
        return FALSE;
    if (bar == SB_BOTH) {
        set_bar_visible(hwnd, SB_BOTH, show != FALSE);
    } else {
        set_bar_visible(hwnd, bar, show != FALSE);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    auto w = get_window(hwnd);
    if (!w)
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        if (bar == SB_BOTH) {
            w->vscroll.disabled_arrows = w->hscroll.disabled_arrows = arrows;
        } else if (ScrollBar* s = bar_of(*w, static_cast<int>(bar))) {
            s->disabled_arrows = arrows;
        } else {
            return FALSE;
        }
    }
    redraw_frame(hwnd);
    return TRUE;
}
