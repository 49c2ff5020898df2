// Small colour helpers of the drawing library.
#pragma once

#include "win32/win32_types.h"

#include <array>

namespace xdraw {

// The drawing library's own colours, by entry: 0 a window's ground, 1 text, 2 a separating line,
// 3 a frame's edge.
inline constexpr std::array<COLORREF, 4> system_default_colors{
    0x00FFFFFF, // white
    0x00000000, // black
    0x00A0A0A0, // RGB(160, 160, 160)
    0x00808080, // RGB(128, 128, 128)
};

// The colour with each of red, green and blue lowered by `amount` (0-255), stopping at black.
COLORREF get_darker_color(COLORREF colour, int amount) noexcept;

} // namespace xdraw
