#include "win32/gdi_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills `r` with a system colour.
void fill_sys(HDC hdc, const RECT& r, int index) {
    FillRect(hdc, &r, GetSysColorBrush(index));
}

// A solid triangle in the given colour, pointing `dir` (0 up, 1 down, 2 left, 3 right), centred in `r`.
void arrow(HDC hdc, const RECT& r, int dir, COLORREF color) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int size = std::max(2, std::min(w, h) / 3); // half of the triangle's base
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    POINT p[3];
    switch (dir) {
    case 0:
        p[0] = {cx, cy - size / 2}, p[1] = {cx - size, cy + size / 2}, p[2] = {cx + size, cy + size / 2};
        break;
    case 1:
        p[0] = {cx, cy + size / 2}, p[1] = {cx - size, cy - size / 2}, p[2] = {cx + size, cy - size / 2};
        break;
    case 2:
        p[0] = {cx - size / 2, cy}, p[1] = {cx + size / 2, cy - size}, p[2] = {cx + size / 2, cy + size};
        break;
    default:
        p[0] = {cx + size / 2, cy}, p[1] = {cx - size / 2, cy - size}, p[2] = {cx - size / 2, cy + size};
        break;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    const int saved = SaveDC(hdc);
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
    SetROP2(hdc, R2_COPYPEN);
    Polygon(hdc, p, 3);
    RestoreDC(hdc, saved);
    DeleteObject(pen);
    DeleteObject(brush);
}

void lines(HDC hdc, const POINT* pts, int n, COLORREF color, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, color);
    const int saved = SaveDC(hdc);
    SelectObject(hdc, pen);
    SetROP2(hdc, R2_COPYPEN);
    Polyline(hdc, pts, n);
    RestoreDC(hdc, saved);
    DeleteObject(pen);
}

void button_face(HDC hdc, RECT& r, UINT state) {
    if (!(state & DFCS_TRANSPARENT))
        fill_sys(hdc, r, COLOR_BTNFACE);
    UINT edge = EDGE_RAISED, flags = BF_RECT | BF_ADJUST;
    if (state & (DFCS_PUSHED | DFCS_CHECKED))
        edge = EDGE_SUNKEN;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    if (state & DFCS_MONO)
        flags |= BF_MONO;
    DrawEdge(hdc, &r, edge, flags);
    if (state & DFCS_PUSHED)
        OffsetRect(&r, 1, 1);
}

COLORREF glyph_color(UINT state) {
    return GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
}

void check_mark(HDC hdc, const RECT& r, COLORREF color) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const POINT p[3] = {{r.left + w / 5, r.top + h / 2},
                        {r.left + w * 2 / 5, r.top + h * 3 / 4},
                        {r.left + w * 4 / 5, r.top + h / 4}};
    lines(hdc, p, 3, color, std::max(1, std::min(w, h) / 6));
}

} // namespace

