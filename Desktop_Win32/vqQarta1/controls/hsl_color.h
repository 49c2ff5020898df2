// Hue, saturation and lightness on byte scales (0..255, the hue a full turn over 256 steps), as the
// free colour picker edits colours. Saturation 0 is a grey whatever the hue.
#pragma once

#include "win32/win32_types.h"

namespace controls {

struct Hsl {
    int hue = 0, saturation = 0, lightness = 0;
};

Hsl hsl_of_rgb(COLORREF rgb);
// Components are taken modulo 256 for the hue and clamped to 0..255 otherwise.
COLORREF rgb_of_hsl(const Hsl& hsl);

} // namespace controls
