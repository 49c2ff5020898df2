// Hooks between the window manager and the GDI: device contexts that draw on a window's surface.
#pragma once

#include "win32/gdi_surface.h"
#include "win32/region.h"
#include "win32/win32_types.h"

namespace display {
class Surface;
}

namespace win32::detail {

// A DC drawing on `surface`, whose device point (0,0) is surface pixel `origin`. `clip` is the
// visible area in device coordinates of the new DC (nothing outside it is ever painted; an empty
// region paints nothing). `hwnd` is what dc_window() reports (for WindowFromDC). The surface must
// outlive the DC, or be detached with forget_surface() first.
HDC create_surface_dc(display::Surface* surface, POINT origin, const Region& clip, HWND hwnd);

// Releases a DC made by create_surface_dc; FALSE for any other or stale handle.
// `written` (when given) tells whether anything was drawn through the DC.
BOOL release_surface_dc(HDC hdc, bool* written = nullptr);

// Replaces the visible area of a surface DC (device coordinates), e.g. after the window moved.
BOOL set_surface_dc_visible(HDC hdc, const Region& clip);

// Detaches every DC still drawing on `surface` (call before the surface is destroyed); those DCs
// stay valid handles that paint nothing until released.
void forget_surface(display::Surface* surface);

} // namespace win32::detail
