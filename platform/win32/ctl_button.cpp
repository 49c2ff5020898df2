#include "win32/ctl_common.h"

namespace win32::detail {
namespace {

struct ButtonState {
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool tracking = false;
    bool space_down = false;
    HANDLE image = nullptr;
};

DWORD type_of(HWND hwnd) {
    return window_style(hwnd) & BS_TYPEMASK;
}

bool is_radio(DWORD t) {
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool is_check(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

void set_check(HWND hwnd, ButtonState& s, UINT check) {
    const DWORD t = type_of(hwnd);
    if (!is_check(t) && !is_radio(t))
        return;
    if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE)
        check = BST_CHECKED;
    if (s.check != check) {
        s.check = check;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    // A checked radio button is the one tab stop of its group.
    if (is_radio(t)) {
        LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        const LONG_PTR want = check ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        if (want != style)
            SetWindowLongPtrA(hwnd, GWL_STYLE, want);
    }
}

// Unchecks the other automatic radio buttons of the group `hwnd` belongs to.
void uncheck_group(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The group starts at the nearest WS_GROUP sibling at or before hwnd and ends before the next one.
    HWND first = hwnd;
    for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (window_style(h) & WS_GROUP)
            break;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (window_style(h) & WS_GROUP))
            break;
        if (h != hwnd) {
            char cls[16]{};
            GetClassNameA(h, cls, sizeof cls);
            if (std::string(cls) == WC_BUTTON && type_of(h) == BS_AUTORADIOBUTTON)
                SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

void click(HWND hwnd, ButtonState& s) {
    const DWORD t = type_of(hwnd);
    if (t == BS_AUTOCHECKBOX)
        set_check(hwnd, s, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (t == BS_AUTO3STATE)
        set_check(hwnd, s, (s.check + 1) % 3);
    else if (t == BS_AUTORADIOBUTTON) {
        set_check(hwnd, s, BST_CHECKED);
        uncheck_group(hwnd);
    }
    notify_command(hwnd, BN_CLICKED);
}

void paint_button(HWND hwnd, ButtonState& s) {
    Painter p(hwnd);
    const DWORD style = window_style(hwnd);
    const DWORD t = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool focused = GetFocus() == hwnd;
    RECT r = p.client;
    if (t == BS_OWNERDRAW) {
        UINT state = 0;
        if (s.pushed)
            state |= ODS_SELECTED;
        if (!enabled)
            state |= ODS_DISABLED;
        if (focused)
            state |= ODS_FOCUS;
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, state, hwnd, p.hdc, r, 0};
        SendMessageA(control_parent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const bool pushlike = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
    HBRUSH bg = control_colors(hwnd, p.hdc, pushlike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    HGDIOBJ oldFont = SelectObject(p.hdc, control_font(s.font));
    const std::string text = window_text(hwnd);
    if (pushlike) {
        const bool down = s.pushed || (s.check == BST_CHECKED && (style & BS_PUSHLIKE));
        draw_button_face(p.hdc, r, down, t == BS_DEFPUSHBUTTON);
        RECT tr = r;
        if (down)
            tr = rect_offset_by(tr, 1, 1);
        SetTextColor(p.hdc, GetSysColor(COLOR_BTNTEXT));
        draw_label(p.hdc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
        if (focused) {
            RECT f{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            DrawFocusRect(p.hdc, &f);
        }
    } else if (t == BS_GROUPBOX) {
        // The inside stays untouched: the controls of the group lie there.
        const int h = font_line_height(s.font);
        RECT frame{r.left, r.top + h / 2, r.right, r.bottom};
        DrawEdge(p.hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            SIZE sz{};
            RECT calc{0, 0, 0, 0};
            DrawText(p.hdc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
            sz.cx = calc.right;
            RECT tr{r.left + 8, r.top, r.left + 8 + sz.cx + 4, r.top + h};
            FillRect(p.hdc, &tr, bg);
            tr.left += 2;
            draw_label(p.hdc, text, tr, DT_LEFT | DT_SINGLELINE, enabled);
        }
    } else {
        FillRect(p.hdc, &r, bg);
        const int box = 13;
        const bool left_text = (style & BS_LEFTTEXT) != 0;
        const int by = (r.top + r.bottom - box) / 2;
        RECT b =
            left_text ? RECT{r.right - box, by, r.right, by + box} : RECT{r.left, by, r.left + box, by + box};
        if (is_radio(t)) {
            HGDIOBJ oldPen = SelectObject(p.hdc, GetStockObject(NULL_PEN));
            HGDIOBJ oldBrush = SelectObject(p.hdc, GetSysColorBrush(COLOR_BTNSHADOW));
            Ellipse(p.hdc, b.left, b.top, b.right, b.bottom);
            SelectObject(p.hdc, GetSysColorBrush(enabled && !s.pushed ? COLOR_WINDOW : COLOR_BTNFACE));
            Ellipse(p.hdc, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
            if (s.check) {
                SelectObject(p.hdc, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                Ellipse(p.hdc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
            }
            SelectObject(p.hdc, oldBrush);
            SelectObject(p.hdc, oldPen);
        } else {
            RECT inner = b;
            DrawEdge(p.hdc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            const bool gray = s.check == BST_INDETERMINATE || !enabled || s.pushed;
            FillRect(p.hdc, &inner, GetSysColorBrush(gray ? COLOR_BTNFACE : COLOR_WINDOW));
            if (s.check) {
                HBRUSH mark = GetSysColorBrush(s.check == BST_INDETERMINATE || !enabled ? COLOR_BTNSHADOW
                                                                                        : COLOR_WINDOWTEXT);
                // A tick of three-pixel-high columns.
                const int x0 = inner.left + 1, y0 = inner.top + 3;
                for (int i = 0; i < 7; ++i) {
                    const int y = i < 3 ? y0 + 1 + i : y0 + 3 - (i - 2);
                    RECT col{x0 + i, y, x0 + i + 1, y + 3};
                    FillRect(p.hdc, &col, mark);
                }
            }
        }
        RECT tr = left_text ? RECT{r.left, r.top, r.right - box - 4, r.bottom}
                            : RECT{r.left + box + 4, r.top, r.right, r.bottom};
        UINT fmt = DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
        draw_label(p.hdc, text, tr, fmt, enabled);
        if (focused && !text.empty()) {
            RECT calc{0, 0, 0, 0};
            DrawText(p.hdc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
            const int th = calc.bottom;
            RECT f{tr.left - 1, (tr.top + tr.bottom - th) / 2 - 1, tr.left + calc.right + 1,
                   (tr.top + tr.bottom + th) / 2 + 1};
            DrawFocusRect(p.hdc, &f);
        }
    }
    SelectObject(p.hdc, oldFont);
}

} // namespace

static LRESULT button_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, ButtonState* s) {
    switch (msg) {
    case WM_PAINT:
        paint_button(hwnd, *s);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
    case WM_GETFONT:
        return font_message(hwnd, msg, wp, lp, s->font);
    case WM_GETDLGCODE: {
        const DWORD t = type_of(hwnd);
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (is_radio(t))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
        return type_of(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        if (window_style(hwnd) & BS_NOTIFY)
            notify_command(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s->pushed || s->space_down) {
            s->pushed = s->space_down = false;
        }
        if (s->tracking) {
            s->tracking = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        if (window_style(hwnd) & BS_NOTIFY)
            notify_command(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
        if (type_of(hwnd) == BS_GROUPBOX)
            return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        s->tracking = true;
        s->pushed = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT c;
            GetClientRect(hwnd, &c);
            const bool in = GET_X_LPARAM(lp) >= 0 && GET_Y_LPARAM(lp) >= 0 && GET_X_LPARAM(lp) < c.right &&
                            GET_Y_LPARAM(lp) < c.bottom;
            if (in != s->pushed) {
                s->pushed = in;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            const bool fire = s->pushed;
            s->tracking = false;
            s->pushed = false;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            if (fire)
                click(hwnd, *s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (s->tracking) {
            s->tracking = false;
            s->pushed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && !s->space_down) {
            s->space_down = true;
            s->pushed = true;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && s->space_down) {
            s->space_down = false;
            s->pushed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            click(hwnd, *s);
        }
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            click(hwnd, *s);
        return 0;
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK:
        set_check(hwnd, *s, static_cast<UINT>(wp));
        return 0;
    case BM_GETSTATE:
        return s->check | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s->pushed = wp != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        style = (style & ~static_cast<LONG_PTR>(0xFFFF)) | static_cast<LONG_PTR>(wp & 0xFFFF);
        SetWindowLongPtrA(hwnd, GWL_STYLE, style);
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<ButtonState, button_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
