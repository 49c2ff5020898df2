#include "win32/ctl_common.h"

#include <algorithm>
#include <mutex>

namespace win32::detail {

bool register_control_class(const char* name, WNDPROC proc, UINT style, int background, LPCSTR cursor) {
    WNDCLASSA wc{};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = name == std::string(WC_DIALOG) ? dialog_extra : control_extra;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.hbrBackground =
        background >= 0 ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1)) : nullptr;
    wc.lpszClassName = name;
    if (RegisterClassA(&wc))
        return true;
    WNDCLASSA existing{};
    return GetClassInfoA(nullptr, name, &existing) != FALSE;
}

HWND control_parent(HWND hwnd) {
    return GetParent(hwnd);
}

void notify_command(HWND hwnd, UINT code) {
    if (HWND p = control_parent(hwnd))
        SendMessageA(p, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
                     reinterpret_cast<LPARAM>(hwnd));
}

LRESULT notify_parent(HWND hwnd, NMHDR& header) {
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    HWND p = control_parent(hwnd);
    return p ? SendMessageA(p, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

HBRUSH control_colors(HWND hwnd, HDC hdc, UINT msg) {
    const bool window_like = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(hdc, GetSysColor(window_like ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(window_like ? COLOR_WINDOW : COLOR_BTNFACE));
    if (HWND p = control_parent(hwnd)) {
        LRESULT r = SendMessageA(p, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
        if (r)
            return reinterpret_cast<HBRUSH>(r);
    }
    return GetSysColorBrush(window_like ? COLOR_WINDOW : COLOR_BTNFACE);
}

HFONT default_font() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT font_message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, HFONT& font) {
    if (msg == WM_GETFONT)
        return reinterpret_cast<LRESULT>(font);
    font = reinterpret_cast<HFONT>(wp);
    if (LOWORD(lp))
        InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

HFONT control_font(HFONT font) {
    return font ? font : default_font();
}

int font_line_height(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, control_font(font));
    TEXTMETRICA tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight + tm.tmExternalLeading) : 13;
}

int text_width(HDC hdc, const std::string& text) {
    SIZE s{};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

std::string window_text(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    const int got = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

DWORD window_style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
}

LRESULT copy_item_rect(const std::vector<RECT>& rects, WPARAM index, LPARAM out) {
    if (index >= rects.size() || !out)
        return FALSE;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the caller's rectangle
    *reinterpret_cast<RECT*>(out) = rects[index];
    return TRUE;
}

bool has_style(HWND hwnd, DWORD bits) {
    return (window_style(hwnd) & bits) == bits;
}

void draw_button_face(HDC hdc, RECT r, bool pressed, bool isDefault) {
    if (isDefault) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r.left++, r.top++, r.right--, r.bottom--;
    }
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    }
}

void draw_arrow(HDC hdc, const RECT& r, int direction, bool enabled) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int size = std::max<int>(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
    HBRUSH b = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < size; ++i) {
        RECT line{};
        switch (direction) {
        case 0: // up: widest at the bottom
            line = RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1};
            break;
        case 1:
            line = RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1};
            break;
        case 2:
            line = RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1};
            break;
        default:
            line = RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1};
            break;
        }
        FillRect(hdc, &line, b);
    }
}

void draw_label(HDC hdc, const std::string& text, RECT r, UINT format, bool enabled) {
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled) {
        const COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
        SetTextColor(hdc, old);
        return;
    }
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

char mnemonic_of(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return 0;
}

Painter::Painter(HWND h) : hwnd(h) {
    hdc = BeginPaint(h, &ps);
    GetClientRect(h, &client);
}

Painter::~Painter() {
    EndPaint(hwnd, &ps);
}

} // namespace win32::detail
