// A sheet's list of drawings holding one column drawing without a chart, handed to a Gantt knob for
// as long as it lives: a knob works on the rows only while it has a drawing.
#pragma once

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "sheet_view/Sheet_graphics_cells.h"

class Knob_drawing {
public:
    // `chart`: the registered name of the drawing's shape manager (none by default).
    explicit Knob_drawing(Data_spreadsheet_vorel_gantt_knob& knob, const char* chart = "") : m_knob(knob) {
        m_cells.find_or_create_column(0, 1, nullptr, chart, "", false, false, 0, 10000);
        m_knob.set_graphics_cells(&m_cells);
    }
    ~Knob_drawing() { m_knob.set_graphics_cells(nullptr); }
    Knob_drawing(const Knob_drawing&) = delete;
    Knob_drawing& operator=(const Knob_drawing&) = delete;

private:
    Data_spreadsheet_vorel_gantt_knob& m_knob;
    Sheet_graphics_cells m_cells;
};
