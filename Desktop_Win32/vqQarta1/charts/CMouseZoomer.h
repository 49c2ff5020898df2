// A small magnifier that forms place on a page: it follows the mouse over the drawings and shows the
// pixels around it enlarged by a whole factor, the pixel under the mouse marked. Its context menu
// switches the factor.
#pragma once

#include "win32/win32_types.h"

// Where the magnifier's pixels come from and go, apart from any window.
namespace zoomer_view {

struct Magnified_view {
    // The client rectangle cut down to whole enlarged pixels.
    RECT target{};
    // The source rectangle in the observed window's client pixels.
    POINT source_origin{};
    SIZE source_size{};
    // The mouse's pixel within the source.
    POINT mark{};
};

Magnified_view PlanMagnifiedView(const RECT& client, int factor, POINT mouse);

} // namespace zoomer_view
