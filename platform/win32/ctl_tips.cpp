// Tool tips, tab control and up-down control.
#include "win32/ctl_common.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace win32::detail {
namespace {

// ---- Tool tips ----------------------------------------------------------------------------------------

constexpr UINT_PTR show_timer = 1;
// A shown tip looks this often whether the pointer is still over its tool: no mouse message reaches the
// tool's window once the pointer has left it, so the tip cannot wait to be told.
constexpr UINT_PTR leave_timer = 2;
constexpr UINT leave_check_ms = 150;
// A shown tip goes by itself after the auto-pop time, when one is set.
constexpr UINT_PTR autopop_timer = 3;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::string text;
    bool callback = false;
    LPARAM param = 0;
};

struct TipState {
    std::vector<Tool> tools;
    int shown = -1;    // tool whose tip is up
    int pending = -1;  // tool under the mouse, waiting for the delay
    int tracking = -1; // tool of TTM_TRACKACTIVATE
    POINT track_pos{};
    int max_width = -1;
    UINT delay = 500;
    UINT autopop = 0; // 0: the tip stays while the pointer is over its tool
    bool active = true;
    std::string text;
};

int find_tool(const TipState& s, HWND hwnd, UINT_PTR id) {
    for (std::size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].hwnd == hwnd && s.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Copies a tip text into a caller's buffer of `capacity` bytes. Callers that pass no size get the
// classic 80-character buffer; the copy never splits a UTF-8 character and always ends in a zero.
void copy_tip_text(char* dest, std::size_t capacity, const std::string& text) {
    constexpr std::size_t classic_buffer = 80;
    if (capacity == 0)
        capacity = classic_buffer;
    std::size_t n = std::min(text.size(), capacity - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::copy(text.data(), text.data() + n, dest);
    dest[n] = '\0';
}

std::string tool_text(HWND tip, Tool& t) {
    if (!t.callback)
        return t.text;
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFOA;
    info.uFlags = t.flags;
    info.lParam = t.param;
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(info.lpszText))
        return info.lpszText;
    info.szText[sizeof info.szText - 1] = 0;
    return info.szText;
}

SIZE tip_size(const TipState& s, const std::string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, default_font());
    RECT r{0, 0, s.max_width > 0 ? s.max_width : 10000, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DT_CALCRECT | DT_NOPREFIX | (s.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right + 8, r.bottom + 4};
}

void show_tip(HWND hwnd, TipState& s, int index, POINT at) {
    Tool& t = s.tools[static_cast<std::size_t>(index)];
    s.text = tool_text(hwnd, t);
    if (s.text.empty()) {
        ShowWindow(hwnd, SW_HIDE);
        s.shown = -1;
        return;
    }
    const SIZE sz = tip_size(s, s.text);
    s.shown = index;
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, sz.cx, sz.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (s.tracking < 0)
        SetTimer(hwnd, leave_timer, leave_check_ms, nullptr);
    if (s.tracking < 0 && s.autopop > 0)
        SetTimer(hwnd, autopop_timer, s.autopop, nullptr);
    InvalidateRect(hwnd, nullptr, TRUE);
    NMHDR h{hwnd, t.id, TTN_SHOW};
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&h));
}

void hide_tip(HWND hwnd, TipState& s) {
    if (s.shown >= 0 && s.shown < static_cast<int>(s.tools.size())) {
        Tool& t = s.tools[static_cast<std::size_t>(s.shown)];
        NMHDR h{hwnd, t.id, TTN_POP};
        SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&h));
    }
    s.shown = -1;
    ShowWindow(hwnd, SW_HIDE);
}

