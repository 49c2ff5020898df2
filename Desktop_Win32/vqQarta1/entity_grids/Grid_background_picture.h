// The picture an entity grid paints behind its cells: a bitmap of the document, placed by two script
// expressions on the grid's data server ("_ppBkgBitmapX", "_ppBkgBitmapY") and fitted by a stretch
// mode.
#pragma once

#include "win32/win32_types.h"

class vq_memory;

namespace entity_grid_picture {

// The size of a packed device-independent bitmap (its header, then rows of 24 or 32 bits without
// compression, at most 8192 pixels a side); false for bytes that make no such bitmap.
bool picture_size(const vq_memory& dib, long& width, long& height);
// Fits `rect` to the picture by the mode: 0 the picture's size, 1 its proportions inside the
// rectangle, 3 the rectangle's width, 4 its height, 2 and others the whole rectangle. The top-left
// corner stays.
void fit_picture(RECT& rect, long width, long height, long mode);
// Draws the picture stretched over `target`; false (nothing drawn) for bytes that make no bitmap.
bool paint_picture(HDC hdc, const RECT& target, const vq_memory& dib);

} // namespace entity_grid_picture
