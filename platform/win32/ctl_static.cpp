#include "win32/ctl_common.h"

namespace win32::detail {
namespace {

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

void paint_static(HWND hwnd, StaticState& s) {
    Painter p(hwnd);
    const DWORD style = window_style(hwnd);
    const DWORD type = style & SS_TYPEMASK;
    RECT r = p.client;
    HBRUSH bg = control_colors(hwnd, p.hdc, WM_CTLCOLORSTATIC);
    switch (type) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{ODT_STATIC,
                           static_cast<UINT>(GetDlgCtrlID(hwnd)),
                           0,
                           ODA_DRAWENTIRE,
                           IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED),
                           hwnd,
                           p.hdc,
                           r,
                           0};
        SendMessageA(control_parent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        const int c = type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                      : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                            : COLOR_WINDOW;
        FillRect(p.hdc, &r, GetSysColorBrush(c));
        return;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        const int c = type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                      : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                             : COLOR_WINDOW;
        FrameRect(p.hdc, &r, GetSysColorBrush(c));
        return;
    }
    case SS_ETCHEDHORZ:
        DrawEdge(p.hdc, &r, EDGE_ETCHED, BF_TOP);
        return;
    case SS_ETCHEDVERT:
        DrawEdge(p.hdc, &r, EDGE_ETCHED, BF_LEFT);
        return;
    case SS_ETCHEDFRAME:
        DrawEdge(p.hdc, &r, EDGE_ETCHED, BF_RECT);
        return;
    default:
        break;
    }
    FillRect(p.hdc, &r, bg);
    if (type == SS_ICON) {
        if (s.image)
            DrawIconEx(p.hdc, 0, 0, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (type == SS_BITMAP) {
        if (!s.image)
            return;
        BITMAP bm{};
        GetObject(s.image, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(p.hdc);
        HGDIOBJ old = SelectObject(mem, s.image);
        int x = 0, y = 0;
        if (style & SS_CENTERIMAGE) {
            x = (r.right - bm.bmWidth) / 2;
            y = (r.bottom - bm.bmHeight) / 2;
        }
        BitBlt(p.hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    HGDIOBJ oldFont = SelectObject(p.hdc, control_font(s.font));
    UINT fmt = 0;
    if (type == SS_CENTER)
        fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        fmt |= DT_SINGLELINE;
    else
        fmt |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE)
        fmt = (fmt & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_ENDELLIPSIS)
        fmt |= DT_END_ELLIPSIS;
    draw_label(p.hdc, window_text(hwnd), r, fmt, IsWindowEnabled(hwnd) != FALSE);
    SelectObject(p.hdc, oldFont);
}

} // namespace

static LRESULT static_messages(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, StaticState* s) {
    switch (msg) {
    case WM_PAINT:
        paint_static(hwnd, *s);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
    case WM_GETFONT:
        return font_message(hwnd, msg, wp, lp, s->font);
    case STM_SETICON:
    case STM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    case WM_NCHITTEST:
        return (window_style(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (window_style(hwnd) & SS_NOTIFY)
            notify_command(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (window_style(hwnd) & SS_NOTIFY)
            notify_command(hwnd, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return control_proc<StaticState, static_messages>(hwnd, msg, wp, lp);
}

} // namespace win32::detail
