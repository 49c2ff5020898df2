#include "win32/ctl_common.h"
#include "win32/win32_dialogs.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace win32::detail {
namespace {

struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;
};

struct ListState {
    std::vector<Item> items;
    int cur = -1;    // caret (focus) item; the selection in single-selection boxes
    int anchor = -1; // start of an extended range
    int top = 0;
    int item_height = 0;
    HFONT font = nullptr;
    std::vector<int> tabs;
    bool tracking = false;
    std::string search;
    DWORD search_time = 0;
    bool no_redraw = false;
    HWND owner_combo = nullptr; // set when the box is a combo box's drop-down list
};

DWORD style_of(HWND h) {
    return window_style(h);
}
bool multi_sel(HWND h) {
    return (style_of(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool owner_draw(HWND h) {
    return (style_of(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool has_strings(HWND h) {
    return !owner_draw(h) || (style_of(h) & LBS_HASSTRINGS);
}
bool notifies(HWND h) {
    return (style_of(h) & LBS_NOTIFY) != 0;
}

int count(const ListState& s) {
    return static_cast<int>(s.items.size());
}

int height_of(const ListState& s, int i) {
    return s.items[static_cast<std::size_t>(i)].height > 0 ? s.items[static_cast<std::size_t>(i)].height
                                                           : s.item_height;
}

std::string lower(std::string t) {
    for (auto& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

void measure(HWND hwnd, ListState& s, int index) {
    if (!owner_draw(hwnd))
        return;
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index),
                          0,           static_cast<UINT>(s.item_height),      0};
    if (index >= 0)
        mis.itemData = s.items[static_cast<std::size_t>(index)].data;
    SendMessageA(control_parent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (index < 0) {
        if (mis.itemHeight > 0)
            s.item_height = static_cast<int>(mis.itemHeight);
    } else if (style_of(hwnd) & LBS_OWNERDRAWVARIABLE) {
        s.items[static_cast<std::size_t>(index)].height = static_cast<int>(mis.itemHeight);
    }
}

int visible_rows(HWND hwnd, const ListState& s) {
    RECT c;
    GetClientRect(hwnd, &c);
    int h = 0, n = 0;
    for (int i = s.top; i < count(s); ++i) {
        h += height_of(s, i);
        if (h > c.bottom)
            break;
        ++n;
    }
    if (n == 0)
        n = std::max(1, static_cast<int>(c.bottom / std::max(1, s.item_height)));
    return n;
}

void update_scroll(HWND hwnd, ListState& s) {
    if (!(style_of(hwnd) & WS_VSCROLL))
        return;
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, count(s) - 1),
                  static_cast<UINT>(visible_rows(hwnd, s)),
                  s.top,
                  0};
    if (style_of(hwnd) & LBS_DISABLENOSCROLL)
        si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void redraw(HWND hwnd, ListState& s) {
    if (s.no_redraw)
        return;
    update_scroll(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void set_top(HWND hwnd, ListState& s, int top) {
    const int maxTop = std::max(0, count(s) - visible_rows(hwnd, s));
    top = std::clamp(top, 0, std::max(maxTop, 0));
    if (top != s.top) {
        s.top = top;
        redraw(hwnd, s);
    }
}

void ensure_visible(HWND hwnd, ListState& s, int i) {
    if (i < 0)
        return;
    if (i < s.top)
        set_top(hwnd, s, i);
    else {
        const int rows = visible_rows(hwnd, s);
        if (i >= s.top + rows)
            set_top(hwnd, s, i - rows + 1);
    }
}

RECT item_rect(HWND hwnd, const ListState& s, int i) {
    RECT c;
    GetClientRect(hwnd, &c);
    int y = 0;
    if (i >= s.top)
        for (int k = s.top; k < i; ++k)
            y += height_of(s, k);
    else
        for (int k = i; k < s.top; ++k)
            y -= height_of(s, k);
    return RECT{0, y, c.right, y + height_of(s, i)};
}

int item_at(HWND hwnd, const ListState& s, POINT p) {
    RECT c;
    GetClientRect(hwnd, &c);
    int y = 0;
    for (int i = s.top; i < count(s); ++i) {
        const int h = height_of(s, i);
        if (p.y >= y && p.y < y + h)
            return i;
        y += h;
        if (y > c.bottom)
            break;
    }
    return -1;
}

int insert_item(HWND hwnd, ListState& s, int at, LPARAM lp, bool sorted) {
    Item it;
    if (has_strings(hwnd))
        it.text = lp ? reinterpret_cast<const char*>(lp) : "";
    else
        it.data = static_cast<ULONG_PTR>(lp);
    if (sorted && has_strings(hwnd)) {
        const std::string key = lower(it.text);
        at = 0;
        while (at < count(s) && lower(s.items[static_cast<std::size_t>(at)].text) <= key)
            ++at;
    } else if (sorted) {
        at = 0;
        while (at < count(s)) {
            COMPAREITEMSTRUCT cis{ODT_LISTBOX,
                                  static_cast<UINT>(GetDlgCtrlID(hwnd)),
                                  hwnd,
                                  static_cast<UINT>(at),
                                  s.items[static_cast<std::size_t>(at)].data,
                                  static_cast<UINT>(-1),
                                  it.data,
                                  0};
            const LRESULT r =
                SendMessageA(control_parent(hwnd), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis));
            if (r > 0)
                break;
            ++at;
        }
    }
    if (at < 0 || at > count(s))
        at = count(s);
    s.items.insert(s.items.begin() + at, it);
    if (s.cur >= at)
        ++s.cur;
    if (s.anchor >= at)
        ++s.anchor;
    measure(hwnd, s, at);
    redraw(hwnd, s);
    return at;
}

int find(const ListState& s, int after, const std::string& text, bool exact) {
    const int n = count(s);
    if (n == 0)
        return LB_ERR;
    const std::string key = lower(text);
    int start = (after < -1 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const std::string t = lower(s.items[static_cast<std::size_t>(i)].text);
        if (exact ? t == key : t.compare(0, key.size(), key) == 0)
            return i;
    }
    return LB_ERR;
}

void select_single(HWND hwnd, ListState& s, int i) {
    if (i >= count(s))
        i = -1;
    for (auto& it : s.items)
        it.selected = false;
    if (i >= 0)
        s.items[static_cast<std::size_t>(i)].selected = true;
    s.cur = i;
    s.anchor = i;
    ensure_visible(hwnd, s, i);
    redraw(hwnd, s);
}

void select_range(ListState& s, int a, int b, bool on) {
    if (a > b)
        std::swap(a, b);
    for (int i = std::max(a, 0); i <= b && i < count(s); ++i)
        s.items[static_cast<std::size_t>(i)].selected = on;
}

// The user moved to item i (by mouse or key): select it as the box's mode says and notify.
void user_select(HWND hwnd, ListState& s, int i, bool shift, bool ctrl, bool toggle) {
    if (i < 0 || i >= count(s) || (style_of(hwnd) & LBS_NOSEL))
        return;
    const DWORD st = style_of(hwnd);
    const auto before = s.items;
    const int before_cur = s.cur;
    if (st & LBS_MULTIPLESEL) {
        s.cur = i;
        if (toggle)
            s.items[static_cast<std::size_t>(i)].selected = !s.items[static_cast<std::size_t>(i)].selected;
    } else if (st & LBS_EXTENDEDSEL) {
        if (shift && s.anchor >= 0) {
            if (!ctrl)
                for (auto& it : s.items)
                    it.selected = false;
            select_range(s, s.anchor, i, true);
        } else if (ctrl) {
            if (toggle)
                s.items[static_cast<std::size_t>(i)].selected =
                    !s.items[static_cast<std::size_t>(i)].selected;
            s.anchor = i;
        } else {
            for (auto& it : s.items)
                it.selected = false;
            s.items[static_cast<std::size_t>(i)].selected = true;
            s.anchor = i;
        }
        s.cur = i;
    } else {
        for (auto& it : s.items)
            it.selected = false;
        s.items[static_cast<std::size_t>(i)].selected = true;
        s.cur = i;
        s.anchor = i;
    }
    ensure_visible(hwnd, s, i);
    redraw(hwnd, s);
    bool differ = before_cur != s.cur && !(st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    for (std::size_t k = 0; k < before.size() && k < s.items.size(); ++k)
        differ = differ || before[k].selected != s.items[k].selected;
    if (differ && notifies(hwnd))
        notify_command(hwnd, LBN_SELCHANGE);
}

void paint_list(HWND hwnd, ListState& s) {
    Painter p(hwnd);
    HBRUSH bg = control_colors(hwnd, p.hdc, WM_CTLCOLORLISTBOX);
    const COLORREF text_color = GetTextColor(p.hdc);
    FillRect(p.hdc, &p.client, bg);
    HGDIOBJ oldFont = SelectObject(p.hdc, control_font(s.font));
    const bool focused = GetFocus() == hwnd;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    for (int i = s.top; i < count(s); ++i) {
        RECT r = item_rect(hwnd, s, i);
        if (r.top >= p.client.bottom)
            break;
        const Item& it = s.items[static_cast<std::size_t>(i)];
        if (owner_draw(hwnd)) {
            UINT state = 0;
            if (it.selected)
                state |= ODS_SELECTED;
            if (focused && i == s.cur)
                state |= ODS_FOCUS;
            if (!enabled)
                state |= ODS_DISABLED;
            DRAWITEMSTRUCT dis{ODT_LISTBOX,
                               static_cast<UINT>(GetDlgCtrlID(hwnd)),
                               static_cast<UINT>(i),
                               ODA_DRAWENTIRE,
                               state,
                               hwnd,
                               p.hdc,
                               r,
                               it.data};
            SendMessageA(control_parent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (it.selected) {
            FillRect(p.hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(p.hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(p.hdc, enabled ? text_color : GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(p.hdc, TRANSPARENT);
        if ((style_of(hwnd) & LBS_USETABSTOPS) && !s.tabs.empty())
            TabbedTextOut(p.hdc, r.left + 2, r.top, it.text.c_str(), static_cast<int>(it.text.size()),
                          static_cast<int>(s.tabs.size()), s.tabs.data(), r.left + 2);
        else
            TextOut(p.hdc, r.left + 2, r.top, it.text.c_str(), static_cast<int>(it.text.size()));
        if (focused && i == s.cur)
            DrawFocusRect(p.hdc, &r);
    }
    SelectObject(p.hdc, oldFont);
}

void key_search(HWND hwnd, ListState& s, char c) {
    const DWORD now = GetTickCount();
    if (now - s.search_time > 1000)
        s.search.clear();
    s.search_time = now;
    // Typing the same letter again steps through the items that start with it.
    if (s.search.size() == 1 && s.search[0] == c)
        s.search.clear();
    s.search += c;
    const int from = s.search.size() == 1 ? s.cur : s.cur - 1;
    const int i = find(s, from, s.search, false);
    if (i != LB_ERR)
        user_select(hwnd, s, i, false, false, false);
}

} // namespace

static LRESULT listbox_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ListState* s) {
    switch (msg) {
    case WM_NCCREATE:
        s->item_height = font_line_height(nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
        if (style_of(hwnd) & LBS_OWNERDRAWFIXED)
            measure(hwnd, *s, -1);
        return 0;
    case WM_PAINT:
        paint_list(hwnd, *s);
        return 0;
    case WM_SIZE:
        update_scroll(hwnd, *s);
        return 0;
    case WM_SETREDRAW:
        s->no_redraw = wp == 0;
        if (wp)
            redraw(hwnd, *s);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (!owner_draw(hwnd))
            s->item_height = font_line_height(s->font);
        if (LOWORD(lp))
            redraw(hwnd, *s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        if (notifies(hwnd))
            notify_command(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        if (notifies(hwnd))
            notify_command(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        const int i = item_at(hwnd, *s, lparam_point(lp));
        user_select(hwnd, *s, i, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0, true);
        s->tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking && !(style_of(hwnd) & LBS_MULTIPLESEL)) {
            const int i = item_at(hwnd, *s, lparam_point(lp));
            if (i >= 0 && i != s->cur)
                user_select(hwnd, *s, i, (style_of(hwnd) & LBS_EXTENDEDSEL) != 0, false, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
            if (s->owner_combo)
                SendMessageA(s->owner_combo, combo_list_done, 1, 0);
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notifies(hwnd) && item_at(hwnd, *s, lparam_point(lp)) >= 0)
            notify_command(hwnd, LBN_DBLCLK);
        return 0;
    case WM_MOUSEWHEEL:
        set_top(hwnd, *s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        return 0;
    case WM_VSCROLL: {
        const int rows = visible_rows(hwnd, *s);
        switch (LOWORD(wp)) {
        case SB_LINEUP:
            set_top(hwnd, *s, s->top - 1);
            break;
        case SB_LINEDOWN:
            set_top(hwnd, *s, s->top + 1);
            break;
        case SB_PAGEUP:
            set_top(hwnd, *s, s->top - rows);
            break;
        case SB_PAGEDOWN:
            set_top(hwnd, *s, s->top + rows);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            set_top(hwnd, *s, HIWORD(wp));
            break;
        case SB_TOP:
            set_top(hwnd, *s, 0);
            break;
        case SB_BOTTOM:
            set_top(hwnd, *s, count(*s));
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        const int rows = visible_rows(hwnd, *s);
        int to = s->cur;
        switch (wp) {
        case VK_UP:
            to = s->cur - 1;
            break;
        case VK_DOWN:
            to = s->cur + 1;
            break;
        case VK_PRIOR:
            to = s->cur - rows + 1;
            break;
        case VK_NEXT:
            to = s->cur + rows - 1;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count(*s) - 1;
            break;
        case VK_SPACE:
            if (multi_sel(hwnd) && s->cur >= 0)
                user_select(hwnd, *s, s->cur, false, true, true);
            return 0;
        case VK_RETURN:
            if (s->owner_combo)
                SendMessageA(s->owner_combo, combo_list_done, 1, 0);
            return 0;
        case VK_ESCAPE:
            if (s->owner_combo)
                SendMessageA(s->owner_combo, combo_list_done, 0, 0);
            return 0;
        default:
            return 0;
        }
        if (count(*s) == 0)
            return 0;
        to = std::clamp(to, 0, count(*s) - 1);
        if (style_of(hwnd) & LBS_MULTIPLESEL) {
            s->cur = to;
            ensure_visible(hwnd, *s, to);
            redraw(hwnd, *s);
        } else {
            user_select(hwnd, *s, to, shift, ctrl && !shift, false);
        }
        return 0;
    }
    case WM_CHAR:
        if (wp >= 0x20 && wp < 0x7F && has_strings(hwnd))
            key_search(hwnd, *s, static_cast<char>(wp));
        return 0;
    case LB_ADDSTRING:
        return insert_item(hwnd, *s, count(*s), lp, (style_of(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        return insert_item(hwnd, *s, static_cast<int>(static_cast<INT_PTR>(wp)), lp, false);
    case LB_DELETESTRING: {
        const auto i = static_cast<INT_PTR>(wp);
        if (i < 0 || i >= count(*s))
            return LB_ERR;
        if (owner_draw(hwnd)) {
            DELETEITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i),
                                 hwnd, s->items[static_cast<std::size_t>(i)].data};
            SendMessageA(control_parent(hwnd), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        s->items.erase(s->items.begin() + i);
        if (s->cur == i)
            s->cur = -1;
        else if (s->cur > i)
            --s->cur;
        if (s->anchor >= count(*s))
            s->anchor = -1;
        set_top(hwnd, *s, s->top);
        redraw(hwnd, *s);
        return count(*s);
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = s->anchor = -1;
        s->top = 0;
        redraw(hwnd, *s);
        return 0;
    case LB_GETCOUNT:
        return count(*s);
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const auto i = static_cast<INT_PTR>(wp);
        if (i < 0 || i >= count(*s))
            return LB_ERR;
        const Item& it = s->items[static_cast<std::size_t>(i)];
        if (!has_strings(hwnd)) {
            if (msg == LB_GETTEXT && lp)
                *reinterpret_cast<ULONG_PTR*>(lp) = it.data;
            return static_cast<LRESULT>(sizeof(ULONG_PTR));
        }
        if (msg == LB_GETTEXT && lp)
            std::copy(it.text.c_str(), it.text.c_str() + it.text.size() + 1, reinterpret_cast<char*>(lp));
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETITEMDATA:
    case LB_SETITEMDATA: {
        const auto i = static_cast<INT_PTR>(wp);
        if (i < 0 || i >= count(*s))
            return LB_ERR;
        if (msg == LB_GETITEMDATA)
            return static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].data);
        s->items[static_cast<std::size_t>(i)].data = static_cast<ULONG_PTR>(lp);
        return TRUE;
    }
    case LB_SETCURSEL: {
        if (multi_sel(hwnd))
            return LB_ERR;
        const auto i = static_cast<INT_PTR>(wp);
        select_single(hwnd, *s, static_cast<int>(i));
        return (i < 0 || i >= count(*s)) ? LB_ERR : i;
    }
    case LB_GETCURSEL:
        if (multi_sel(hwnd))
            return s->cur;
        return (s->cur >= 0 && s->items[static_cast<std::size_t>(s->cur)].selected) ? s->cur : LB_ERR;
    case LB_SETSEL: {
        if (!multi_sel(hwnd))
            return LB_ERR;
        const auto i = static_cast<INT_PTR>(lp);
        if (i < 0)
            select_range(*s, 0, count(*s) - 1, wp != 0);
        else if (i < count(*s)) {
            s->items[static_cast<std::size_t>(i)].selected = wp != 0;
            s->cur = static_cast<int>(i);
            s->anchor = static_cast<int>(i);
        } else
            return LB_ERR;
        redraw(hwnd, *s);
        return 0;
    }
    case LB_GETSEL: {
        const auto i = static_cast<INT_PTR>(wp);
        if (i < 0 || i >= count(*s))
            return LB_ERR;
        return s->items[static_cast<std::size_t>(i)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
        if (!multi_sel(hwnd))
            return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!multi_sel(hwnd))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lp);
        int n = 0;
        for (int i = 0; i < count(*s) && n < static_cast<int>(wp); ++i)
            if (s->items[static_cast<std::size_t>(i)].selected) {
                if (out)
                    out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE:
        if (!multi_sel(hwnd))
            return LB_ERR;
        select_range(*s, LOWORD(lp), HIWORD(lp), wp != 0);
        redraw(hwnd, *s);
        return 0;
    case LB_SELITEMRANGEEX: {
        if (!multi_sel(hwnd))
            return LB_ERR;
        const int a = static_cast<int>(static_cast<INT_PTR>(wp)), b = static_cast<int>(lp);
        select_range(*s, std::min(a, b), std::max(a, b), a <= b);
        redraw(hwnd, *s);
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        if (!has_strings(hwnd)) {
            for (int i = 0; i < count(*s); ++i)
                if (s->items[static_cast<std::size_t>(i)].data == static_cast<ULONG_PTR>(lp))
                    return i;
            return LB_ERR;
        }
        return find(*s, static_cast<int>(static_cast<INT_PTR>(wp)),
                    lp ? reinterpret_cast<const char*>(lp) : "", msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        if (multi_sel(hwnd))
            return LB_ERR;
        const int i = find(*s, static_cast<int>(static_cast<INT_PTR>(wp)),
                           lp ? reinterpret_cast<const char*>(lp) : "", false);
        if (i != LB_ERR)
            select_single(hwnd, *s, i);
        return i;
    }
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        if (static_cast<INT_PTR>(wp) < 0 || static_cast<INT_PTR>(wp) >= std::max(1, count(*s)))
            return LB_ERR;
        set_top(hwnd, *s, static_cast<int>(wp));
        return 0;
    case LB_GETITEMRECT: {
        const auto i = static_cast<INT_PTR>(wp);
        if (i < 0 || i >= count(*s) || !lp)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = item_rect(hwnd, *s, static_cast<int>(i));
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        const int i = item_at(hwnd, *s, lparam_point(lp));
        return i < 0 ? MAKELRESULT(static_cast<WORD>(std::max(0, count(*s) - 1)), 1)
                     : MAKELRESULT(static_cast<WORD>(i), 0);
    }
    case LB_SETITEMHEIGHT:
        if (style_of(hwnd) & LBS_OWNERDRAWVARIABLE) {
            if (static_cast<INT_PTR>(wp) < 0 || static_cast<INT_PTR>(wp) >= count(*s))
                return LB_ERR;
            s->items[wp].height = LOWORD(lp);
        } else
            s->item_height = LOWORD(lp);
        redraw(hwnd, *s);
        return 0;
    case LB_GETITEMHEIGHT:
        if ((style_of(hwnd) & LBS_OWNERDRAWVARIABLE) && static_cast<INT_PTR>(wp) >= 0 &&
            static_cast<INT_PTR>(wp) < count(*s))
            return height_of(*s, static_cast<int>(wp));
        return s->item_height;
    case LB_SETCARETINDEX:
        if (static_cast<INT_PTR>(wp) < 0 || static_cast<INT_PTR>(wp) >= count(*s))
            return LB_ERR;
        s->cur = static_cast<int>(wp);
        ensure_visible(hwnd, *s, s->cur);
        redraw(hwnd, *s);
        return 0;
    case LB_GETCARETINDEX:
        return s->cur;
    case LB_SETANCHORINDEX:
        s->anchor = static_cast<int>(wp);
        return 0;
    case LB_GETANCHORINDEX:
        return s->anchor;
    case LB_SETTABSTOPS: {
        s->tabs.clear();
        const int* stops = reinterpret_cast<const int*>(lp);
        // Dialog units (a quarter of the average character width) become pixels.
        const int unit = std::max(1, static_cast<int>(LOWORD(GetDialogBaseUnits())));
        if (wp == 0)
            s->tabs.push_back(8 * unit);
        else if (wp == 1 && stops)
            s->tabs.push_back(stops[0] * unit / 4);
        else
            for (WPARAM i = 0; stops && i < wp; ++i)
                s->tabs.push_back(stops[i] * unit / 4);
        redraw(hwnd, *s);
        return TRUE;
    }
    case listbox_set_owner:
        s->owner_combo = reinterpret_cast<HWND>(wp);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ListState, listbox_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
