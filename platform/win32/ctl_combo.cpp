#include "win32/ctl_common.h"

#include <algorithm>

namespace win32::detail {
namespace {

constexpr int edit_id = 1001;
constexpr int list_id = 1000;
constexpr int button_width = 17;

struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    int drop_height = 100;
    int sel_before_drop = -1;
    int item_height = 0;
    bool in_notify = false;
};

DWORD kind(HWND h) {
    return window_style(h) & 3;
}
bool owner_draw(HWND h) {
    return (window_style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

LRESULT to_list(ComboState& s, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return s.list ? SendMessageA(s.list, msg, wp, lp) : CB_ERR;
}

int cur_sel(ComboState& s) {
    return static_cast<int>(to_list(s, LB_GETCURSEL));
}

std::string item_text(ComboState& s, int i) {
    const LRESULT n = to_list(s, LB_GETTEXTLEN, static_cast<WPARAM>(i));
    if (n < 0)
        return {};
    std::string t(static_cast<std::size_t>(n) + 1, '\0');
    to_list(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<std::size_t>(n));
    return t;
}

void sync_edit(HWND hwnd, ComboState& s) {
    const int i = cur_sel(s);
    if (s.edit) {
        s.in_notify = true;
        SetWindowTextA(s.edit, i >= 0 ? item_text(s, i).c_str() : "");
        SendMessageA(s.edit, EM_SETSEL, 0, -1);
        s.in_notify = false;
    } else {
        DefWindowProcA(hwnd, WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(i >= 0 && !owner_draw(hwnd) ? item_text(s, i).c_str() : ""));
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

RECT field_rect(HWND hwnd) {
    RECT c;
    GetClientRect(hwnd, &c);
    if (kind(hwnd) == CBS_SIMPLE) {
        return RECT{0, 0, c.right, std::min<LONG>(c.bottom, 0) + 0};
    }
    return RECT{2, 2, c.right - button_width - 2, c.bottom - 2};
}

RECT button_rect(HWND hwnd) {
    RECT c;
    GetClientRect(hwnd, &c);
    return RECT{c.right - button_width - 2, 2, c.right - 2, c.bottom - 2};
}

void close_up(HWND hwnd, ComboState& s, bool chosen) {
    if (!s.dropped)
        return;
    s.dropped = false;
    if (GetCapture() == s.list)
        ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    const int now = cur_sel(s);
    if (!chosen && now != s.sel_before_drop) {
        to_list(s, LB_SETCURSEL, static_cast<WPARAM>(s.sel_before_drop));
        sync_edit(hwnd, s);
    }
    notify_command(hwnd, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    notify_command(hwnd, CBN_CLOSEUP);
    if (chosen && now != s.sel_before_drop)
        notify_command(hwnd, CBN_SELCHANGE);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void drop(HWND hwnd, ComboState& s) {
    if (s.dropped || kind(hwnd) == CBS_SIMPLE || !s.list)
        return;
    notify_command(hwnd, CBN_DROPDOWN);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const int count = static_cast<int>(to_list(s, LB_GETCOUNT));
    const int ih = std::max(1, static_cast<int>(to_list(s, LB_GETITEMHEIGHT, 0)));
    int h = std::min(s.drop_height, std::max(1, count) * ih + 2);
    h = std::max(h, ih + 2);
    SetWindowPos(s.list, HWND_TOP, wr.left, wr.bottom, wr.right - wr.left, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.dropped = true;
    s.sel_before_drop = cur_sel(s);
    const int sel = cur_sel(s);
    if (sel >= 0)
        to_list(s, LB_SETTOPINDEX, static_cast<WPARAM>(sel));
    InvalidateRect(hwnd, nullptr, FALSE);
}

void step(HWND hwnd, ComboState& s, int delta, bool absolute) {
    const int count = static_cast<int>(to_list(s, LB_GETCOUNT));
    if (count == 0)
        return;
    const int cur = cur_sel(s);
    int to = absolute ? delta : (cur < 0 ? 0 : cur + delta);
    to = std::clamp(to, 0, count - 1);
    if (to == cur)
        return;
    to_list(s, LB_SETCURSEL, static_cast<WPARAM>(to));
    sync_edit(hwnd, s);
    if (!s.dropped)
        notify_command(hwnd, CBN_SELCHANGE);
}

void paint_combo(HWND hwnd, ComboState& s) {
    Painter p(hwnd);
    if (kind(hwnd) == CBS_SIMPLE) {
        FillRect(p.hdc, &p.client, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    RECT outer = p.client;
    DrawEdge(p.hdc, &outer, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH bg = control_colors(hwnd, p.hdc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    FillRect(p.hdc, &outer, bg);
    RECT br = button_rect(hwnd);
    draw_button_face(p.hdc, br, s.dropped, false);
    draw_arrow(p.hdc, s.dropped ? rect_offset_by(br, 1, 1) : br, 1, enabled);
    if (kind(hwnd) != CBS_DROPDOWNLIST)
        return;
    RECT fr = field_rect(hwnd);
    const bool focused = GetFocus() == hwnd && !s.dropped;
    const int sel = cur_sel(s);
    if (owner_draw(hwnd)) {
        UINT state = ODS_COMBOBOXEDIT;
        if (focused)
            state |= ODS_SELECTED | ODS_FOCUS;
        if (!enabled)
            state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{
            ODT_COMBOBOX,
            static_cast<UINT>(GetDlgCtrlID(hwnd)),
            static_cast<UINT>(sel),
            ODA_DRAWENTIRE,
            state,
            hwnd,
            p.hdc,
            fr,
            sel >= 0 ? static_cast<ULONG_PTR>(to_list(s, LB_GETITEMDATA, static_cast<WPARAM>(sel))) : 0};
        SendMessageA(control_parent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (focused) {
        FillRect(p.hdc, &fr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(p.hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(p.hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    HGDIOBJ oldFont = SelectObject(p.hdc, control_font(s.font));
    SetBkMode(p.hdc, TRANSPARENT);
    const std::string t = sel >= 0 ? item_text(s, sel) : "";
    RECT tr{fr.left + 2, fr.top, fr.right, fr.bottom};
    DrawText(p.hdc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (focused)
        DrawFocusRect(p.hdc, &fr);
    SelectObject(p.hdc, oldFont);
}

void create_parts(HWND hwnd, ComboState& s, const CREATESTRUCTA& cs) {
    const DWORD st = cs.style;
    const DWORD k = st & 3;
    const int ih = font_line_height(nullptr);
    const int field_h = ih + 8;
    DWORD list_style = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (st & CBS_SORT)
        list_style |= LBS_SORT;
    if (st & CBS_OWNERDRAWFIXED)
        list_style |= LBS_OWNERDRAWFIXED;
    if (st & CBS_OWNERDRAWVARIABLE)
        list_style |= LBS_OWNERDRAWVARIABLE;
    if (st & CBS_HASSTRINGS)
        list_style |= LBS_HASSTRINGS;
    if (k == CBS_SIMPLE) {
        s.list = CreateWindowExA(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | list_style, 0, field_h, cs.cx,
                                 std::max(ih, cs.cy - field_h), hwnd, reinterpret_cast<HMENU>(list_id),
                                 nullptr, nullptr);
    } else {
        s.drop_height = std::max(ih * 2, cs.cy - field_h);
        s.list = CreateWindowExA(WS_EX_TOOLWINDOW, WC_LISTBOX, "", WS_POPUP | list_style, 0, 0, cs.cx,
                                 s.drop_height, hwnd, nullptr, nullptr, nullptr);
        SetWindowPos(hwnd, nullptr, 0, 0, cs.cx, field_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (s.list)
        SendMessageA(s.list, listbox_set_owner, reinterpret_cast<WPARAM>(hwnd), 0);
    if (k != CBS_DROPDOWNLIST) {
        const int w = k == CBS_SIMPLE ? cs.cx : cs.cx - button_width - 4;
        s.edit = CreateWindowExA(0, WC_EDIT, cs.lpszName ? cs.lpszName : "",
                                 WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (k == CBS_SIMPLE ? WS_BORDER : 0u),
                                 k == CBS_SIMPLE ? 0 : 3, k == CBS_SIMPLE ? 0 : 3,
                                 w - (k == CBS_SIMPLE ? 0 : 3), field_h - (k == CBS_SIMPLE ? 0 : 6), hwnd,
                                 reinterpret_cast<HMENU>(edit_id), nullptr, nullptr);
    }
}

} // namespace

static LRESULT combo_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ComboState* s) {
    switch (msg) {
    case WM_NCCREATE: {
        // Scroll bars belong to the list, not to the box itself.
        const LONG_PTR st = GetWindowLongPtrA(hwnd, GWL_STYLE);
        SetWindowLongPtrA(hwnd, GWL_STYLE, st & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_CREATE:
        create_parts(hwnd, *s, *reinterpret_cast<const CREATESTRUCTA*>(lp));
        return 0;
    case WM_DESTROY:
        if (s->list && kind(hwnd) != CBS_SIMPLE)
            DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_PAINT:
        paint_combo(hwnd, *s);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (s->edit)
            SendMessageA(s->edit, WM_SETFONT, wp, lp);
        if (s->list)
            SendMessageA(s->list, WM_SETFONT, wp, lp);
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
        if (s->edit)
            return SendMessageA(s->edit, WM_SETTEXT, wp, lp);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (s->edit)
            return SendMessageA(s->edit, msg, wp, lp);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS |
               ((s->dropped && lp &&
                 (reinterpret_cast<const MSG*>(lp)->wParam == VK_RETURN ||
                  reinterpret_cast<const MSG*>(lp)->wParam == VK_ESCAPE))
                    ? DLGC_WANTMESSAGE
                    : 0);
    case WM_SETFOCUS:
        if (s->edit) {
            SetFocus(s->edit);
            SendMessageA(s->edit, EM_SETSEL, 0, -1);
        } else {
            InvalidateRect(hwnd, nullptr, FALSE);
            notify_command(hwnd, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wp);
        if (to == s->edit || to == s->list)
            return 0;
        close_up(hwnd, *s, false);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (!s->edit)
            notify_command(hwnd, CBN_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!s->edit)
            SetFocus(hwnd);
        if (s->dropped)
            close_up(hwnd, *s, false);
        else if (kind(hwnd) == CBS_DROPDOWNLIST || point_in(button_rect(hwnd), lparam_point(lp)))
            drop(hwnd, *s);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool alt = msg == WM_SYSKEYDOWN;
        if (wp == VK_F4 || (alt && (wp == VK_DOWN || wp == VK_UP))) {
            if (s->dropped)
                close_up(hwnd, *s, true);
            else
                drop(hwnd, *s);
            return 0;
        }
        if (alt)
            return DefWindowProcA(hwnd, msg, wp, lp);
        switch (wp) {
        case VK_RETURN:
            close_up(hwnd, *s, true);
            return 0;
        case VK_ESCAPE:
            close_up(hwnd, *s, false);
            return 0;
        case VK_UP:
        case VK_LEFT:
            step(hwnd, *s, -1, false);
            return 0;
        case VK_DOWN:
        case VK_RIGHT:
            step(hwnd, *s, 1, false);
            return 0;
        case VK_HOME:
            if (!s->edit)
                step(hwnd, *s, 0, true);
            return 0;
        case VK_END:
            if (!s->edit)
                step(hwnd, *s, static_cast<int>(to_list(*s, LB_GETCOUNT)) - 1, true);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR:
        if (!s->edit && wp >= 0x20) {
            const int before = cur_sel(*s);
            SendMessageA(s->list, WM_CHAR, wp, lp);
            if (cur_sel(*s) != before) {
                sync_edit(hwnd, *s);
                if (!s->dropped)
                    notify_command(hwnd, CBN_SELCHANGE);
            }
        }
        return 0;
    case combo_list_done:
        close_up(hwnd, *s, wp != 0);
        return 0;
    case WM_COMMAND: {
        const HWND from = reinterpret_cast<HWND>(lp);
        const UINT code = HIWORD(wp);
        if (from == s->list) {
            if (code == LBN_SELCHANGE) {
                sync_edit(hwnd, *s);
                if (!s->dropped)
                    notify_command(hwnd, CBN_SELCHANGE);
            } else if (code == LBN_DBLCLK)
                notify_command(hwnd, CBN_DBLCLK);
        } else if (from == s->edit && !s->in_notify) {
            if (code == EN_CHANGE)
                notify_command(hwnd, CBN_EDITCHANGE);
            else if (code == EN_UPDATE)
                notify_command(hwnd, CBN_EDITUPDATE);
            else if (code == EN_SETFOCUS)
                notify_command(hwnd, CBN_SETFOCUS);
            else if (code == EN_KILLFOCUS && GetFocus() != hwnd) {
                close_up(hwnd, *s, false);
                notify_command(hwnd, CBN_KILLFOCUS);
            }
        }
        return 0;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
        // Owner-drawn items of the list are the combo box's items to its parent.
        UINT* type = reinterpret_cast<UINT*>(lp);
        type[0] = ODT_COMBOBOX;
        type[1] = static_cast<UINT>(GetDlgCtrlID(hwnd));
        if (msg == WM_DRAWITEM)
            reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem = hwnd;
        return SendMessageA(control_parent(hwnd), msg, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), lp);
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return SendMessageA(control_parent(hwnd), msg, wp, lp);
    case WM_ENABLE:
        if (s->edit)
            EnableWindow(s->edit, static_cast<BOOL>(wp));
        if (s->list)
            EnableWindow(s->list, static_cast<BOOL>(wp));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // ---- CB_* messages map onto the list.
    case CB_ADDSTRING:
        return to_list(*s, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING:
        return to_list(*s, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING:
        return to_list(*s, LB_DELETESTRING, wp, lp);
    case CB_RESETCONTENT:
        to_list(*s, LB_RESETCONTENT);
        if (s->edit)
            SetWindowTextA(s->edit, "");
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return to_list(*s, LB_GETCOUNT);
    case CB_GETCURSEL:
        return cur_sel(*s);
    case CB_SETCURSEL: {
        LRESULT r = to_list(*s, LB_SETCURSEL, wp);
        sync_edit(hwnd, *s);
        return r;
    }
    case CB_GETLBTEXT:
        return to_list(*s, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN:
        return to_list(*s, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA:
        return to_list(*s, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA:
        return to_list(*s, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING:
        return to_list(*s, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT:
        return to_list(*s, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
        LRESULT r = to_list(*s, LB_SELECTSTRING, wp, lp);
        if (r != CB_ERR)
            sync_edit(hwnd, *s);
        return r;
    }
    case CB_SETITEMHEIGHT:
        if (static_cast<INT_PTR>(wp) == -1) {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, LOWORD(lp) + 6,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        return to_list(*s, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
        if (static_cast<INT_PTR>(wp) == -1) {
            RECT c;
            GetClientRect(hwnd, &c);
            return c.bottom - 6;
        }
        return to_list(*s, LB_GETITEMHEIGHT, wp, lp);
    case CB_LIMITTEXT:
        if (s->edit)
            SendMessageA(s->edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return s->edit ? SendMessageA(s->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s->edit)
            return CB_ERR;
        SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
                     static_cast<SHORT>(HIWORD(lp)));
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (wp)
            drop(hwnd, *s);
        else
            close_up(hwnd, *s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp)
            return CB_ERR;
        RECT wr;
        GetWindowRect(hwnd, &wr);
        wr.bottom += s->drop_height;
        *reinterpret_cast<RECT*>(lp) = wr;
        return TRUE;
    }
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK combo_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ComboState, combo_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
