// The window that hosts a chart on a form's page: a draw area of the graphics library over a shape
// manager, two scroll bars, and a data-entry object through which the user-interface server sees the
// control as the place where data is entered.
#pragma once

#include "win32/win32_types.h"

// The view arithmetic of a drawing control, apart from any window. D is the logical drawing
// rectangle, C the window's client rectangle, P the logical top-left point shown at the client's
// top-left corner.
namespace drawing_view {

// Scroll-bar ids of a drawing control.
constexpr long vertical_bar_id = 101010;
constexpr long horizontal_bar_id = 202020;
// Scroll modes of a scroll-bar holder: a relative move in hundredths of a millimetre, an absolute
// position in ten-thousandths of the drawing.
constexpr int scroll_by_himetric = 0;
constexpr int scroll_to_fraction = 1;
// The move one notch of the mouse wheel asks for, in hundredths of a millimetre.
constexpr long wheel_notch = 500;

// Keeps the window inside the drawing; where the drawing is smaller than the window, its top or left
// edge stays at the window's.
POINT ClampTopLeft(POINT p, const RECT& drawing, const RECT& client);
// After a resize: moves P back so that the drawing's right and bottom edges do not stop short of the
// window's, then clamps it.
POINT FitTopLeft(POINT p, const RECT& drawing, const RECT& client);

// The wheel's move: a notch towards the user (a negative delta) scrolls down or right.
inline long WheelAmount(int delta) noexcept { return delta < 0 ? wheel_notch : -wheel_notch; }
// Hundredths of a millimetre to pixels at 96 dots per inch, rounded.
int HimetricToPixels(long amount);
// The top-left a holder's scroll asks for. False for an unknown mode (P unchanged).
bool ScrollTarget(POINT& p, bool vertical, int mode, long amount, const RECT& drawing, const RECT& client);

// What a scroll bar shows of one direction.
struct Scroll_state {
    long minimum = 0;
    long maximum = 0;
    long page = 0;
    long position = 0;
};
// The drawing rectangle is in the area's zoomed logical units already, so the range is the drawing's
// extent without a further zoom factor.
Scroll_state HorizontalState(const RECT& drawing, const RECT& client, POINT p);
Scroll_state VerticalState(const RECT& drawing, const RECT& client, POINT p);
// value × 10000 / maximum; 0 for an empty range.
long ScrollFraction(long value, long maximum);

// The part of the client rectangle the drawing covers: D moved by −P, within C.
RECT VisibleRect(const RECT& drawing, const RECT& client, POINT p);

// The top-left that keeps the visible centre in place when the zoom is multiplied by ratio; never
// negative.
POINT TopLeftKeepingCentre(POINT p, SIZE visible, double ratio);
// The zoom that makes rect (in logical units at `zoom`) fill the visible size, limited to [5, 20];
// false for a rectangle not wider and higher than 10.
bool ZoomFillingRect(const RECT& rect, SIZE visible, double zoom, double& out);

} // namespace drawing_view
