// A sheet that presents itself: a table of the program's own rows (an editor's pane) whose presenter
// slot holds a presenter of its own making. A frame shows such a sheet through that presenter and its
// paint source, never through the stock presenter, and leaves the sheet's presenter, data window and
// sensors matrix as the sheet holds them.
#pragma once

class Sheet_paint_source;
class Sheet_table_presenter;

class Sheet_own_presentation {
public:
    virtual ~Sheet_own_presentation() = default;
    // What the table paints from and who takes its selection, values and moves; both outlive the frame's
    // showing of the sheet.
    virtual Sheet_paint_source* paint_source() = 0;
    virtual Sheet_table_presenter* table_presenter() = 0;
};
