#include "charts/CDrawingControl.h"

#include "win32/win32_gdi.h"

#include <algorithm>

namespace drawing_view {

POINT ClampTopLeft(POINT p, const RECT& drawing, const RECT& client) {
    const LONG max_x = drawing.right - client.right + client.left;
    const LONG max_y = drawing.bottom - client.bottom + client.top;
    p.x = std::max(drawing.left, std::min(max_x, p.x));
    p.y = std::max(drawing.top, std::min(max_y, p.y));
    return p;
}

POINT FitTopLeft(POINT p, const RECT& drawing, const RECT& client) {
    if (drawing.right - p.x < client.right)
        p.x = drawing.right - client.right + client.left;
    if (drawing.bottom - p.y < client.bottom)
        p.y = drawing.bottom - client.bottom + client.top;
    return ClampTopLeft(p, drawing, client);
}

int HimetricToPixels(long amount) { return ::MulDiv(static_cast<int>(amount), 96, 2540); }

bool ScrollTarget(POINT& p, bool vertical, int mode, long amount, const RECT& drawing, const RECT& client) {
    if (mode == scroll_by_himetric) {
        (vertical ? p.y : p.x) += HimetricToPixels(amount);
        return true;
    }
    if (mode == scroll_to_fraction) {
        const LONG extent = vertical ? drawing.bottom - drawing.top : drawing.right - drawing.left;
        const LONG window = vertical ? client.bottom - client.top : client.right - client.left;
        const LONG at = ::MulDiv(extent, static_cast<int>(amount), 10000);
        // The upper bound first: a drawing lower than the window stays at 0.
        (vertical ? p.y : p.x) = std::max<LONG>(0, std::min(at, extent - window));
        return true;
    }
    return false;
}

Scroll_state HorizontalState(const RECT& drawing, const RECT& client, POINT p) {
    return Scroll_state{drawing.left, drawing.right - 1, client.right - client.left, p.x};
}

Scroll_state VerticalState(const RECT& drawing, const RECT& client, POINT p) {
    return Scroll_state{drawing.top, drawing.bottom - 1, client.bottom - client.top, p.y};
}

long ScrollFraction(long value, long maximum) {
    if (maximum <= 0)
        return 0;
    return static_cast<long>(static_cast<long long>(value) * 10000 / maximum);
}

RECT VisibleRect(const RECT& drawing, const RECT& client, POINT p) {
    RECT moved = drawing;
    ::OffsetRect(&moved, -p.x, -p.y);
    RECT visible{};
    if (!::IntersectRect(&visible, &moved, &client))
        visible = RECT{0, 0, 0, 0};
    return visible;
}

POINT TopLeftKeepingCentre(POINT p, SIZE visible, double ratio) {
    const LONG half_w = visible.cx / 2;
    const LONG half_h = visible.cy / 2;
    const double centre_x = static_cast<double>(p.x + half_w);
    const double centre_y = static_cast<double>(p.y + half_h);
    return POINT{std::max<LONG>(0, static_cast<LONG>(centre_x * ratio) - half_w),
                 std::max<LONG>(0, static_cast<LONG>(centre_y * ratio) - half_h)};
}

bool ZoomFillingRect(const RECT& rect, SIZE visible, double zoom, double& out) {
    const LONG w = rect.right - rect.left;
    const LONG h = rect.bottom - rect.top;
    if (w <= 10 || h <= 10)
        return false;
    const double by_width = visible.cx * zoom / w;
    const double by_height = visible.cy * zoom / h;
    out = std::clamp(std::min(by_width, by_height), 5.0, 20.0);
    return true;
}

} // namespace drawing_view
