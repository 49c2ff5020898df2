// The column editor in its small form, opened from a spreadsheet's own menu: a 700 x 400 window with a
// row per column of the presentation, whose "<" button deletes the selected column.
#pragma once

#include "column_editor/Column_editor.h"

class Simple_column_editor : public Column_editor {
public:
    static constexpr int width = 700, height = 400;

    // Opens the presentation at once; an editor without one (or without columns) runs as 0.
    explicit Simple_column_editor(Presentation_header* header, int source_kind = source_none);
};
