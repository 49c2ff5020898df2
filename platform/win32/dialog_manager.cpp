#include "vqcore/utf8.h"
#include "win32/ctl_common.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace win32::detail {
namespace {

struct DialogState {
    HFONT font = nullptr;
    bool own_font = false;
    int unit_x = 6; // average character width of the dialog font
    int unit_y = 13;
    bool ended = false;
    INT_PTR result = 0;
    HWND saved_focus = nullptr;
    int def_id = 0;
};

DialogState* dlg_state(HWND hwnd) {
    return reinterpret_cast<DialogState*>(GetWindowLongPtrA(hwnd, dialog_state_offset));
}

// Windows of other classes get the manager state too when their extra bytes have room for it.
DialogState* ensure_state(HWND dlg) {
    if (auto* s = dlg_state(dlg))
        return s;
    auto* s = new DialogState();
    SetWindowLongPtrA(dlg, dialog_state_offset, reinterpret_cast<LONG_PTR>(s));
    if (dlg_state(dlg) != s) {
        delete s;
        return nullptr;
    }
    return s;
}

struct ItemDesc {
    DWORD style = 0, ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string cls, text;
    std::vector<BYTE> extra;
};

struct DialogDesc {
    DWORD style = 0, ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu, cls, title, face;
    WORD menu_ord = 0;
    int point_size = 0;
    int weight = 0;
    bool italic = false;
    std::vector<ItemDesc> items;
};

// Reads a template: the plain layout or the extended one (signature 0xFFFF).
class Reader {
public:
    explicit Reader(const BYTE* p) : base_(p), p_(p) {}
    WORD word() {
        WORD v;
        std::memcpy(&v, p_, 2);
        p_ += 2;
        return v;
    }
    DWORD dword() {
        DWORD v;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    short sh() { return static_cast<short>(word()); }
    BYTE byte() { return *p_++; }
    std::string wstr() {
        std::string out;
        for (;;) {
            char32_t c = word();
            if (c == 0)
                break;
            if (c >= 0xD800 && c < 0xDC00) {
                const char32_t lo = word();
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            }
            utf8::append(out, c);
        }
        return out;
    }
    // A name or an ordinal: ordinal set to nonzero when 0xFFFF precedes it.
    std::string sz_or_ord(WORD& ordinal) {
        ordinal = 0;
        WORD first;
        std::memcpy(&first, p_, 2);
        if (first == 0) {
            p_ += 2;
            return {};
        }
        if (first == 0xFFFF) {
            p_ += 2;
            ordinal = word();
            return {};
        }
        return wstr();
    }
    void align(std::size_t to) {
        const auto off = static_cast<std::size_t>(p_ - base_);
        p_ += (to - off % to) % to;
    }
    const BYTE* pos() const { return p_; }
    void skip(std::size_t n) { p_ += n; }

private:
    const BYTE* base_;
    const BYTE* p_;
};

std::string class_of_ordinal(WORD ord) {
    switch (ord) {
    case 0x80:
        return WC_BUTTON;
    case 0x81:
        return WC_EDIT;
    case 0x82:
        return WC_STATIC;
    case 0x83:
        return WC_LISTBOX;
    case 0x84:
        return WC_SCROLLBAR;
    case 0x85:
        return WC_COMBOBOX;
    default:
        return {};
    }
}

DialogDesc parse(const DLGTEMPLATE* t) {
    DialogDesc d;
    Reader r(reinterpret_cast<const BYTE*>(t));
    const WORD ver = r.word(), sig = r.word();
    const bool ex = ver == 1 && sig == 0xFFFF;
    r = Reader(reinterpret_cast<const BYTE*>(t));
    WORD count = 0;
    if (ex) {
        r.skip(4);
        r.dword(); // help id
        d.ex_style = r.dword();
        d.style = r.dword();
    } else {
        d.style = r.dword();
        d.ex_style = r.dword();
    }
    count = r.word();
    d.x = r.sh();
    d.y = r.sh();
    d.cx = r.sh();
    d.cy = r.sh();
    WORD ord = 0;
    d.menu = r.sz_or_ord(ord);
    d.menu_ord = ord;
    d.cls = r.sz_or_ord(ord);
    if (ord)
        d.cls = class_of_ordinal(ord);
    d.title = r.wstr();
    if (d.style & DS_SETFONT) {
        d.point_size = r.word();
        if (ex) {
            d.weight = r.word();
            d.italic = r.byte() != 0;
            r.byte(); // character set
        }
        d.face = r.wstr();
    }
    for (WORD i = 0; i < count; ++i) {
        r.align(4);
        ItemDesc it;
        if (ex) {
            r.dword(); // help id
            it.ex_style = r.dword();
            it.style = r.dword();
        } else {
            it.style = r.dword();
            it.ex_style = r.dword();
        }
        it.x = r.sh();
        it.y = r.sh();
        it.cx = r.sh();
        it.cy = r.sh();
        it.id = ex ? r.dword() : r.word();
        it.cls = r.sz_or_ord(ord);
        if (ord)
            it.cls = class_of_ordinal(ord);
        WORD text_ord = 0;
        it.text = r.sz_or_ord(text_ord);
        const WORD extra = r.word();
        if (extra) {
            it.extra.assign(r.pos(), r.pos() + extra);
            r.skip(extra);
        }
        d.items.push_back(std::move(it));
    }
    return d;
}

void measure_font(DialogState& s) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, control_font(s.font));
    TEXTMETRICA tm{};
    GetTextMetrics(dc, &tm);
    static const char sample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{};
    GetTextExtentPoint32(dc, sample, 52, &sz);
    SelectObject(dc, old);
    DeleteDC(dc);
    s.unit_x = std::max(1, static_cast<int>((sz.cx / 26 + 1) / 2));
    s.unit_y = std::max(1, static_cast<int>(tm.tmHeight));
}

