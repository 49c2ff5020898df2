#include "controls/hvs_color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int rgb_max = 255;

// One channel of the two-level hue ramp: m1 and m2 are the low and high levels, hue on 0..240.
int hue_channel(int m1, int m2, int hue) {
    if (hue < 0)
        hue += hvs_max;
    if (hue > hvs_max)
        hue -= hvs_max;
    if (hue < hvs_max / 6)
        return m1 + ((m2 - m1) * hue + hvs_max / 12) / (hvs_max / 6);
    if (hue < hvs_max / 2)
        return m2;
    if (hue < hvs_max * 2 / 3)
        return m1 + ((m2 - m1) * (hvs_max * 2 / 3 - hue) + hvs_max / 12) / (hvs_max / 6);
    return m1;
}

int to_rgb_scale(int level) {
    return std::clamp((level * rgb_max + hvs_max / 2) / hvs_max, 0, rgb_max);
}

} // namespace

void HVS2RGB(WORD hue, WORD value, WORD saturation, WORD* red, WORD* green, WORD* blue) {
    const int h = std::min<int>(hue, hvs_max);
    const int l = std::min<int>(value, hvs_max);
    const int s = std::min<int>(saturation, hvs_max);
    int r, g, b;
    if (s == 0) {
        r = g = b = l * rgb_max / hvs_max;
    } else {
        const int m2 = l <= hvs_max / 2 ? (l * (hvs_max + s) + hvs_max / 2) / hvs_max
                                        : l + s - (l * s + hvs_max / 2) / hvs_max;
        const int m1 = 2 * l - m2;
        r = to_rgb_scale(hue_channel(m1, m2, h + hvs_max / 3));
        g = to_rgb_scale(hue_channel(m1, m2, h));
        b = to_rgb_scale(hue_channel(m1, m2, h - hvs_max / 3));
    }
    if (red)
        *red = static_cast<WORD>(r);
    if (green)
        *green = static_cast<WORD>(g);
    if (blue)
        *blue = static_cast<WORD>(b);
}

void RGB2HVS(WORD red, WORD green, WORD blue, WORD* hue, WORD* value, WORD* saturation) {
    const int r = std::min<int>(red, rgb_max), g = std::min<int>(green, rgb_max),
              b = std::min<int>(blue, rgb_max);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int sum = hi + lo, span = hi - lo;
    const int l = (sum * hvs_max + rgb_max) / (2 * rgb_max);
    int h = hvs_undefined_hue, s = 0;
    if (span != 0) {
        s = l <= hvs_max / 2 ? (span * hvs_max + sum / 2) / sum
                             : (span * hvs_max + (2 * rgb_max - sum) / 2) / (2 * rgb_max - sum);
        const int dr = ((hi - r) * (hvs_max / 6) + span / 2) / span;
        const int dg = ((hi - g) * (hvs_max / 6) + span / 2) / span;
        const int db = ((hi - b) * (hvs_max / 6) + span / 2) / span;
        if (r == hi)
            h = db - dg;
        else if (g == hi)
            h = hvs_max / 3 + dr - db;
        else
            h = hvs_max * 2 / 3 + dg - dr;
        if (h < 0)
            h += hvs_max;
        if (h >= hvs_max)
            h -= hvs_max;
        s = std::clamp(s, 0, hvs_max);
    }
    if (hue)
        *hue = static_cast<WORD>(h);
    if (value)
        *value = static_cast<WORD>(std::clamp(l, 0, hvs_max));
    if (saturation)
        *saturation = static_cast<WORD>(s);
}

namespace controls {

Hvs hvs_of(COLORREF rgb) {
    WORD h = 0, v = 0, s = 0;
    RGB2HVS(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), &h, &v, &s);
    return Hvs{h, v, s};
}

COLORREF rgb_of(const Hvs& c) {
    WORD r = 0, g = 0, b = 0;
    auto word = [](int x) { return static_cast<WORD>(std::clamp(x, 0, hvs_max)); };
    HVS2RGB(word(c.hue), word(c.value), word(c.saturation), &r, &g, &b);
    return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

int squared_rgb_distance(COLORREF a, COLORREF b) {
    const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b),
              db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

bool is_noticeable_change(COLORREF incoming, COLORREF shown) {
    return squared_rgb_distance(rgb_of(hvs_of(incoming & 0x00FFFFFF)), shown) > 3;
}

COLORREF grey_color(int i, int n) {
    if (n <= 0)
        return RGB(0, 0, 0);
    const double t = static_cast<double>(i) / n - 1.0;
    const double v = std::clamp(1.0 - t * t, 0.0, 1.0);
    return rgb_of(Hvs{hvs_undefined_hue, static_cast<int>(hvs_max * v), 0});
}

COLORREF grey_cell_color(int cell, int n) {
    if (cell <= 0)
        return no_color;
    if (cell >= n - 1)
        return RGB(255, 255, 255);
    return grey_color(cell - 1, n);
}

int grey_cell_of(COLORREF color, int n) {
    if (color == no_color)
        return 0;
    if (n < 2 || (color & 0xFF000000) != 0 || GetRValue(color) != GetGValue(color) ||
        GetGValue(color) != GetBValue(color))
        return -1;
    int best = 1, best_gap = std::numeric_limits<int>::max();
    for (int cell = 1; cell < n; ++cell) {
        const int gap = std::abs(static_cast<int>(GetRValue(grey_cell_color(cell, n))) - GetRValue(color));
        if (gap < best_gap) { // the darker cell wins a tie
            best = cell;
            best_gap = gap;
        }
    }
    return best;
}

int find_nearest_color(std::span<const Hvs> palette, const Hvs& target, double* distance_rgb) {
    auto cube = [](int d) { return std::pow(std::abs(static_cast<double>(d)), 3.0); };
    int best = -1;
    double best_sum = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Hvs& p = palette[i];
        const double sum =
            cube(p.hue - target.hue) + cube(p.value - target.value) + cube(p.saturation - target.saturation);
        if (sum < best_sum) {
            best_sum = sum;
            best = static_cast<int>(i);
        }
    }
    if (distance_rgb != nullptr) {
        *distance_rgb = std::cbrt(3.0 * 255.0 * 255.0 * 255.0);
        if (best >= 0) {
            const COLORREF a = rgb_of(palette[static_cast<std::size_t>(best)]), b = rgb_of(target);
            *distance_rgb = std::cbrt(cube(GetRValue(a) - GetRValue(b)) + cube(GetGValue(a) - GetGValue(b)) +
                                      cube(GetBValue(a) - GetBValue(b)));
        }
    }
    return best;
}

} // namespace controls
