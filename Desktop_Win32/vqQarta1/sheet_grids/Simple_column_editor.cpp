#include "sheet_grids/Simple_column_editor.h"

Simple_column_editor::Simple_column_editor(Presentation_header* header, int source_kind) {
    set_simple(true);
    set_window_size(width, height);
    // A row per column, whatever layout the full editor last used.
    if (open(header, source_kind))
        set_layout(1);
}
