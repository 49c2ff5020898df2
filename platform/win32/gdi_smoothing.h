// How a device context blends the edges of lines and shapes: the graphics library's smoothing modes
// over our GDI. A new context draws with hard edges, as GDI does.
#pragma once

#include "win32/win32_types.h"

namespace win32 {

enum : int {
    smoothing_default = 0,
    smoothing_high_speed = 1,
    smoothing_high_quality = 2,
    smoothing_none = 3,
    smoothing_anti_alias = 4,
    smoothing_anti_alias_8x4 = 5,
    smoothing_anti_alias_8x8 = 6,
};

// Sets the context's mode and answers the one it had; -1 (nothing changed) for a mode outside 0-6 or
// no context. SaveDC and RestoreDC keep it with the other attributes.
int set_smoothing_mode(HDC hdc, int mode);
int get_smoothing_mode(HDC hdc);

// Whether a mode blends edges (high quality and the anti-alias modes).
constexpr bool smoothing_antialiases(int mode) noexcept {
    return mode == smoothing_high_quality || mode >= smoothing_anti_alias;
}

} // namespace win32
