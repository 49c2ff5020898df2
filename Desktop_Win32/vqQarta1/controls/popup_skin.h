// The look the drop-down pickers share: a rounded outline, a light grey shaded face, Tahoma texts, and
// painting through a memory bitmap so a popup never flickers.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_types.h"

#include <functional>

namespace controls {

inline constexpr COLORREF popup_outline_color = RGB(226, 226, 226);
inline constexpr COLORREF popup_text_color = RGB(0, 0, 0);
inline constexpr COLORREF popup_weekend_color = RGB(212, 0, 0);

} // namespace controls

// Traces the rounded rectangle (left, top, right, bottom) with corner radius r anticlockwise from the
// top edge: four corner arcs, each joined by a line to the previous one, then the closing line. Inside
// BeginPath/EndPath it records a path (for a window region); outside, it draws with the current pen.
void rounded_rect_path(HDC dc, const RECT& rect, int radius);

// The region of a popup of this size with rounded corners.
HRGN make_popup_region(int width, int height, int radius);

// The shaded grey face and its rounded outline over `face`.
void paint_popup_skin(HDC dc, const RECT& face, int radius);

// A Tahoma font of `points` at the device's resolution (weight 400 or 700), or of -pixel_height when
// points is 0.
win32::Font make_popup_font(HDC dc, int points, int weight, int pixel_height = 0);

// The popups' text for a scope: a popup font of `points` selected, drawn in the popup text colour on a
// transparent background from the top-left corner of each text.
class Popup_text {
public:
    Popup_text(HDC dc, int points, int weight = 400);

private:
    win32::Font m_font;
    win32::Selection m_selected;
};

// Paints the window's update area through a memory bitmap: `paint_face` draws the whole face
// (0, 0, width, height) into the memory context, and only the update rectangle reaches the window.
void paint_double_buffered(HWND hwnd, const std::function<void(HDC, const RECT&)>& paint_face);