std::string lower_name(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_tab_candidate(HWND h) {
    const DWORD st = window_style(h);
    return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

std::vector<HWND> controls_of(HWND dlg) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

// The direct child of the dialog that holds `h`.
HWND top_control(HWND dlg, HWND h) {
    while (h && GetParent(h) != dlg) {
        if (!(window_style(h) & WS_CHILD))
            return nullptr;
        h = GetParent(h);
    }
    return h;
}

UINT dlg_code(HWND h, const MSG* m) {
    return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)));
}

bool is_push_button(HWND h) {
    const UINT code = dlg_code(h, nullptr);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Keeps the default-button look on the focused push button, or on the dialog's default one.
void update_default_look(HWND dlg, HWND focus) {
    HWND def = nullptr;
    if (auto* s = dlg_state(dlg); s && s->def_id)
        def = GetDlgItem(dlg, s->def_id);
    if (!def)
        for (HWND h : controls_of(dlg))
            if (dlg_code(h, nullptr) & DLGC_DEFPUSHBUTTON) {
                def = h;
                break;
            }
    HWND want = (focus && is_push_button(focus)) ? focus : def;
    for (HWND h : controls_of(dlg)) {
        const UINT code = dlg_code(h, nullptr);
        if ((code & DLGC_DEFPUSHBUTTON) && h != want)
            SendMessageA(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && h == want &&
                 (window_style(h) & BS_TYPEMASK) == BS_PUSHBUTTON)
            SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void focus_control(HWND dlg, HWND ctl, bool select_text) {
    if (!ctl)
        return;
    SetFocus(ctl);
    if (select_text && (dlg_code(ctl, nullptr) & DLGC_HASSETSEL))
        SendMessageA(ctl, EM_SETSEL, 0, -1);
    update_default_look(dlg, ctl);
}

void press(HWND dlg, HWND ctl) {
    const UINT code = dlg_code(ctl, nullptr);
    if (code & DLGC_BUTTON) {
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            focus_control(dlg, ctl, false);
        SendMessageA(ctl, BM_CLICK, 0, 0);
    } else {
        focus_control(dlg, ctl, true);
    }
}

bool do_mnemonic(HWND dlg, char32_t ch) {
    if (ch >= 0x80)
        return false;
    char c = static_cast<char>(ch);
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    const auto all = controls_of(dlg);
    for (std::size_t i = 0; i < all.size(); ++i) {
        HWND h = all[i];
        if (!is_tab_candidate(h))
            continue;
        const UINT code = dlg_code(h, nullptr);
        if (!(code & (DLGC_BUTTON | DLGC_STATIC | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        if (code & DLGC_STATIC) {
            if ((window_style(h) & SS_NOPREFIX) && !(code & DLGC_BUTTON))
                continue;
        }
        if (mnemonic_of(window_text(h)) != c)
            continue;
        if ((code & DLGC_STATIC) && !(code & DLGC_BUTTON)) {
            // A label gives the focus to the next control that takes it (a group box too).
            for (std::size_t k = i + 1; k < all.size(); ++k)
                if (is_tab_candidate(all[k]) && (window_style(all[k]) & WS_TABSTOP) &&
                    !(dlg_code(all[k], nullptr) & DLGC_STATIC)) {
                    focus_control(dlg, all[k], true);
                    return true;
                }
            return true;
        }
        press(dlg, h);
        return true;
    }
    return false;
}

void send_command(HWND dlg, int id) {
    HWND ctl = GetDlgItem(dlg, id);
    if (ctl && !IsWindowEnabled(ctl))
        return;
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(ctl));
}

HWND create_dialog(HINSTANCE instance, const DLGTEMPLATE* tmpl, HWND owner, DLGPROC proc, LPARAM init,
                   bool modal) {
    win32::register_standard_classes();
    if (!tmpl) {
        SetLastError(87); // ERROR_INVALID_PARAMETER
        return nullptr;
    }
    DialogDesc d = parse(tmpl);
    HFONT font = nullptr;
    bool own_font = false;
    if ((d.style & DS_SETFONT) && d.point_size > 0 && d.point_size != 0x7FFF) {
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(d.point_size, 96, 72);
        lf.lfWeight = d.weight ? d.weight : 400;
        lf.lfItalic = d.italic ? 1 : 0;
        std::strncpy(lf.lfFaceName, d.face.c_str(), sizeof lf.lfFaceName - 1);
        font = CreateFontIndirect(&lf);
        own_font = font != nullptr;
    }
    DialogState probe;
    probe.font = font;
    measure_font(probe);
    auto du_x = [&](int v) { return MulDiv(v, probe.unit_x, 4); };
    auto du_y = [&](int v) { return MulDiv(v, probe.unit_y, 8); };
    DWORD style = d.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD ex = d.ex_style;
    if (d.style & DS_MODALFRAME)
        ex |= WS_EX_DLGMODALFRAME;
    if (d.style & DS_CONTROL) {
        style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
        ex |= WS_EX_CONTROLPARENT;
    }
    RECT r{0, 0, du_x(d.cx), du_y(d.cy)};
    AdjustWindowRectEx(&r, style, !d.menu.empty() || d.menu_ord, ex);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int x = du_x(d.x), y = du_y(d.y);
    if (style & WS_CHILD) {
        // Positions of child dialogs are relative to the parent's client area already.
    } else if ((d.style & DS_CENTER) || (d.x == 0 && d.y == 0)) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner && IsWindowVisible(owner))
            GetWindowRect(owner, &area);
        x = area.left + (area.right - area.left - w) / 2;
        y = area.top + (area.bottom - area.top - h) / 2;
    } else if (owner) {
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        x += o.x;
        y += o.y;
    }
    const std::string cls = d.cls.empty() ? std::string(WC_DIALOG) : d.cls;
    HWND dlg = CreateWindowExA(ex, cls.c_str(), d.title.c_str(), style, x, y, w, h, owner, nullptr, instance,
                               reinterpret_cast<LPVOID>(init));
    if (!dlg) {
        if (own_font)
            DeleteObject(font);
        return nullptr;
    }
    auto* s = ensure_state(dlg);
    if (s) {
        s->font = font;
        s->own_font = own_font;
        s->unit_x = probe.unit_x;
        s->unit_y = probe.unit_y;
    }
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    (void)modal;
    for (const ItemDesc& it : d.items) {
        const int ix = du_x(it.x), iy = du_y(it.y), iw = du_x(it.cx), ih = du_y(it.cy);
        // An up-down control takes its buddy once it stands in tab order, below.
        const bool autobuddy = (it.style & UDS_AUTOBUDDY) && lower_name(it.cls) == lower_name(UPDOWN_CLASS);
        const DWORD style = autobuddy ? it.style & ~static_cast<DWORD>(UDS_AUTOBUDDY) : it.style;
        HWND ctl = CreateWindowExA(it.ex_style | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(),
                                   style | WS_CHILD, ix, iy, iw, ih, dlg,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)), instance,
                                   it.extra.empty() ? nullptr : const_cast<BYTE*>(it.extra.data()));
        if (!ctl) {
            if (d.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dlg);
            return nullptr;
        }
        // Template order is tab order: each new control goes below the ones before it.
        SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (autobuddy) {
            SetWindowLongPtrA(ctl, GWL_STYLE, GetWindowLongPtrA(ctl, GWL_STYLE) | UDS_AUTOBUDDY);
            SendMessageA(ctl, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetWindow(ctl, GW_HWNDPREV)), 0);
        }
        if (font)
            SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (font)
        SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The template's default button stays the default when the focus visits other push buttons.
    if (s && !s->def_id)
        for (HWND h : controls_of(dlg))
            if (dlg_code(h, nullptr) & DLGC_DEFPUSHBUTTON) {
                s->def_id = GetDlgCtrlID(h);
                break;
            }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    const INT_PTR focus_default =
        proc ? proc(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init)
             : SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
    if (!IsWindow(dlg))
        return nullptr;
    if (focus_default && first && !(style & WS_CHILD))
        focus_control(dlg, GetNextDlgTabItem(dlg, nullptr, FALSE), true);
    else
        update_default_look(dlg, GetFocus());
    if ((d.style & WS_VISIBLE) && !modal)
        ShowWindow(dlg, SW_SHOW);
    return dlg;
}

// The seven colour requests a control sends its parent before it paints (WM_CTLCOLORMSGBOX to
// WM_CTLCOLORSTATIC).
bool is_ctlcolor(UINT msg) {
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

} // namespace

LRESULT CALLBACK dialog_class_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefDlgProcA(hwnd, msg, wp, lp);
}

} // namespace win32::detail

