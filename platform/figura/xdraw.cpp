#include "figura/xdraw.h"

#include "figura/gdi_objects.h"

#include <algorithm>
#include <cmath>

namespace xtrack {

void DrawRectCorners(HDC dc, const RECT& rect, int size, COLORREF colour, bool filled, bool xor_mode) {
    RECT r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const int saved = ::SaveDC(dc);
    if (xor_mode)
        ::SetROP2(dc, R2_NOTXORPEN);
    gdi.SetPen(dc, PS_SOLID, 1, colour);
    if (filled)
        gdi.SetBrush(dc, colour);
    else
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    const POINT corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (const POINT& c : corners)
        ::Rectangle(dc, c.x - size, c.y - size, c.x + size + 1, c.y + size + 1);
    ::RestoreDC(dc, saved);
}

} // namespace xtrack

namespace xdraw {

COLORREF get_darker_color(COLORREF colour, int amount) noexcept {
    const int a = std::clamp(amount, 0, 255);
    const auto lower = [a](int part) { return static_cast<BYTE>(std::max(0, part - a)); };
    return RGB(lower(GetRValue(colour)), lower(GetGValue(colour)), lower(GetBValue(colour)));
}

void DrawXorPolyline(HDC dc, const POINT* points, int n) {
    if (!points || n < 2)
        return;
    const int saved = ::SaveDC(dc);
    ::SetROP2(dc, R2_NOTXORPEN);
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    ::Polyline(dc, points, n);
    ::RestoreDC(dc, saved);
}

void DrawXorRoundRect(HDC dc, const RECT& r, SIZE corners) {
    const int saved = ::SaveDC(dc);
    ::SetROP2(dc, R2_NOTXORPEN);
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, std::min(r.left, r.right), r.top, std::max(r.left, r.right), r.bottom, corners.cx,
                corners.cy);
    ::RestoreDC(dc, saved);
}

void RGBtoHLS(COLORREF colour, int& hue, int& lightness, int& saturation) noexcept {
    const double r = GetRValue(colour) / 255.0, g = GetGValue(colour) / 255.0, b = GetBValue(colour) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double l = (hi + lo) / 2.0;
    double h = 0.0, s = 0.0;
    if (hi != lo) {
        const double d = hi - lo;
        s = l > 0.5 ? d / (2.0 - hi - lo) : d / (hi + lo);
        if (hi == r)
            h = (g - b) / d + (g < b ? 6.0 : 0.0);
        else if (hi == g)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h /= 6.0;
    }
    hue = static_cast<int>(std::lround(h * 255.0)) % 256;
    lightness = static_cast<int>(std::lround(l * 255.0));
    saturation = static_cast<int>(std::lround(s * 255.0));
}

COLORREF HLStoRGB(int hue, int lightness, int saturation) noexcept {
    const double h = std::clamp(hue, 0, 255) / 255.0, l = std::clamp(lightness, 0, 255) / 255.0,
                 s = std::clamp(saturation, 0, 255) / 255.0;
    if (s == 0.0) {
        const auto v = static_cast<BYTE>(std::lround(l * 255.0));
        return RGB(v, v, v);
    }
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s, p = 2.0 * l - q;
    const auto channel = [&](double t) {
        if (t < 0.0)
            t += 1.0;
        if (t > 1.0)
            t -= 1.0;
        double v = p;
        if (t < 1.0 / 6.0)
            v = p + (q - p) * 6.0 * t;
        else if (t < 0.5)
            v = q;
        else if (t < 2.0 / 3.0)
            v = p + (q - p) * (2.0 / 3.0 - t) * 6.0;
        return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return RGB(channel(h + 1.0 / 3.0), channel(h), channel(h - 1.0 / 3.0));
}

} // namespace xdraw

void DrawFlag(HDC dc, POINT foot, SIZE size, long stem, COLORREF colour, int style, bool horizontal) {
    const long height = std::max<long>(size.cy, 2), length = std::max<long>(size.cx, 2);
    const long cloth = std::max<long>(height / 2, 1);
    const int saved = ::SaveDC(dc);
    // The stem, then the cloth at its head, both laid in (along time, across) and turned for the axis.
    const auto at = [&](long along, long across) {
        return horizontal ? POINT{static_cast<LONG>(foot.x + along), static_cast<LONG>(foot.y - across)}
                          : POINT{static_cast<LONG>(foot.x - across), static_cast<LONG>(foot.y + along)};
    };
    gdi.SetPen(dc, PS_SOLID, static_cast<int>(std::max<long>(stem, 1)), colour);
    const POINT base = at(0, 0), head = at(0, height);
    ::MoveToEx(dc, base.x, base.y, nullptr);
    ::LineTo(dc, head.x, head.y);
    gdi.SetPen(dc, PS_SOLID, 1, colour);
    const POINT flag[] = {at(0, height), at(length, height), at(length, height - cloth),
                          at(0, height - cloth)};
    if (style == 1)
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    else
        gdi.SetBrush(dc, colour);
    if (style == 2) {
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Polygon(dc, flag, 4);
        gdi.SetBrush(dc, colour);
        const POINT half[] = {at(0, height), at(length / 2, height), at(length / 2, height - cloth),
                              at(0, height - cloth)};
        ::Polygon(dc, half, 4);
    } else
        ::Polygon(dc, flag, 4);
    ::RestoreDC(dc, saved);
}

bool Output_device_kinds::is_metafile(HDC dc) noexcept {
    return dc && ::GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE;
}

bool Output_device_kinds::is_non_screen(HDC dc) noexcept {
    return dc && ::GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY;
}
