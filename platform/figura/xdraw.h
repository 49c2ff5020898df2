// Small drawing helpers of the graphics library: its own colours, corner marks of a selected shape, XOR
// feedback, constraint flags, the kind of device drawn on, and colours in hue, lightness and saturation.
#pragma once

#include "win32/win32_gdi.h"
#include "win32/win32_types.h"

#include <array>

namespace xtrack {
// Squares of side `size` on the rectangle's four corners in the colour: filled, or framed only; with
// `xor_mode` drawn so that drawing them twice takes them away.
void DrawRectCorners(HDC dc, const RECT& r, int size, COLORREF colour, bool filled, bool xor_mode);
} // namespace xtrack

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

// Outlines drawn with an inverting pen: drawn twice they leave the picture as it was.
void DrawXorPolyline(HDC dc, const POINT* points, int n);
void DrawXorRoundRect(HDC dc, const RECT& r, SIZE corners);
// Hue, lightness and saturation, each on a scale of 0 to 255.
void RGBtoHLS(COLORREF colour, int& hue, int& lightness, int& saturation) noexcept;
COLORREF HLStoRGB(int hue, int lightness, int saturation) noexcept;
} // namespace xdraw

// A flag on a stem standing at `foot`: the stem runs `size.cy` across the time axis (up when time
// runs along x, left when it runs along y), `stem` thick; the cloth, `size.cx` long and half the
// stem's length wide, flies from its head toward later times. Style 0 a filled cloth, 1 a framed
// one, 2 a cloth filled on its half nearer the stem.
void DrawFlag(HDC dc, POINT foot, SIZE size, long stem, COLORREF colour, int style, bool horizontal);

// What a device context draws on.
struct Output_device_kinds {
    static bool is_metafile(HDC dc) noexcept;
    // A printer page or a metafile rather than a screen.
    static bool is_non_screen(HDC dc) noexcept;
};
