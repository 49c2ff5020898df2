// Where a drop-down list's popup goes on the screen, and its lengths in pixels.
#pragma once

#include "presentation/Open_combo_request.h"

#include "win32/win32_types.h"

namespace forms {

// Screen pixels to HIMETRIC, times 10000 (264583 at 96 dpi).
LONG screen_pixels_to_himetric_ratio();
// A HIMETRIC length in screen pixels.
LONG himetric_to_pixels(LONG himetric, LONG ratio);
// A rectangle of the size against an anchor on the screen: below it, or above when there is no room
// below and more above; kept inside the screen.
RECT place_popup(const RECT& anchor, const RECT& screen, SIZE size);
// The same against a rectangle of the window (its client coordinates; no window: the screen's),
// inside the screen's work area. `anchor_on_screen` gets the anchor as placed on the screen.
RECT place_popup_under(HWND window, const RECT& rect, SIZE size, RECT* anchor_on_screen = nullptr);

} // namespace forms
