#include "figura/xtrack.h"

#include <algorithm>

namespace xtrack {

void DrawRectCorners(HDC dc, const RECT& rect, int nWidth, COLORREF colour, bool bInside, bool bXor) {
    if (dc == nullptr || nWidth <= 0)
        return;
    RECT r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (!bInside)
        ::InflateRect(&r, nWidth, nWidth);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    const LONG t = std::min<LONG>(nWidth, std::min(w, h) / 2);
    const LONG arm = std::min(std::max<LONG>(6, std::min(w, h) / 10), std::min(w, h) / 2);
    // Each corner is one horizontal and one vertical bar sharing the corner square; the vertical one
    // starts past it, so that inverting marks do not invert the square twice.
    const RECT bars[] = {
        {r.left, r.top, r.left + arm, r.top + t},
        {r.left, r.top + t, r.left + t, r.top + arm},
        {r.right - arm, r.top, r.right, r.top + t},
        {r.right - t, r.top + t, r.right, r.top + arm},
        {r.left, r.bottom - t, r.left + arm, r.bottom},
        {r.left, r.bottom - arm, r.left + t, r.bottom - t},
        {r.right - arm, r.bottom - t, r.right, r.bottom},
        {r.right - t, r.bottom - arm, r.right, r.bottom - t},
    };
    if (bXor) {
        for (const RECT& b : bars)
            ::PatBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, DSTINVERT);
        return;
    }
    HBRUSH brush = ::CreateSolidBrush(colour);
    for (const RECT& b : bars)
        ::FillRect(dc, &b, brush);
    ::DeleteObject(brush);
}

} // namespace xtrack
