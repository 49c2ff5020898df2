// Progress bar, status bar and scroll bar control.
#include "win32/ctl_common.h"
#include "win32/win32_menus.h"

#include <algorithm>
#include <vector>

namespace win32::detail {
namespace {

struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT;
};

void paint_progress(HWND hwnd, ProgressState& s) {
    Painter p(hwnd);
    RECT r = p.client;
    FillRect(p.hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(p.hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const int range = s.high - s.low;
    if (range <= 0)
        return;
    const bool vertical = (window_style(hwnd) & PBS_VERTICAL) != 0;
    HBRUSH fill = s.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s.bar);
    const int extent = vertical ? r.bottom - r.top : r.right - r.left;
    const int done = static_cast<int>(static_cast<long long>(extent) * (s.pos - s.low) / range);
    RECT f = vertical ? RECT{r.left, r.bottom - done, r.right, r.bottom}
                      : RECT{r.left, r.top, r.left + done, r.bottom};
    if (window_style(hwnd) & PBS_SMOOTH) {
        FillRect(p.hdc, &f, fill);
    } else {
        // Blocks with a gap, as the classic bar draws them.
        const int block =
            std::max(4, static_cast<int>((vertical ? r.right - r.left : r.bottom - r.top) * 2 / 3));
        for (int a = 0; a < done; a += block + 2) {
            const int b = std::min(done, a + block);
            RECT blk = vertical ? RECT{r.left, r.bottom - b, r.right, r.bottom - a}
                                : RECT{r.left + a, r.top, r.left + b, r.bottom};
            FillRect(p.hdc, &blk, fill);
        }
    }
    if (s.bar != CLR_DEFAULT)
        DeleteObject(fill);
}

struct StatusPart {
    int right = -1;
    std::string text;
    UINT type = 0;
};

struct StatusState {
    std::vector<StatusPart> parts{StatusPart{}};
    bool simple = false;
    std::string simple_text;
    HFONT font = nullptr;
    int min_height = 0;
};

// The size grip sizes the window the bar is in: only while that window can be sized (a thick frame,
// neither maximised nor minimised).
bool status_grip_active(HWND hwnd) {
    if (!(window_style(hwnd) & SBARS_SIZEGRIP))
        return false;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return root && root != hwnd && (window_style(root) & WS_THICKFRAME) && !IsZoomed(root) && !IsIconic(root);
}

// The grip's square in the bar's client corner, as high as the bar.
bool in_status_grip(HWND hwnd, LPARAM screen_point) {
    if (!status_grip_active(hwnd))
        return false;
    RECT c;
    GetClientRect(hwnd, &c);
    POINT p{GET_X_LPARAM(screen_point), GET_Y_LPARAM(screen_point)};
    ScreenToClient(hwnd, &p);
    const LONG side = c.bottom - c.top;
    return p.x >= c.right - side && p.x < c.right && p.y >= c.top && p.y < c.bottom;
}

std::vector<RECT> status_rects(HWND hwnd, const StatusState& s) {
    RECT c;
    GetClientRect(hwnd, &c);
    std::vector<RECT> out;
    int left = 0;
    for (const StatusPart& p : s.parts) {
        const int right = p.right < 0 ? c.right : std::min<int>(p.right, c.right);
        out.push_back(RECT{left, c.top + 2, std::max(left, right), c.bottom});
        left = right + 2;
    }
    return out;
}

void layout_bar(HWND hwnd, int height, bool top) {
    HWND parent = GetParent(hwnd);
    if (!parent || (window_style(hwnd) & CCS_NORESIZE))
        return;
    RECT pc;
    GetClientRect(parent, &pc);
    const bool noparentalign = (window_style(hwnd) & CCS_NOPARENTALIGN) != 0;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    POINT o{wr.left, wr.top};
    ScreenToClient(parent, &o);
    const int y = noparentalign ? o.y : (top ? 0 : pc.bottom - height);
    SetWindowPos(hwnd, nullptr, 0, y, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void paint_status(HWND hwnd, StatusState& s) {
    Painter p(hwnd);
    FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(p.hdc, control_font(s.font));
    SetBkMode(p.hdc, TRANSPARENT);
    SetTextColor(p.hdc, GetSysColor(COLOR_BTNTEXT));
    auto draw_part = [&](RECT r, const std::string& t, UINT type, int index) {
        if (!(type & SBT_NOBORDERS))
            DrawEdge(p.hdc, &r, (type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        if (type & SBT_OWNERDRAW) {
            DRAWITEMSTRUCT dis{0,
                               static_cast<UINT>(GetDlgCtrlID(hwnd)),
                               static_cast<UINT>(index),
                               ODA_DRAWENTIRE,
                               0,
                               hwnd,
                               p.hdc,
                               r,
                               0};
            SendMessageA(control_parent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        RECT tr{r.left + 3, r.top, r.right - 2, r.bottom};
        // Tabs split a pane into left, centred and right-aligned text.
        std::string parts[3];
        int k = 0;
        for (char c : t) {
            if (c == '\t' && k < 2)
                ++k;
            else
                parts[k] += c;
        }
        const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        DrawText(p.hdc, parts[0].c_str(), static_cast<int>(parts[0].size()), &tr, fmt);
        DrawText(p.hdc, parts[1].c_str(), static_cast<int>(parts[1].size()), &tr, fmt | DT_CENTER);
        DrawText(p.hdc, parts[2].c_str(), static_cast<int>(parts[2].size()), &tr, fmt | DT_RIGHT);
    };
    if (s.simple) {
        draw_part(RECT{0, 2, p.client.right, p.client.bottom}, s.simple_text, 0, 255);
    } else {
        auto rects = status_rects(hwnd, s);
        for (std::size_t i = 0; i < rects.size(); ++i)
            draw_part(rects[i], s.parts[i].text, s.parts[i].type, static_cast<int>(i));
    }
    if (status_grip_active(hwnd)) {
        // Three diagonal ridges in the corner.
        HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        const int x = p.client.right - 1, y = p.client.bottom - 1;
        for (int k = 3; k <= 12; k += 4) {
            HGDIOBJ o = SelectObject(p.hdc, dark);
            MoveToEx(p.hdc, x - k, y, nullptr);
            LineTo(p.hdc, x, y - k);
            MoveToEx(p.hdc, x - k - 1, y, nullptr);
            LineTo(p.hdc, x, y - k - 1);
            SelectObject(p.hdc, light);
            MoveToEx(p.hdc, x - k - 2, y, nullptr);
            LineTo(p.hdc, x, y - k - 2);
            SelectObject(p.hdc, o);
        }
        DeleteObject(light);
        DeleteObject(dark);
    }
    SelectObject(p.hdc, old);
}

int status_height(const StatusState& s) {
    return std::max(s.min_height, font_line_height(s.font) + 8);
}

struct ScrollState {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    int pressed = 0; // 1 first arrow, 2 second arrow, 3 thumb
    bool tracking = false;
    int grab = 0;
};

bool vertical_bar(HWND h) {
    return (window_style(h) & SBS_VERT) != 0;
}

void scroll_geometry(HWND hwnd, const ScrollState& s, RECT& a1, RECT& a2, RECT& thumb, int& track0,
                     int& track1) {
    RECT c;
    GetClientRect(hwnd, &c);
    const bool v = vertical_bar(hwnd);
    const int arrow = v ? std::min<int>(c.right, c.bottom / 2) : std::min<int>(c.bottom, c.right / 2);
    a1 = v ? RECT{0, 0, c.right, arrow} : RECT{0, 0, arrow, c.bottom};
    a2 = v ? RECT{0, c.bottom - arrow, c.right, c.bottom} : RECT{c.right - arrow, 0, c.right, c.bottom};
    track0 = arrow;
    track1 = (v ? c.bottom : c.right) - arrow;
    const int track = track1 - track0;
    const int range = s.info.nMax - s.info.nMin + 1;
    int size = s.info.nPage
                   ? static_cast<int>(static_cast<long long>(track) * s.info.nPage / std::max(range, 1))
                   : arrow;
    size = std::clamp(size, std::min(8, track), std::max(track, 0));
    const int positions = range - std::max<int>(static_cast<int>(s.info.nPage), 1);
    const int pos = s.tracking ? s.info.nTrackPos : s.info.nPos;
    const int off =
        positions > 0
            ? static_cast<int>(static_cast<long long>(track - size) * (pos - s.info.nMin) / positions)
            : 0;
    const int start = track0 + std::clamp(off, 0, std::max(0, track - size));
    thumb = v ? RECT{0, start, c.right, start + size} : RECT{start, 0, start + size, c.bottom};
    if (track <= 0 || range <= 0 || (s.info.nPage && static_cast<int>(s.info.nPage) >= range))
        thumb = RECT{0, 0, 0, 0};
}

int clamp_pos(const ScrollState& s, int pos) {
    const int maxPos = s.info.nMax - std::max<int>(static_cast<int>(s.info.nPage) - 1, 0);
    return std::clamp(pos, s.info.nMin, std::max(s.info.nMin, maxPos));
}

void scroll_notify(HWND hwnd, int code, int pos) {
    if (HWND p = control_parent(hwnd))
        SendMessageA(p, vertical_bar(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                     reinterpret_cast<LPARAM>(hwnd));
}

void paint_scroll(HWND hwnd, ScrollState& s) {
    Painter p(hwnd);
    RECT a1, a2, thumb;
    int t0, t1;
    scroll_geometry(hwnd, s, a1, a2, thumb, t0, t1);
    HBRUSH bg = control_colors(hwnd, p.hdc, WM_CTLCOLORSCROLLBAR);
    (void)bg;
    FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_SCROLLBAR));
    const bool v = vertical_bar(hwnd);
    const bool en = IsWindowEnabled(hwnd) != FALSE;
    draw_button_face(p.hdc, a1, s.pressed == 1, false);
    draw_arrow(p.hdc, a1, v ? 0 : 2, en);
    draw_button_face(p.hdc, a2, s.pressed == 2, false);
    draw_arrow(p.hdc, a2, v ? 1 : 3, en);
    if (thumb.right > thumb.left && en)
        draw_button_face(p.hdc, thumb, false, false);
}

} // namespace

static LRESULT progress_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ProgressState* s) {
    auto set_pos = [&](int pos) {
        const int old = s->pos;
        s->pos = std::clamp(pos, s->low, std::max(s->low, s->high));
        if (old != s->pos)
            InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    };
    switch (msg) {
    case WM_PAINT:
        paint_progress(hwnd, *s);
        return 0;
    case PBM_SETRANGE: {
        const LRESULT old = MAKELRESULT(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
        s->low = LOWORD(lp);
        s->high = HIWORD(lp);
        set_pos(s->pos);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELRESULT(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
        s->low = static_cast<int>(wp);
        s->high = static_cast<int>(lp);
        set_pos(s->pos);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (lp) {
            reinterpret_cast<PBRANGE*>(lp)->iLow = s->low;
            reinterpret_cast<PBRANGE*>(lp)->iHigh = s->high;
        }
        return wp ? s->low : s->high;
    case PBM_SETPOS:
        return set_pos(static_cast<int>(wp));
    case PBM_DELTAPOS:
        return set_pos(s->pos + static_cast<int>(wp));
    case PBM_SETSTEP: {
        const int old = s->step;
        s->step = static_cast<int>(wp);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over, as the common control does.
        int next = s->pos + s->step;
        if (next > s->high)
            next = s->low + (next - s->high);
        if (next < s->low)
            next = s->high - (s->low - next);
        return set_pos(next);
    }
    case PBM_GETPOS:
        return s->pos;
    case PBM_SETBARCOLOR: {
        const COLORREF old = s->bar;
        s->bar = static_cast<COLORREF>(lp);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

static LRESULT status_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, StatusState* s) {
    switch (msg) {
    case WM_NCCREATE:
        if (auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp); cs && cs->lpszName)
            s->parts[0].text = cs->lpszName;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
        layout_bar(hwnd, status_height(*s), false);
        return 0;
    case WM_SIZE:
        // The parent forwards its WM_SIZE here; the bar keeps to the bottom edge.
        if (GetParent(hwnd)) {
            RECT pc, wr;
            GetClientRect(GetParent(hwnd), &pc);
            GetWindowRect(hwnd, &wr);
            POINT o{wr.left, wr.top};
            ScreenToClient(GetParent(hwnd), &o);
            if (wr.right - wr.left != pc.right || o.y != pc.bottom - status_height(*s))
                layout_bar(hwnd, status_height(*s), false);
        }
        return 0;
    case WM_PAINT:
        paint_status(hwnd, *s);
        return 0;
    case WM_NCHITTEST:
        return in_status_grip(hwnd, lp) ? HTBOTTOMRIGHT : DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCLBUTTONDOWN:
        // A press on the grip sizes the window the bar belongs to from its bottom right corner.
        if (wp == HTBOTTOMRIGHT && status_grip_active(hwnd)) {
            SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_SIZE | (HTBOTTOMRIGHT - HTLEFT + 1),
                         lp);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETFONT:
    case WM_GETFONT:
        return font_message(hwnd, msg, wp, lp, s->font);
    case WM_SETTEXT:
        s->parts[0].text = lp ? reinterpret_cast<const char*>(lp) : "";
        InvalidateRect(hwnd, nullptr, FALSE);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case SB_SETPARTS: {
        const int n = static_cast<int>(wp);
        if (n <= 0 || n > 256 || !lp)
            return FALSE;
        const int* rights = reinterpret_cast<const int*>(lp);
        s->parts.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            s->parts[static_cast<std::size_t>(i)].right = rights[i];
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case SB_GETPARTS: {
        int* out = reinterpret_cast<int*>(lp);
        for (std::size_t i = 0; out && i < s->parts.size() && i < wp; ++i)
            out[i] = s->parts[i].right;
        return static_cast<LRESULT>(s->parts.size());
    }
    case SB_SETTEXTA: {
        const UINT index = static_cast<UINT>(wp & 0xFF);
        const UINT type = static_cast<UINT>(wp & 0xFF00);
        std::string t = lp && !(type & SBT_OWNERDRAW) ? reinterpret_cast<const char*>(lp) : "";
        if (index == 255) {
            s->simple_text = t;
        } else {
            if (index >= s->parts.size())
                return FALSE;
            s->parts[index].text = t;
            s->parts[index].type = type;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        const UINT index = static_cast<UINT>(wp);
        if (index >= s->parts.size())
            return 0;
        const StatusPart& part = s->parts[index];
        if (msg == SB_GETTEXTA && lp)
            std::copy(part.text.c_str(), part.text.c_str() + part.text.size() + 1,
                      reinterpret_cast<char*>(lp));
        return MAKELRESULT(static_cast<WORD>(part.text.size()), static_cast<WORD>(part.type));
    }
    case SB_GETRECT:
        return copy_item_rect(status_rects(hwnd, *s), wp, lp);
    case SB_GETBORDERS:
        if (lp) {
            int* b = reinterpret_cast<int*>(lp);
            b[0] = 0;
            b[1] = 2;
            b[2] = 2;
        }
        return TRUE;
    case SB_SETMINHEIGHT:
        s->min_height = static_cast<int>(wp);
        return 0;
    case SB_SIMPLE:
        s->simple = wp != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

static LRESULT scrollbar_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ScrollState* s) {
    switch (msg) {
    case WM_PAINT:
        paint_scroll(hwnd, *s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        RECT a1, a2, thumb;
        int t0, t1;
        scroll_geometry(hwnd, *s, a1, a2, thumb, t0, t1);
        const POINT p = lparam_point(lp);
        SetCapture(hwnd);
        if (point_in(a1, p)) {
            s->pressed = 1;
            scroll_notify(hwnd, SB_LINEUP, 0);
        } else if (point_in(a2, p)) {
            s->pressed = 2;
            scroll_notify(hwnd, SB_LINEDOWN, 0);
        } else if (point_in(thumb, p)) {
            s->pressed = 3;
            s->tracking = true;
            s->info.nTrackPos = s->info.nPos;
            s->grab = vertical_bar(hwnd) ? p.y - thumb.top : p.x - thumb.left;
        } else {
            const bool before = vertical_bar(hwnd) ? p.y < thumb.top : p.x < thumb.left;
            scroll_notify(hwnd, before ? SB_PAGEUP : SB_PAGEDOWN, 0);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT a1, a2, thumb;
            int t0, t1;
            scroll_geometry(hwnd, *s, a1, a2, thumb, t0, t1);
            const POINT p = lparam_point(lp);
            const int size = vertical_bar(hwnd) ? thumb.bottom - thumb.top : thumb.right - thumb.left;
            const int at = (vertical_bar(hwnd) ? p.y : p.x) - s->grab - t0;
            const int span = std::max(1, t1 - t0 - size);
            const int positions =
                s->info.nMax - s->info.nMin + 1 - std::max<int>(static_cast<int>(s->info.nPage), 1);
            const int pos =
                clamp_pos(*s, s->info.nMin + static_cast<int>(static_cast<long long>(at) * positions / span));
            if (pos != s->info.nTrackPos) {
                s->info.nTrackPos = pos;
                scroll_notify(hwnd, SB_THUMBTRACK, pos);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (s->tracking) {
            s->tracking = false;
            scroll_notify(hwnd, SB_THUMBPOSITION, s->info.nTrackPos);
        }
        s->pressed = 0;
        scroll_notify(hwnd, SB_ENDSCROLL, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN: {
        int code = -1;
        switch (wp) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            break;
        }
        if (code >= 0) {
            scroll_notify(hwnd, code, 0);
            scroll_notify(hwnd, SB_ENDSCROLL, 0);
        }
        return 0;
    }
    case SBM_SETPOS: {
        const int old = s->info.nPos;
        s->info.nPos = clamp_pos(*s, static_cast<int>(wp));
        if (lp)
            InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS:
        return s->info.nPos;
    case SBM_SETRANGE:
        s->info.nMin = static_cast<int>(wp);
        s->info.nMax = static_cast<int>(lp);
        s->info.nPos = clamp_pos(*s, s->info.nPos);
        InvalidateRect(hwnd, nullptr, FALSE);
        return s->info.nPos;
    case SBM_GETRANGE:
        if (wp)
            *reinterpret_cast<int*>(wp) = s->info.nMin;
        if (lp)
            *reinterpret_cast<int*>(lp) = s->info.nMax;
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* in = reinterpret_cast<const SCROLLINFO*>(lp);
        if (!in)
            return s->info.nPos;
        if (in->fMask & SIF_RANGE) {
            s->info.nMin = in->nMin;
            s->info.nMax = std::max(in->nMin, in->nMax);
        }
        if (in->fMask & SIF_PAGE)
            s->info.nPage = std::min<UINT>(in->nPage, static_cast<UINT>(s->info.nMax - s->info.nMin + 1));
        if (in->fMask & SIF_POS)
            s->info.nPos = in->nPos;
        s->info.nPos = clamp_pos(*s, s->info.nPos);
        if (wp)
            InvalidateRect(hwnd, nullptr, FALSE);
        return s->info.nPos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lp);
        if (!out)
            return FALSE;
        if (out->fMask & SIF_RANGE) {
            out->nMin = s->info.nMin;
            out->nMax = s->info.nMax;
        }
        if (out->fMask & SIF_PAGE)
            out->nPage = s->info.nPage;
        if (out->fMask & SIF_POS)
            out->nPos = s->info.nPos;
        if (out->fMask & SIF_TRACKPOS)
            out->nTrackPos = s->tracking ? s->info.nTrackPos : s->info.nPos;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ProgressState, progress_messages>(hwnd, msg, wp, lp);
}

LRESULT CALLBACK status_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<StatusState, status_messages>(hwnd, msg, wp, lp);
}

LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ScrollState, scrollbar_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