using namespace win32::detail;

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
        ensure_state(dlg);
    if (msg == WM_NCDESTROY) {
        if (auto* s = dlg_state(dlg)) {
            if (s->own_font)
                DeleteObject(s->font);
            delete s;
            SetWindowLongPtrA(dlg, dialog_state_offset, 0);
        }
        return DefWindowProcA(dlg, msg, wp, lp);
    }
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dlg, msg, wp, lp);
        if (handled) {
            if (is_ctlcolor(msg))
                return handled;
            switch (msg) {
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_INITDIALOG:
                return handled;
            default:
                return IsWindow(dlg) ? GetWindowLongPtrA(dlg, DWLP_MSGRESULT) : 0;
            }
        }
        if (!IsWindow(dlg))
            return 0;
    }
    auto* s = dlg_state(dlg);
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT c;
        GetClientRect(dlg, &c);
        HDC hdc = reinterpret_cast<HDC>(wp);
        HBRUSH b =
            reinterpret_cast<HBRUSH>(SendMessageA(dlg, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(dlg)));
        FillRect(hdc, &c, b ? b : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_SETFONT:
        if (s)
            s->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    case WM_CLOSE:
        send_command(dlg, IDCANCEL);
        return 0;
    case WM_ACTIVATE:
        if (s) {
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(dlg, f))
                    s->saved_focus = f;
            } else if (s->saved_focus && IsWindow(s->saved_focus) && IsChild(dlg, s->saved_focus)) {
                SetFocus(s->saved_focus);
                return 0;
            }
        }
        return DefWindowProcA(dlg, msg, wp, lp);
    case WM_SETFOCUS:
        if (HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE))
            focus_control(dlg, first, true);
        return 0;
    case DM_GETDEFID:
        if (s && s->def_id)
            return MAKELRESULT(static_cast<WORD>(s->def_id), DC_HASDEFID);
        for (HWND h : controls_of(dlg))
            if ((window_style(h) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                (dlg_code(h, nullptr) & DLGC_DEFPUSHBUTTON))
                return MAKELRESULT(static_cast<WORD>(GetDlgCtrlID(h)), DC_HASDEFID);
        return 0;
    case DM_SETDEFID:
        if (s)
            s->def_id = static_cast<int>(wp);
        update_default_look(dlg, GetFocus());
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND to = nullptr;
        if (LOWORD(lp))
            to = reinterpret_cast<HWND>(wp);
        else
            to = GetNextDlgTabItem(dlg, top_control(dlg, GetFocus()), wp != 0);
        focus_control(dlg, to, true);
        return 0;
    }
    default:
        return is_ctlcolor(msg) ? 0 : DefWindowProcA(dlg, msg, wp, lp);
    }
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init) {
    return create_dialog(instance, tmpl, parent, proc, init, false);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init) {
    // The owner is the top-level window of `parent`.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND dlg = create_dialog(instance, tmpl, owner, proc, init, true);
    if (!dlg)
        return -1;
    auto* s = dlg_state(dlg);
    const bool disable_owner = owner && IsWindowEnabled(owner);
    if (disable_owner)
        EnableWindow(owner, FALSE);
    if (s && !s->ended) {
        ShowWindow(dlg, SW_SHOW);
        SetActiveWindow(dlg);
        if (!GetFocus() || !IsChild(dlg, GetFocus()))
            if (HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE))
                focus_control(dlg, first, true);
    }
    MSG m{};
    while (IsWindow(dlg) && s && !s->ended) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    const INT_PTR result = (IsWindow(dlg) && s) ? s->result : (s ? s->result : -1);
    if (disable_owner)
        EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) {
        if (owner && IsWindow(owner))
            SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
    auto* s = IsWindow(dlg) ? dlg_state(dlg) : nullptr;
    if (!s)
        return FALSE;
    s->ended = true;
    s->result = result;
    ShowWindow(dlg, SW_HIDE);
    PostMessageA(dlg, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    auto all = controls_of(dlg);
    if (all.empty())
        return nullptr;
    if (previous)
        std::reverse(all.begin(), all.end());
    std::size_t start = 0;
    if (ctl) {
        auto it = std::find(all.begin(), all.end(), top_control(dlg, ctl));
        if (it != all.end())
            start = static_cast<std::size_t>(it - all.begin()) + 1;
    }
    for (std::size_t k = 0; k < all.size(); ++k) {
        HWND h = all[(start + k) % all.size()];
        if (is_tab_candidate(h) && (window_style(h) & WS_TABSTOP))
            return h;
    }
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    auto all = controls_of(dlg);
    ctl = top_control(dlg, ctl);
    auto it = std::find(all.begin(), all.end(), ctl);
    if (it == all.end())
        return nullptr;
    // The group: from the last WS_GROUP at or before ctl up to the next WS_GROUP.
    std::size_t i = static_cast<std::size_t>(it - all.begin());
    std::size_t first = i;
    while (first > 0 && !(window_style(all[first]) & WS_GROUP))
        --first;
    std::size_t last = i + 1;
    while (last < all.size() && !(window_style(all[last]) & WS_GROUP))
        ++last;
    const std::size_t n = last - first;
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t pos = previous ? first + (i - first + n - k) % n : first + (i - first + k) % n;
        if (is_tab_candidate(all[pos]))
            return all[pos];
    }
    return ctl;
}

BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
    if (!dlg || !msg || !IsWindow(dlg))
        return FALSE;
    if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const UINT code = dlg_code(msg->hwnd, msg);
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            {
                HWND cur = top_control(dlg, GetFocus());
                focus_control(dlg, GetNextDlgTabItem(dlg, cur, GetKeyState(VK_SHIFT) < 0), true);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            HWND cur = top_control(dlg, GetFocus());
            HWND to = GetNextDlgGroupItem(dlg, cur, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (to && to != cur) {
                const UINT to_code = dlg_code(to, nullptr);
                focus_control(dlg, to, true);
                if ((to_code & DLGC_RADIOBUTTON) && (window_style(to) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(to, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND f = GetFocus();
            if (f && IsChild(dlg, f) && is_push_button(f) && IsWindowEnabled(f)) {
                SendMessageA(f, BM_CLICK, 0, 0);
                return TRUE;
            }
            const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
            send_command(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
            return TRUE;
        }
        case VK_ESCAPE:
            send_command(dlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        const UINT code = dlg_code(msg->hwnd, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)
            return TRUE;
        if (do_mnemonic(dlg, static_cast<char32_t>(msg->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (do_mnemonic(dlg, static_cast<char32_t>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dlg, LPRECT rect) {
    auto* s = IsWindow(dlg) ? dlg_state(dlg) : nullptr;
    if (!rect)
        return FALSE;
    const int ux = s ? s->unit_x : LOWORD(GetDialogBaseUnits());
    const int uy = s ? s->unit_y : HIWORD(GetDialogBaseUnits());
    rect->left = MulDiv(rect->left, ux, 4);
    rect->right = MulDiv(rect->right, ux, 4);
    rect->top = MulDiv(rect->top, uy, 8);
    rect->bottom = MulDiv(rect->bottom, uy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    DialogState s;
    s.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    measure_font(s);
    return MAKELONG(static_cast<WORD>(s.unit_x), static_cast<WORD>(s.unit_y));
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = GetDlgItem(dlg, id);
    return h ? SendMessageA(h, msg, wp, lp) : 0;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
    HWND h = GetDlgItem(dlg, id);
    return h ? SetWindowTextA(h, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR text, int maxCount) {
    HWND h = GetDlgItem(dlg, id);
    if (!h) {
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(h, text, maxCount));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    const std::string t = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dlg, id, t.c_str());
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND h = GetDlgItem(dlg, id);
    if (!h)
        return 0;
    std::string t = window_text(h);
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool neg = false;
    if (isSigned && i < t.size() && (t[i] == '-' || t[i] == '+'))
        neg = t[i++] == '-';
    if (i >= t.size() || t[i] < '0' || t[i] > '9')
        return 0;
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > 0xFFFFFFFFLL)
            return 0;
    }
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    if (i != t.size())
        return 0;
    if (neg)
        v = -v;
    if (isSigned && (v > 0x7FFFFFFFLL || v < -0x80000000LL))
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(static_cast<long long>(v) & 0xFFFFFFFFLL);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND h = GetDlgItem(dlg, id);
    if (!h)
        return FALSE;
    SendMessageA(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND h = GetDlgItem(dlg, id);
    return h ? static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    bool any = false;
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(dlg, id)) {
            SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            any = true;
        }
    return any ? TRUE : FALSE;
}

namespace win32 {

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, short x, short y, short cx, short cy,
                                             const char* title, WORD pointSize, const char* font) {
    if (font)
        style |= DS_SETFONT;
    auto dw = [&](DWORD v) {
        words_.push_back(static_cast<WORD>(v & 0xFFFF));
        words_.push_back(static_cast<WORD>(v >> 16));
    };
    dw(style);
    dw(0);
    words_.push_back(0); // item count, updated by add()
    words_.push_back(static_cast<WORD>(x));
    words_.push_back(static_cast<WORD>(y));
    words_.push_back(static_cast<WORD>(cx));
    words_.push_back(static_cast<WORD>(cy));
    words_.push_back(0); // no menu
    words_.push_back(0); // the dialog class
    add_string(title);
    if (font) {
        words_.push_back(pointSize);
        add_string(font);
    }
}

DialogTemplateBuilder& DialogTemplateBuilder::add(const char* className, const char* text, WORD id,
                                                  DWORD style, short x, short y, short cx, short cy,
                                                  DWORD exStyle) {
    align_dword();
    // Controls are visible children, as resource compilers make them.
    style |= WS_CHILD | WS_VISIBLE;
    words_.push_back(static_cast<WORD>(style & 0xFFFF));
    words_.push_back(static_cast<WORD>(style >> 16));
    words_.push_back(static_cast<WORD>(exStyle & 0xFFFF));
    words_.push_back(static_cast<WORD>(exStyle >> 16));
    words_.push_back(static_cast<WORD>(x));
    words_.push_back(static_cast<WORD>(y));
    words_.push_back(static_cast<WORD>(cx));
    words_.push_back(static_cast<WORD>(cy));
    words_.push_back(id);
    add_string(className);
    add_string(text);
    words_.push_back(0); // no creation data
    ++words_[4];
    return *this;
}

void DialogTemplateBuilder::add_string(const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p) {
        char32_t c = *p++;
        if (c >= 0xF0) {
            c = (c & 0x07) << 18;
            c |= (static_cast<char32_t>(*p++) & 0x3F) << 12;
            c |= (static_cast<char32_t>(*p++) & 0x3F) << 6;
            c |= static_cast<char32_t>(*p++) & 0x3F;
        } else if (c >= 0xE0) {
            c = (c & 0x0F) << 12;
            c |= (static_cast<char32_t>(*p++) & 0x3F) << 6;
            c |= static_cast<char32_t>(*p++) & 0x3F;
        } else if (c >= 0xC0) {
            c = (c & 0x1F) << 6;
            c |= static_cast<char32_t>(*p++) & 0x3F;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            words_.push_back(static_cast<WORD>(0xD800 + (c >> 10)));
            words_.push_back(static_cast<WORD>(0xDC00 + (c & 0x3FF)));
        } else {
            words_.push_back(static_cast<WORD>(c));
        }
    }
    words_.push_back(0);
}

void DialogTemplateBuilder::align_dword() {
    if (words_.size() % 2)
        words_.push_back(0);
}

} // namespace win32
