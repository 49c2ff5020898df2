// Drawing helpers of the trackers.
#pragma once

#include "win32/win32_gdi.h"

namespace xtrack {

// Marks the four corners of a rectangle (normalised first) with right angles `nWidth` pixels thick whose
// arms are a tenth of the shorter side, at least six pixels and no longer than half of either side.
// `bInside`: the angles lie inside the rectangle, along its edges; otherwise around it, just outside.
// `bXor`: the marks invert what lies under them (drawn twice they are gone); otherwise they take the
// colour.
void DrawRectCorners(HDC dc, const RECT& rect, int nWidth, COLORREF colour, bool bInside, bool bXor);

} // namespace xtrack
