// Rectangle, colour and text helpers shared by the painter's source files.
#pragma once

#include "sheet_presenter/Sheet_geometry.h"

#include "win32/win32_gdi.h"

#include "vqkernel/dataset/tree_data_item.h"

#include "vqcore/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sheet_paint {

inline Sheet_rect inset(const Sheet_rect& r, std::int32_t l, std::int32_t t, std::int32_t rt,
                        std::int32_t b) noexcept {
    return {r.left + l, r.top + t, r.right - rt, r.bottom - b};
}

inline RECT to_win(const Sheet_rect& r) noexcept {
    return {r.left, r.top, r.right, r.bottom};
}

inline bool is_transparent(COLORREF c) noexcept {
    return (c & 0xFF000000u) != 0;
}

inline std::string text_of(const variant& v) {
    if (v.IsEmpty())
        return {};
    return v.ToString().str();
}

// RGB to hue, saturation and lightness, each 0 to 255, and back.
struct Hsl {
    int h, s, l;
};

inline Hsl to_hsl(COLORREF c) {
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx != mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    return {static_cast<int>(std::lround(h * 255)), static_cast<int>(std::lround(s * 255)),
            static_cast<int>(std::lround(l * 255))};
}

inline COLORREF from_hsl(Hsl x) {
    const double h = x.h / 255.0, s = x.s / 255.0, l = x.l / 255.0;
    if (s == 0) {
        const int v = static_cast<int>(std::lround(l * 255));
        return RGB(v, v, v);
    }
    const auto hue = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGB(static_cast<int>(std::lround(hue(p, q, h + 1.0 / 3) * 255)),
               static_cast<int>(std::lround(hue(p, q, h) * 255)),
               static_cast<int>(std::lround(hue(p, q, h - 1.0 / 3) * 255)));
}

inline unsigned default_random() {
    return static_cast<unsigned>(std::rand());
}

// A group's own row: a row of the group kind, or one whose group carries its own value.
inline bool is_group_row(const Tree_data_item& rec) noexcept {
    return rec.is_group() || (rec.flags & Tree_data_item::flag_group_own_value) != 0;
}

// What a group row is known by when the sheet keeps no attributes for it: its item, else its group.
inline std::uint32_t group_identity(const Tree_data_item& rec) noexcept {
    return rec.item ? static_cast<std::uint32_t>(rec.item) : rec.group_keys[0] ^ 0x80000000u;
}

} // namespace sheet_paint
