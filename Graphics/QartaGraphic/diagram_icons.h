// The icons the procedure diagram's boxes show: the diagram's own pictures, drawn as figures so that
// they stay sharp at every zoom, and beyond them the program's icons by id.
#pragma once

#include "win32/win32_gdi.h"

namespace diagram_icon {
enum : long { document = 1, person = 2, sequence = 3, folder = 4, statement = 5 };
}

// Draws the icon of the id fitted into the rectangle, in the colour given for the diagram's own
// pictures. False when there is nothing to draw (id 0, an unknown id, an empty rectangle).
bool DoDrawIcon(HDC dc, long nIconId, const RECT& rect, COLORREF colour);