BOOL DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
    if (!lprc || !win32::detail::find_dc(hdc))
        return FALSE;
    RECT r = *lprc;
    switch (uType) {
    case DFC_SCROLL: {
        const UINT glyph = uState & 0xFF;
        if (glyph == DFCS_SCROLLSIZEGRIP) {
            fill_sys(hdc, r, COLOR_BTNFACE);
            for (int i = 3; i < std::min(r.right - r.left, r.bottom - r.top); i += 4) {
                const POINT p[2] = {{r.right - i, r.bottom - 1}, {r.right - 1, r.bottom - i}};
                lines(hdc, p, 2, GetSysColor(COLOR_BTNSHADOW), 1);
            }
            return TRUE;
        }
        button_face(hdc, r, uState);
        const int dir = glyph == DFCS_SCROLLCOMBOBOX ? 1 : static_cast<int>(std::min(glyph, 3u));
        arrow(hdc, r, dir, glyph_color(uState));
        break;
    }
    case DFC_CAPTION: {
        button_face(hdc, r, uState);
        const COLORREF c = glyph_color(uState);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int m = std::max(2, std::min(w, h) / 4);
        const UINT glyph = uState & 0xFF;
        if (glyph == DFCS_CAPTIONCLOSE) {
            const POINT a[2] = {{r.left + m, r.top + m}, {r.right - m, r.bottom - m}};
            const POINT b[2] = {{r.right - m - 1, r.top + m}, {r.left + m - 1, r.bottom - m}};
            lines(hdc, a, 2, c, 2);
            lines(hdc, b, 2, c, 2);
        } else if (glyph == DFCS_CAPTIONMIN) {
            const RECT bar{r.left + m, r.bottom - m - 2, r.right - m, r.bottom - m};
            HBRUSH b = CreateSolidBrush(c);
            FillRect(hdc, &bar, b);
            DeleteObject(b);
        } else {
            const RECT box{r.left + m, r.top + m, r.right - m, r.bottom - m};
            HBRUSH b = CreateSolidBrush(c);
            FrameRect(hdc, &box, b);
            DeleteObject(b);
        }
        break;
    }
    case DFC_BUTTON: {
        const UINT kind = uState & 0xFF;
        if (kind & DFCS_BUTTONPUSH) {
            button_face(hdc, r, uState);
            break;
        }
        const int size = std::min(r.right - r.left, r.bottom - r.top);
        const RECT box{r.left, r.top, r.left + size, r.top + size};
        const COLORREF inside =
            GetSysColor((uState & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW);
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            const int saved = SaveDC(hdc);
            HBRUSH b = CreateSolidBrush(inside);
            HPEN p = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            SelectObject(hdc, b);
            SelectObject(hdc, p);
            Ellipse(hdc, box.left, box.top, box.right, box.bottom);
            if (uState & DFCS_CHECKED) {
                HBRUSH dot = CreateSolidBrush(glyph_color(uState));
                SelectObject(hdc, dot);
                SelectObject(hdc, GetStockObject(NULL_PEN));
                const int m = size / 3;
                Ellipse(hdc, box.left + m, box.top + m, box.right - m + 1, box.bottom - m + 1);
                RestoreDC(hdc, saved);
                DeleteObject(dot);
            } else {
                RestoreDC(hdc, saved);
            }
            DeleteObject(b);
            DeleteObject(p);
        } else {
            RECT inner = box;
            HBRUSH b = CreateSolidBrush(inside);
            FillRect(hdc, &inner, b);
            DeleteObject(b);
            DrawEdge(hdc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
            if (uState & DFCS_CHECKED)
                check_mark(hdc, inner, glyph_color(uState));
        }
        break;
    }
    case DFC_MENU: {
        const COLORREF c = GetSysColor(COLOR_MENUTEXT);
        const UINT glyph = uState & 0xFF;
        if (glyph == DFCS_MENUARROW)
            arrow(hdc, r, 3, c);
        else if (glyph == DFCS_MENUCHECK)
            check_mark(hdc, r, c);
        else {
            const int saved = SaveDC(hdc);
            HBRUSH b = CreateSolidBrush(c);
            SelectObject(hdc, b);
            SelectObject(hdc, GetStockObject(NULL_PEN));
            const int w = r.right - r.left, h = r.bottom - r.top, d = std::max(3, std::min(w, h) / 3);
            Ellipse(hdc, r.left + (w - d) / 2, r.top + (h - d) / 2, r.left + (w - d) / 2 + d + 1,
                    r.top + (h - d) / 2 + d + 1);
            RestoreDC(hdc, saved);
            DeleteObject(b);
        }
        break;
    }
    default:
        return FALSE;
    }
    if (uState & DFCS_ADJUSTRECT)
        InflateRect(lprc, -2, -2);
    return TRUE;
}

BOOL DrawState(HDC hdc, HBRUSH, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x, int y, int cx,
               int cy, UINT uFlags) {
    if (!win32::detail::find_dc(hdc))
        return FALSE;
    const UINT kind = uFlags & 0x000F;
    const bool disabled = uFlags & DSS_DISABLED;
    switch (kind) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        const auto* text = reinterpret_cast<LPCSTR>(lData);
        if (!text)
            return FALSE;
        const int len = wData ? static_cast<int>(wData) : static_cast<int>(std::strlen(text));
        UINT format = DT_SINGLELINE | DT_NOCLIP | DT_TOP | DT_LEFT;
        if (kind == DST_TEXT)
            format |= DT_NOPREFIX;
        if (uFlags & DSS_HIDEPREFIX)
            format |= DT_HIDEPREFIX;
        if (uFlags & DSS_PREFIXONLY)
            format |= DT_PREFIXONLY;
        if (uFlags & DSS_RIGHT)
            format |= DT_RIGHT;
        RECT r{x, y, x + cx, y + cy};
        if (cx == 0 || cy == 0) {
            RECT calc{x, y, x, y};
            DrawText(hdc, text, len, &calc, format | DT_CALCRECT);
            r.right = cx ? r.right : calc.right;
            r.bottom = cy ? r.bottom : calc.bottom;
        }
        const int saved = SaveDC(hdc);
        SetBkMode(hdc, TRANSPARENT);
        if (disabled) {
            // Embossed: a highlight copy one pixel down-right under a shadow copy.
            RECT lower = r;
            OffsetRect(&lower, 1, 1);
            SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawText(hdc, text, len, &lower, format);
            SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
        }
        DrawText(hdc, text, len, &r, format);
        RestoreDC(hdc, saved);
        return TRUE;
    }
    case DST_ICON:
        return DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(lData), cx, cy, 0, nullptr, DI_NORMAL);
    case DST_BITMAP: {
        HBITMAP bm = reinterpret_cast<HBITMAP>(lData);
        BITMAP info{};
        if (!GetObject(bm, sizeof info, &info))
            return FALSE;
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bm);
        if (!old) {
            DeleteDC(mem);
            return FALSE;
        }
        const BOOL ok =
            BitBlt(hdc, x, y, cx ? cx : info.bmWidth, cy ? cy : info.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return ok;
    }
    case DST_COMPLEX: {
        if (!qfnCallBack)
            return FALSE;
        const int saved = SaveDC(hdc);
        OffsetViewportOrgEx(hdc, x, y, nullptr);
        const BOOL ok = qfnCallBack(hdc, lData, wData, cx, cy);
        RestoreDC(hdc, saved);
        return ok;
    }
    default:
        return FALSE;
    }
}
