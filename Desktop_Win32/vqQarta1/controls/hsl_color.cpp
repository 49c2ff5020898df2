#include "controls/hsl_color.h"

#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

int to_byte(double v) {
    return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255);
}

} // namespace

Hsl hsl_of_rgb(COLORREF rgb) {
    const double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double l = (hi + lo) / 2.0;
    Hsl out;
    out.lightness = to_byte(l);
    const double c = hi - lo;
    if (c <= 0.0)
        return out;
    out.saturation = to_byte(c / (1.0 - std::fabs(2.0 * l - 1.0)));
    double sector = 0.0; // 0..6
    if (hi == r)
        sector = std::fmod((g - b) / c + 6.0, 6.0);
    else if (hi == g)
        sector = (b - r) / c + 2.0;
    else
        sector = (r - g) / c + 4.0;
    out.hue = static_cast<int>(std::lround(sector * 256.0 / 6.0)) % 256;
    return out;
}

COLORREF rgb_of_hsl(const Hsl& hsl) {
    const double h = ((hsl.hue % 256 + 256) % 256) * 6.0 / 256.0;
    const double s = std::clamp(hsl.saturation, 0, 255) / 255.0;
    const double l = std::clamp(hsl.lightness, 0, 255) / 255.0;
    const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    const double m = l - c / 2.0;
    return RGB(to_byte(r + m), to_byte(g + m), to_byte(b + m));
}

} // namespace controls
