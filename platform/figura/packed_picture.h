// Pictures kept the way documents store them: a packed device-independent bitmap, that is its header
// followed by rows of 24 or 32 bits without compression. Controls fit one into a rectangle by a small
// mode number and draw it stretched there.
#pragma once

#include "win32/win32_types.h"

class vq_memory;

namespace figura {

// The picture's width and height; false for bytes that make no such bitmap, or one of more than 8192
// pixels a side.
bool packed_picture_size(const vq_memory& dib, long& width, long& height);

// Turns `rect` into the rectangle a picture of the given size is stretched into, by the mode: 0 the
// picture's own size, 1 its proportions covering the whole rectangle (it passes the rectangle one way:
// the caller clips), 3 the rectangle's width, 4 its height, 2 and any other the whole rectangle. The
// top-left corner stays. A proportional mode leaves the rectangle as it is when any extent is empty.
void apply_image_stretch_mode(RECT& rect, long width, long height, unsigned long mode);

// Draws the picture stretched over `dest`, with `veil` laid over it at `veil_level` (0 none, 255 all);
// false, with nothing drawn, for bytes that make no bitmap.
bool paint_packed_picture(HDC hdc, const RECT& dest, const vq_memory& dib, COLORREF veil = 0,
                          int veil_level = 0);

// The picture's extents; 0 for bytes that make no bitmap.
long DIBWidth(const vq_memory& dib);
long DIBHeight(const vq_memory& dib);
// Draws the part `source` of the picture (in its pixels, top-down) at `dest`: stretched over it when
// `stretch` is not 0, else at its own size from dest's top-left corner. False, nothing drawn, for bytes
// that make no bitmap.
bool PaintDIBDirect(HDC hdc, const RECT& dest, const vq_memory& dib, const RECT& source, int stretch);

} // namespace figura
