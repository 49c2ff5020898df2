// The popups a cell is changed with instead of typing: the drop-down list of its choices, the calendar
// for dates and the colour grid for colours. Each opens next to the cell, runs until the user picks or
// leaves, and a pick goes into the cell through the table as a typed edit would.
#pragma once

#include "sheet_view/Spreadsheet_painter.h"

#include "sheet_presenter/Sheet_table_presenter.h"

#include "vqkernel/dataset/table_spreadsheet.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/variant.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Calendar_ctrl;
class Color_ctrl;
class Combo_presenter;
class Open_combo_popup;
class Sheet_choice_list;
class Spreadsheet_table;
struct Open_combo_request;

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
    // The drop-down list's popup, which the program installs at start-up: a maker and the program-wide
    // test that one is running. Without a maker the sheets' lists are the plain lists of their
    // presenters' texts.
    struct Choice_list_maker {
        std::function<std::unique_ptr<Open_combo_popup>()> make;
        std::function<bool()> running;
    };
    static void set_choice_list_maker(Choice_list_maker maker);
    // Whether the program's drop-down list is installed, and whether one runs anywhere.
    static bool has_choice_list_maker();
    static bool choice_list_running();

    // Popup flags: force_list opens the drop-down list of a dictionary box that would filter while it is
    // typed into (its popup button).
    enum : unsigned { force_list = 0x10 };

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
    // The list of a COMBOBOX, PATTERN, SLINE, WINDOWS LINE, BITMAP or FONT cell, or the popup of a
    // DICTIONARY BOX cell: the presenter fills the request, and the dictionary box then goes by its
    // choice source (a date, a list, or typing).
    bool open_choice(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                     const Sheet_rect& cell, char32_t seed, unsigned flags = 0);
    // Runs the drop-down list of a filled request beside the cell; a choice made goes into the cell when
    // the request asks, and the presenter applies it. False when no list could run (one already runs).
    bool run_choice_list(Spreadsheet_table& table, HWND window, Open_combo_request& request,
                         std::int32_t column, std::int32_t row, const Sheet_rect& cell, char32_t seed);

    // Made on first use and kept.
    Calendar_ctrl* calendar();
    Color_ctrl* colour();
    Sheet_choice_list* choice_list();
    // The drop-down list's popup, made on first use as a popup of the window; null without a maker.
    Open_combo_popup* combo_popup(HWND window, LONG width, LONG height);

private:
    // The popup of the texts of a presenter that does not fill drop-down requests.
    bool open_text_choice(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                          const Sheet_rect& cell, char32_t seed);
    // The table of a fixed list, kept while the popup's content may still point at it (so it goes
    // after the popup).
    ipointer<iTable_spreadsheet> m_list_table;
    std::unique_ptr<Open_combo_popup> m_combo;
    std::unique_ptr<Calendar_ctrl> m_calendar;
    std::unique_ptr<Color_ctrl> m_colour;
    std::unique_ptr<Sheet_choice_list> m_list;
};
