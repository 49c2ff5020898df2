// Drawing image-list entries for the controls that show them.
#pragma once

#include "win32/win32_controls.h"

namespace win32::detail {
// Draws image `index`; `disabled` gives the embossed grey look of unavailable buttons.
bool draw_image(HIMAGELIST list, int index, HDC hdc, int x, int y, bool disabled);
} // namespace win32::detail
