// The display surface behind a device context, for code that hands a drawn page to the display layer.
#pragma once

#include "win32/win32_types.h"

namespace display {
class Surface;
}

namespace win32::detail {

// The surface a DC draws on and the surface pixel of its device origin; nullptr for a stale handle.
display::Surface* dc_surface(HDC hdc, POINT* origin);

// Whether the handle is a live enhanced metafile (the clipboard takes those for CF_ENHMETAFILE).
bool is_enh_metafile(HANDLE handle);
// Offers a live metafile's picture to the other programs of the display (nothing without one).
void publish_enh_metafile(HANDLE handle);

} // namespace win32::detail