int tool_at(const TipState& s, HWND hwnd, POINT client) {
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd)
                return static_cast<int>(i);
        } else if (t.hwnd == hwnd && point_in(t.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Tool tool_from(const TOOLINFOA& ti) {
    Tool t;
    t.flags = ti.uFlags;
    t.hwnd = ti.hwnd;
    t.id = ti.uId;
    t.rect = ti.rect;
    t.param = ti.cbSize >= offsetof(TOOLINFOA, lParam) + sizeof(LPARAM) ? ti.lParam : 0;
    if (ti.lpszText == LPSTR_TEXTCALLBACKA)
        t.callback = true;
    else if (ti.lpszText && !IS_INTRESOURCE(ti.lpszText))
        t.text = ti.lpszText;
    return t;
}

// ---- Tab control -----------------------------------------------------------------------------------------

struct TabItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
};

struct TabState {
    std::vector<TabItem> items;
    int cur = -1;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
};

int tab_height(const TabState& s) {
    return font_line_height(s.font) + 8;
}

std::vector<RECT> tab_rects(const TabState& s) {
    std::vector<RECT> out;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, control_font(s.font));
    int x = 2;
    const int h = tab_height(s);
    for (const TabItem& it : s.items) {
        const int w = text_width(dc, it.text) + 16;
        out.push_back(RECT{x, 2, x + w, 2 + h});
        x += w;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

bool change_tab(HWND hwnd, TabState& s, int to) {
    if (to == s.cur || to < 0 || to >= static_cast<int>(s.items.size()))
        return false;
    NMHDR h{};
    h.code = TCN_SELCHANGING;
    if (notify_parent(hwnd, h))
        return false; // the parent refused
    s.cur = to;
    InvalidateRect(hwnd, nullptr, TRUE);
    NMHDR c{};
    c.code = TCN_SELCHANGE;
    notify_parent(hwnd, c);
    return true;
}

void paint_tab(HWND hwnd, TabState& s) {
    Painter p(hwnd);
    FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_BTNFACE));
    const int h = tab_height(s);
    RECT body{0, h + 1, p.client.right, p.client.bottom};
    DrawEdge(p.hdc, &body, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(p.hdc, control_font(s.font));
    SetBkMode(p.hdc, TRANSPARENT);
    SetTextColor(p.hdc, GetSysColor(COLOR_BTNTEXT));
    auto rects = tab_rects(s);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        const bool sel = static_cast<int>(i) == s.cur;
        if (sel)
            r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
        FillRect(p.hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(p.hdc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        const std::string& t = s.items[i].text;
        DrawText(p.hdc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        if (sel && GetFocus() == hwnd) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            DrawFocusRect(p.hdc, &f);
        }
    }
    SelectObject(p.hdc, old);
}

// ---- Up-down ---------------------------------------------------------------------------------------------

struct UpDownState {
    int low = 100, high = 0; // the control's own default, counting down
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = 0; // 1 up/right, 2 down/left
};

int clamp_ud(const UpDownState& s, int v) {
    return std::clamp(v, std::min(s.low, s.high), std::max(s.low, s.high));
}

void set_buddy_text(HWND hwnd, UpDownState& s) {
    if (s.buddy && (window_style(hwnd) & UDS_SETBUDDYINT)) {
        std::string t = std::to_string(s.pos);
        if (!(window_style(hwnd) & UDS_NOTHOUSANDS) && std::abs(s.pos) >= 1000) {
            const bool neg = s.pos < 0;
            std::string digits = std::to_string(std::abs(s.pos)), grouped;
            for (std::size_t i = 0; i < digits.size(); ++i) {
                if (i && (digits.size() - i) % 3 == 0)
                    grouped += ',';
                grouped += digits[i];
            }
            t = (neg ? "-" : "") + grouped;
        }
        SetWindowTextA(s.buddy, t.c_str());
    }
}

void read_buddy(HWND hwnd, UpDownState& s) {
    if (!s.buddy || !(window_style(hwnd) & UDS_SETBUDDYINT))
        return;
    std::string t, raw = window_text(s.buddy);
    for (char c : raw)
        if (c != ',' && c != ' ')
            t += c;
    if (t.empty())
        return;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end && *end == 0)
        s.pos = clamp_ud(s, static_cast<int>(v));
}

void attach_buddy(HWND hwnd, UpDownState& s, HWND buddy) {
    s.buddy = buddy;
    if (!buddy)
        return;
    const DWORD st = window_style(hwnd);
    if (st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT br;
        GetWindowRect(buddy, &br);
        POINT o{br.left, br.top};
        ScreenToClient(GetParent(hwnd), &o);
        RECT mine;
        GetWindowRect(hwnd, &mine);
        const int w = std::max<int>(mine.right - mine.left, 16);
        const int bw = br.right - br.left, bh = br.bottom - br.top;
        SetWindowPos(buddy, nullptr, (st & UDS_ALIGNLEFT) ? o.x + w : o.x, o.y, bw - w, bh,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, (st & UDS_ALIGNLEFT) ? o.x : o.x + bw - w, o.y, w, bh,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    set_buddy_text(hwnd, s);
}

void spin(HWND hwnd, UpDownState& s, int delta) {
    read_buddy(hwnd, s);
    // The low end of the range is at the bottom: "up" moves towards `high`.
    const int dir = s.high >= s.low ? 1 : -1;
    NMUPDOWN nm{};
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = s.pos;
    nm.iDelta = delta * dir;
    if (notify_parent(hwnd, nm.hdr))
        return;
    int next = s.pos + nm.iDelta;
    const int lo = std::min(s.low, s.high), hi = std::max(s.low, s.high);
    if (next > hi)
        next = (window_style(hwnd) & UDS_WRAP) ? lo : hi;
    if (next < lo)
        next = (window_style(hwnd) & UDS_WRAP) ? hi : lo;
    if (next == s.pos)
        return;
    s.pos = next;
    set_buddy_text(hwnd, s);
    if (HWND p = control_parent(hwnd))
        SendMessageA(p, (window_style(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(hwnd));
}

} // namespace

static LRESULT tooltip_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, TipState* s) {
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_PAINT: {
        Painter p(hwnd);
        FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_INFOBK));
        FrameRect(p.hdc, &p.client, GetSysColorBrush(COLOR_INFOTEXT));
        HGDIOBJ old = SelectObject(p.hdc, default_font());
        SetBkMode(p.hdc, TRANSPARENT);
        SetTextColor(p.hdc, GetSysColor(COLOR_INFOTEXT));
        RECT r{4, 2, p.client.right - 4, p.client.bottom - 2};
        DrawText(p.hdc, s->text.c_str(), static_cast<int>(s->text.size()), &r,
                 DT_NOPREFIX | (s->max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(p.hdc, old);
        return 0;
    }
    case WM_TIMER:
        if (wp == autopop_timer) {
            KillTimer(hwnd, autopop_timer);
            if (s->tracking < 0) {
                KillTimer(hwnd, leave_timer);
                s->pending = -1;
                hide_tip(hwnd, *s);
            }
            return 0;
        }
        if (wp == leave_timer) {
            if (s->shown < 0 || s->shown >= static_cast<int>(s->tools.size()) || s->tracking >= 0) {
                KillTimer(hwnd, leave_timer);
                return 0;
            }
            const Tool& t = s->tools[static_cast<std::size_t>(s->shown)];
            POINT c{};
            GetCursorPos(&c);
            HWND under = WindowFromPoint(c);
            bool inside = false;
            if (t.flags & TTF_IDISHWND) {
                inside = under != nullptr && (under == reinterpret_cast<HWND>(t.id) ||
                                              IsChild(reinterpret_cast<HWND>(t.id), under));
            } else if (under == t.hwnd) {
                POINT client = c;
                ScreenToClient(t.hwnd, &client);
                inside = point_in(t.rect, client);
            }
            if (!inside) {
                KillTimer(hwnd, leave_timer);
                s->pending = -1;
                hide_tip(hwnd, *s);
            }
            return 0;
        }
        if (wp == show_timer) {
            KillTimer(hwnd, show_timer);
            if (s->pending >= 0 && s->pending < static_cast<int>(s->tools.size()) && s->active) {
                POINT c;
                GetCursorPos(&c);
                show_tip(hwnd, *s, s->pending, POINT{c.x, c.y + 20});
            }
        }
        return 0;
    case TTM_ACTIVATE:
        s->active = wp != 0;
        if (!s->active)
            hide_tip(hwnd, *s);
        return 0;
    case TTM_SETDELAYTIME:
        if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC)
            s->delay = static_cast<SHORT>(LOWORD(lp)) < 0 ? 500u : LOWORD(lp);
        if (wp == TTDT_AUTOPOP)
            s->autopop = static_cast<SHORT>(LOWORD(lp)) < 0 ? 0u : LOWORD(lp);
        return 0;
    case TTM_ADDTOOLA: {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
        if (!ti)
            return FALSE;
        s->tools.push_back(tool_from(*ti));
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
        if (!ti)
            return 0;
        const int i = find_tool(*s, ti->hwnd, ti->uId);
        if (i >= 0) {
            if (s->shown == i || s->tracking == i)
                hide_tip(hwnd, *s);
            s->tools.erase(s->tools.begin() + i);
            s->shown = s->pending = s->tracking = -1;
        }
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
        const int i = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
        if (i >= 0)
            s->tools[static_cast<std::size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
        const int i = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
        if (i >= 0) {
            Tool t = tool_from(*ti);
            auto& dst = s->tools[static_cast<std::size_t>(i)];
            dst.callback = t.callback;
            dst.text = t.text;
            if (s->shown == i) {
                s->text = tool_text(hwnd, dst);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case TTM_GETTOOLINFOA: {
        auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
        const int i = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
        if (i < 0)
            return FALSE;
        const Tool& t = s->tools[static_cast<std::size_t>(i)];
        ti->uFlags = t.flags;
        ti->rect = t.rect;
        if (ti->lpszText)
            copy_tip_text(ti->lpszText, 0, t.text);
        return TRUE;
    }
    case TTM_GETTEXTA: {
        auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
        const int i = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
        if (i < 0 || !ti->lpszText)
            return 0;
        copy_tip_text(ti->lpszText, static_cast<std::size_t>(wp),
                      tool_text(hwnd, s->tools[static_cast<std::size_t>(i)]));
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_GETMAXTIPWIDTH:
        return s->max_width;
    case TTM_GETDELAYTIME:
        if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC)
            return static_cast<LRESULT>(s->delay);
        return wp == TTDT_AUTOPOP ? static_cast<LRESULT>(s->autopop) : 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = s->max_width;
        s->max_width = static_cast<int>(lp);
        return old;
    }
    case TTM_TRACKACTIVATE: {
        const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
        const int i = ti ? find_tool(*s, ti->hwnd, ti->uId) : -1;
        if (wp && i >= 0) {
            s->tracking = i;
            show_tip(hwnd, *s, i, s->track_pos);
        } else {
            s->tracking = -1;
            hide_tip(hwnd, *s);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        s->track_pos = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (s->tracking >= 0)
            SetWindowPos(hwnd, HWND_TOPMOST, s->track_pos.x, s->track_pos.y, 0, 0,
                         SWP_NOSIZE | SWP_NOACTIVATE);
        return 0;
    case TTM_POP:
        hide_tip(hwnd, *s);
        return 0;
    case TTM_UPDATE:
        if (s->shown >= 0) {
            s->text = tool_text(hwnd, s->tools[static_cast<std::size_t>(s->shown)]);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case TTM_RELAYEVENT: {
        const auto* m = reinterpret_cast<const MSG*>(lp);
        if (!m || s->tracking >= 0)
            return 0;
        if (m->message == WM_MOUSEMOVE) {
            const int i = tool_at(*s, m->hwnd, lparam_point(m->lParam));
            if (i != s->pending) {
                s->pending = i;
                if (s->shown >= 0 && s->shown != i)
                    hide_tip(hwnd, *s);
                if (i >= 0)
                    SetTimer(hwnd, show_timer, s->delay, nullptr);
                else
                    KillTimer(hwnd, show_timer);
            }
        } else if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN) {
            KillTimer(hwnd, show_timer);
            s->pending = -1;
            hide_tip(hwnd, *s);
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

// Copies the fields an item's mask names into a tab.
static void apply_tab_item(TabItem& t, const TCITEMA& it) {
    if ((it.mask & TCIF_TEXT) && it.pszText)
        t.text = it.pszText;
    if (it.mask & TCIF_IMAGE)
        t.image = it.iImage;
    if (it.mask & TCIF_PARAM)
        t.param = it.lParam;
}

static LRESULT tab_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, TabState* s) {
    switch (msg) {
    case WM_PAINT:
        paint_tab(hwnd, *s);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        auto rects = tab_rects(*s);
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (point_in(rects[i], lparam_point(lp))) {
                change_tab(hwnd, *s, static_cast<int>(i));
                break;
            }
        if (window_style(hwnd) & WS_TABSTOP)
            SetFocus(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_LEFT)
            change_tab(hwnd, *s, s->cur - 1);
        else if (wp == VK_RIGHT)
            change_tab(hwnd, *s, s->cur + 1);
        return 0;
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(s->items.size());
    case TCM_INSERTITEMA: {
        const auto* it = reinterpret_cast<const TCITEMA*>(lp);
        if (!it)
            return -1;
        TabItem t;
        apply_tab_item(t, *it);
        const std::size_t at = std::min<std::size_t>(wp, s->items.size());
        s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at), t);
        if (s->cur < 0)
            s->cur = 0;
        else if (static_cast<int>(at) <= s->cur && s->items.size() > 1)
            ++s->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMA:
    case TCM_GETITEMA: {
        auto* it = reinterpret_cast<TCITEMA*>(lp);
        if (!it || wp >= s->items.size())
            return FALSE;
        TabItem& t = s->items[wp];
        if (msg == TCM_SETITEMA) {
            apply_tab_item(t, *it);
            InvalidateRect(hwnd, nullptr, TRUE);
        } else {
            if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
                const std::size_t n =
                    std::min<std::size_t>(t.text.size(), static_cast<std::size_t>(it->cchTextMax - 1));
                std::copy(t.text.begin(), t.text.begin() + static_cast<std::ptrdiff_t>(n), it->pszText);
                it->pszText[n] = 0;
            }
            if (it->mask & TCIF_IMAGE)
                it->iImage = t.image;
            if (it->mask & TCIF_PARAM)
                it->lParam = t.param;
        }
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (wp >= s->items.size())
            return FALSE;
        s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wp));
        if (s->cur >= static_cast<int>(s->items.size()) || s->cur > static_cast<int>(wp))
            --s->cur;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        s->items.clear();
        s->cur = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return s->cur;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
        const int old = s->cur;
        if (static_cast<INT_PTR>(wp) < 0 || wp >= s->items.size())
            return -1;
        s->cur = static_cast<int>(wp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT:
        return copy_item_rect(tab_rects(*s), wp, lp);
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lp);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return 0;
        const int h = tab_height(*s) + 1;
        if (wp) {
            r->left -= 4;
            r->right += 4;
            r->top -= h + 4;
            r->bottom += 4;
        } else {
            r->left += 4;
            r->right -= 4;
            r->top += h + 4;
            r->bottom -= 4;
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

static LRESULT updown_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UpDownState* s) {
    const bool horz = (window_style(hwnd) & UDS_HORZ) != 0;
    switch (msg) {
    case WM_CREATE:
        if (window_style(hwnd) & UDS_AUTOBUDDY) {
            // The control made just before this one: above it in a dialog's order, else below.
            HWND prev = GetWindow(hwnd, GW_HWNDPREV);
            attach_buddy(hwnd, *s, prev ? prev : GetWindow(hwnd, GW_HWNDNEXT));
        }
        return 0;
    case WM_PAINT: {
        Painter p(hwnd);
        RECT a = p.client, b = p.client;
        if (horz)
            a.right = b.left = p.client.right / 2;
        else
            a.bottom = b.top = p.client.bottom / 2;
        const bool en = IsWindowEnabled(hwnd) != FALSE;
        // `a` is up (or left), `b` is down (or right).
        draw_button_face(p.hdc, a, s->pressed == (horz ? 2 : 1), false);
        draw_arrow(p.hdc, a, horz ? 2 : 0, en);
        draw_button_face(p.hdc, b, s->pressed == (horz ? 1 : 2), false);
        draw_arrow(p.hdc, b, horz ? 3 : 1, en);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        RECT c;
        GetClientRect(hwnd, &c);
        const POINT pt = lparam_point(lp);
        const bool first_half = horz ? pt.x < c.right / 2 : pt.y < c.bottom / 2;
        // Up (top half) or right (right half) increments.
        const bool inc = horz ? !first_half : first_half;
        s->pressed = inc ? 1 : 2;
        InvalidateRect(hwnd, nullptr, FALSE);
        spin(hwnd, *s, inc ? 1 : -1);
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        s->pressed = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        if (window_style(hwnd) & UDS_ARROWKEYS) {
            if (wp == VK_UP || wp == VK_RIGHT)
                spin(hwnd, *s, 1);
            else if (wp == VK_DOWN || wp == VK_LEFT)
                spin(hwnd, *s, -1);
        }
        return 0;
    case UDM_SETRANGE:
        s->low = static_cast<SHORT>(HIWORD(lp));
        s->high = static_cast<SHORT>(LOWORD(lp));
        s->pos = clamp_ud(*s, s->pos);
        return 0;
    case UDM_SETRANGE32:
        s->low = static_cast<int>(wp);
        s->high = static_cast<int>(lp);
        s->pos = clamp_ud(*s, s->pos);
        return 0;
    case UDM_GETRANGE:
        return MAKELRESULT(static_cast<WORD>(s->high), static_cast<WORD>(s->low));
    case UDM_GETRANGE32:
        if (wp)
            *reinterpret_cast<int*>(wp) = s->low;
        if (lp)
            *reinterpret_cast<int*>(lp) = s->high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = s->pos;
        s->pos = clamp_ud(*s, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lp)) : static_cast<int>(lp));
        set_buddy_text(hwnd, *s);
        return old;
    }
    case UDM_GETPOS:
        read_buddy(hwnd, *s);
        return MAKELRESULT(static_cast<WORD>(s->pos), 0);
    case UDM_GETPOS32:
        read_buddy(hwnd, *s);
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = FALSE;
        return s->pos;
    case UDM_SETBUDDY: {
        HWND old = s->buddy;
        attach_buddy(hwnd, *s, reinterpret_cast<HWND>(wp));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s->buddy);
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<TipState, tooltip_messages>(hwnd, msg, wp, lp);
}

LRESULT CALLBACK tab_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<TabState, tab_messages>(hwnd, msg, wp, lp);
}

LRESULT CALLBACK updown_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<UpDownState, updown_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
