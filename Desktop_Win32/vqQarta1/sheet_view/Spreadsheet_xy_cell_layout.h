// The arithmetic of a sheet shown inside one cell of an XY grid: fitting the graphics column to the
// cell, reading its sensors as numbers, and the placeholder it shows on screen instead of the sheet.
// The cell itself (a grid item owning a frame) calls these; none of them needs a window.
#pragma once

#include "sheet_view/Sheet_geometry.h"

#include "win32/win32_types.h"

#include <cstdint>
#include <string>

class variant;

// A sensor value as a number: integer-like values as they are, text read as a decimal number, numbers
// and time spans by value (truncated); anything else, items among them, and invalid values give 0.
std::int32_t xy_sensor_integer(const variant& value);

struct Xy_fit_request {
    int mode = 0;          // 4 when laid out downwards, + 2, + 1 by the cell's fit switches
    std::int32_t term = 0; // the width term T
    Sheet_rect grabbed_himetric{}, item_himetric{}; // widths are worked out on these
    Sheet_rect grabbed_pixels{}, item_pixels{};     // the edge tests on these
    Sheet_rect grabbed_grid{}, item_grid{};         // the limits take these
};

struct Xy_fit_result {
    std::int32_t width = 0;       // the graphics column's new width
    std::uint32_t limit_mask = 0; // bit 0: left and right set; bit 1: top and bottom set
    Sheet_rect limits{};
};

Xy_fit_result xy_fit_graphics_column(const Xy_fit_request& request);

// Update codes after which the cell fits its graphics column again.
bool xy_cell_refits_on(std::uint32_t update_code);

// The screen's stand-in for the sheet: the colour, and the text at 6 pixels from the corner, turned by
// a quarter when the cell is no wider than high and the text does not fit across.
void xy_draw_placeholder(HDC dc, const RECT& rect, COLORREF colour, const std::string& text);
