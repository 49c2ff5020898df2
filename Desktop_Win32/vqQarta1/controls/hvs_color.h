// Colours as hue, value (lightness) and saturation on the 0..240 scale that the colour bars, the palette
// and the colour manager share, and the grey and nearest-colour rules built on them.
#pragma once

#include "win32/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int hvs_max = 240;
// The hue a grey takes: any hue gives the same grey, this one keeps round trips stable.
inline constexpr int hvs_undefined_hue = 160;

// Red, green and blue 0..255 from hue, value and saturation 0..240 (argument order hue, value,
// saturation). Values above 240 count as 240.
void HVS2RGB(WORD hue, WORD value, WORD saturation, WORD* red, WORD* green, WORD* blue);
// The reverse; red, green and blue above 255 count as 255.
void RGB2HVS(WORD red, WORD green, WORD blue, WORD* hue, WORD* value, WORD* saturation);

namespace controls {

struct Hvs {
    int hue = 0, value = 0, saturation = 0;
    friend bool operator==(const Hvs&, const Hvs&) = default;
};

Hvs hvs_of(COLORREF rgb);
COLORREF rgb_of(const Hvs& hvs);

// Sum of the squared differences of red, green and blue.
int squared_rgb_distance(COLORREF a, COLORREF b);
// Whether `incoming` differs from `shown` by more than the HVS round trip loses: the colour bars
// keep their values when the data gives back what they composed.
bool is_noticeable_change(COLORREF incoming, COLORREF shown);

// Grey tone i of n: t = i / n - 1, v = 1 - t^2 on 0..1, so the tones grow finer toward white.
COLORREF grey_color(int i, int n);

// The palette's grey column of n cells: cell 0 "no colour", cell n - 1 white, cell i grey tone i - 1.
inline constexpr COLORREF no_color = 0x10000000;
COLORREF grey_cell_color(int cell, int n);
// The grey cell that shows the grey `color` (red = green = blue) best: the one whose tone is nearest.
// The no-colour value gives cell 0; -1 when `color` is no grey or n < 2.
int grey_cell_of(COLORREF color, int n);

// The entry of `palette` nearest to `target`: the smallest sum of the cubed absolute differences of
// hue, value and saturation. distance_rgb (optional) gets the cube root of the summed cubed absolute
// red, green and blue differences to that entry (cbrt(3 * 255^3) when the palette is empty).
// -1 for an empty palette.
int find_nearest_color(std::span<const Hvs> palette, const Hvs& target, double* distance_rgb = nullptr);

} // namespace controls
