// The popups a cell is changed with instead of typing: the drop-down list of its choices, the calendar
// for dates and the colour grid for colours. Each opens next to the cell, runs until the user picks or
// leaves, and a pick goes into the cell through the table as a typed edit would.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

#include "sheet_presenter/Sheet_table_presenter.h"

#include "vqcore/variant.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Calendar_ctrl;
class Color_ctrl;
class Sheet_choice_list;
class Spreadsheet_table;

enum class Sheet_popup_kind { none, choice, date, colour };
// The popup a cell type opens.
Sheet_popup_kind sheet_popup_kind(std::uint8_t cell_type) noexcept;

// Where a calendar or colour popup of size `popup` goes beside the cell (device rectangle) for a sheet
// of the orientation kind: below and right-aligned (2), above and right-aligned (3), left (4) or right
// (5) of the cell, top-aligned. False for other kinds.
bool sheet_popup_origin(int orientation_kind, const Sheet_rect& cell, SIZE popup, POINT& top_left) noexcept;

// The colour a cell's value stands for: integers and booleans by value, texts by their leading digits,
// numbers and time spans by their whole value, anything else 0.
COLORREF sheet_colour_of(const variant& value);
// The value a picked colour writes: the current value's kind where that kind holds a number, a 32-bit
// integer otherwise (an empty value, a text, a date).
variant sheet_colour_value(const variant& current, COLORREF colour);

class Sheet_cell_popups {
public:
    Sheet_cell_popups();
    ~Sheet_cell_popups();
    Sheet_cell_popups(const Sheet_cell_popups&) = delete;
    Sheet_cell_popups& operator=(const Sheet_cell_popups&) = delete;

    // Opens the popup of the cell's type beside its device rectangle in `window` (client coordinates);
    // a seed character moves the list to the first choice that starts with it. True when a popup ran.
    bool open(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
              const Sheet_rect& cell, char32_t seed);
    bool open_date(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                   const Sheet_rect& cell);
    bool open_colour(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                     const Sheet_rect& cell);
    bool open_choice(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                     const Sheet_rect& cell, char32_t seed);

    // Made on first use and kept.
    Calendar_ctrl* calendar();
    Color_ctrl* colour();
    Sheet_choice_list* choice_list();

private:
    std::unique_ptr<Calendar_ctrl> m_calendar;
    std::unique_ptr<Color_ctrl> m_colour;
    std::unique_ptr<Sheet_choice_list> m_list;
};
