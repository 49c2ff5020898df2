// Small colour helpers of the drawing library.
#pragma once

#include "win32/win32_types.h"

namespace xdraw {

// The colour with each of red, green and blue lowered by `amount` (0-255), stopping at black.
COLORREF get_darker_color(COLORREF colour, int amount) noexcept;

} // namespace xdraw
