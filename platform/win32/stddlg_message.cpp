#include "win32/ctl_common.h"
#include "win32/stddlg_common.h"

#include <algorithm>
#include <vector>

namespace win32::detail {
namespace {

thread_local win32::StandardDialogHook g_hook;
constexpr UINT run_hook_msg = WM_APP + 0x3F0;

struct Running {
    StdDialog* d = nullptr;
};

INT_PTR CALLBACK std_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<StdDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<StdDialog*>(lp);
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        const SIZE want = d->init ? d->init(dlg) : SIZE{200, 100};
        RECT r{0, 0, want.cx, want.cy};
        AdjustWindowRectEx(&r, window_style(dlg), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_EXSTYLE)));
        HWND owner = GetWindow(dlg, GW_OWNER);
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner && IsWindowVisible(owner))
            GetWindowRect(owner, &area);
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(dlg, nullptr, area.left + (area.right - area.left - w) / 2,
                     area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageA(dlg, run_hook_msg, 0, 0);
        return FALSE; // `init` placed the focus
    }
    case run_hook_msg:
        if (g_hook && d)
            g_hook(d->kind, dlg);
        return TRUE;
    case WM_COMMAND:
        if (d && d->command && d->command(dlg, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)))
            return TRUE;
        return FALSE;
    default:
        if (d && d->other)
            return d->other(dlg, msg, wp, lp);
        return FALSE;
    }
}

int msgbox_icon_kind(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return 1;
    case MB_ICONQUESTION:
        return 2;
    case MB_ICONEXCLAMATION:
        return 3;
    case MB_ICONASTERISK:
        return 4;
    default:
        return 0;
    }
}

void draw_icon(HDC hdc, const RECT& r, int kind) {
    const COLORREF fill = kind == 1 ? RGB(200, 0, 0) : kind == 3 ? RGB(240, 200, 0) : RGB(0, 64, 192);
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(hdc, b);
    HGDIOBJ op = SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (kind == 3) {
        POINT tri[3] = {{(r.left + r.right) / 2, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
        Polygon(hdc, tri, 3);
    } else {
        Ellipse(hdc, r.left, r.top, r.right, r.bottom);
    }
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    DeleteObject(b);
    const char* glyph = kind == 1 ? "X" : kind == 2 ? "?" : kind == 3 ? "!" : "i";
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, kind == 3 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    RECT tr = r;
    if (kind == 3)
        tr.top += 6;
    DrawText(hdc, glyph, 1, &tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

} // namespace

INT_PTR run_std_dialog(HWND owner, StdDialog& d) {
    win32::DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 100,
                                   50, d.title.c_str());
    return DialogBoxIndirectParamA(nullptr, t.get(), owner, std_proc, reinterpret_cast<LPARAM>(&d));
}

HWND add_control(HWND dlg, const char* cls, const char* text, int id, DWORD style, int x, int y, int w, int h,
                 DWORD exStyle) {
    HWND c = CreateWindowExA(exStyle, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!c)
        return nullptr;
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (LRESULT f = SendMessageA(dlg, WM_GETFONT, 0, 0))
        SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), FALSE);
    return c;
}

int text_extent(HWND dlg, const std::string& text, int wrap_width, int* height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old =
        SelectObject(dc, control_font(reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0))));
    RECT r{0, 0, wrap_width, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (height)
        *height = r.bottom;
    return r.right;
}

} // namespace win32::detail

using namespace win32::detail;

namespace win32 {
void set_standard_dialog_hook(StandardDialogHook hook) {
    g_hook = std::move(hook);
}
} // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{IDOK, "OK"}, {IDCANCEL, "Annulla"}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{IDABORT, "&Interrompi"}, {IDRETRY, "&Riprova"}, {IDIGNORE, "&Ignora"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{IDYES, "&Sì"}, {IDNO, "&No"}, {IDCANCEL, "Annulla"}};
        break;
    case MB_YESNO:
        buttons = {{IDYES, "&Sì"}, {IDNO, "&No"}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{IDRETRY, "&Riprova"}, {IDCANCEL, "Annulla"}};
        break;
    case MB_CANCELTRYCONTINUE:
        buttons = {{IDCANCEL, "Annulla"}, {IDTRYAGAIN, "&Riprova"}, {IDCONTINUE, "&Continua"}};
        break;
    default:
        buttons = {{IDOK, "OK"}};
        break;
    }
    if (type & MB_HELP)
        buttons.push_back({IDHELP, "Help"});
    const std::size_t def = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    const bool has_cancel =
        std::any_of(buttons.begin(), buttons.end(), [](const Button& b) { return b.id == IDCANCEL; });
    const int icon = msgbox_icon_kind(type);
    const std::string message = text ? text : "";
    constexpr int icon_id = 20, text_id = 0xFFFF;

    StdDialog d;
    d.kind = "message";
    d.title = caption ? caption : "Error";
    d.init = [&](HWND dlg) -> SIZE {
        int th = 0;
        const int tw = text_extent(dlg, message, 360, &th);
        const int left = icon ? 60 : 16;
        const int bw = 75, bh = 23, gap = 8;
        const int buttons_w = static_cast<int>(buttons.size()) * (bw + gap) - gap;
        const int w = std::max(left + tw + 16, buttons_w + 32);
        const int body = std::max(th, icon ? 32 : 0);
        if (icon)
            add_control(dlg, WC_STATIC, "", icon_id, SS_OWNERDRAW, 16, 14, 32, 32);
        add_control(dlg, WC_STATIC, message.c_str(), text_id, SS_LEFT | SS_NOPREFIX, left,
                    14 + (body - th) / 2, tw + 4, th);
        int x = (w - buttons_w) / 2;
        const int y = 14 + body + 16;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            add_control(dlg, WC_BUTTON, buttons[i].label, buttons[i].id,
                        WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0u),
                        x, y, bw, bh);
            x += bw + gap;
        }
        SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(buttons[def].id), 0);
        SetFocus(GetDlgItem(dlg, buttons[def].id));
        return SIZE{w, y + bh + 12};
    };
    const bool has_no =
        std::any_of(buttons.begin(), buttons.end(), [](const Button& b) { return b.id == IDNO; });
    d.command = [&](HWND dlg, WORD id, WORD, HWND) {
        if (id == IDCANCEL && !has_cancel) {
            // Esc answers No where there is no Cancel, closes a lone OK box as OK, and otherwise
            // does nothing: it never picks an answer that changes something.
            if (has_no)
                EndDialog(dlg, IDNO);
            else if (buttons.size() == 1)
                EndDialog(dlg, buttons[0].id);
            return true;
        }
        for (const Button& b : buttons)
            if (b.id == id) {
                if (id == IDHELP) {
                    return true;
                }
                EndDialog(dlg, id);
                return true;
            }
        return false;
    };
    d.other = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (dis->CtlID == icon_id) {
                draw_icon(dis->hDC, dis->rcItem, icon);
                return TRUE;
            }
        }
        return FALSE;
    };
    const INT_PTR r = run_std_dialog(owner, d);
    return static_cast<int>(r);
}
