// The spreadsheet control as the folders below the grids hold one (the column and preset editors'
// panes): its window, the frame it hands nearly everything to, and the presentation its holder sets
// directly. The grids install the maker that makes the control at start.
#pragma once

#include "win32/win32_user.h"

#include <cstdint>
#include <memory>

class Spreadsheet_frame;
class Spreadsheet_manipulator_knob;
class iData_set_spreadsheet;

class Spreadsheet_control_pane {
public:
    virtual ~Spreadsheet_control_pane() = default;
    virtual HWND hwnd() const = 0;
    virtual Spreadsheet_frame& frame() = 0;
    // Shows a sheet its holder filled, in the columns the sheet holds, with the knob when one is given;
    // 0 when it shows nothing.
    virtual std::int32_t set_presentation(iData_set_spreadsheet* sheet,
                                          Spreadsheet_manipulator_knob* knob) = 0;
};

// A control in the parent window (rect in its client, the child id and the window style); null when
// its window cannot be made.
using Spreadsheet_control_maker = std::unique_ptr<Spreadsheet_control_pane> (*)(HWND parent, const RECT& rect,
                                                                                int id, DWORD style);

void set_spreadsheet_control_maker(Spreadsheet_control_maker maker);
// The installed maker's control; null when none is installed or its window cannot be made.
std::unique_ptr<Spreadsheet_control_pane> make_spreadsheet_control(HWND parent, const RECT& rect, int id,
                                                                   DWORD style);
