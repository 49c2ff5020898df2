#include "sheet_grids/Simple_column_editor.h"

Simple_column_editor::Simple_column_editor(Presentation_header* header, int source_kind) {
    set_simple(true);
    set_window_size(width, height);
    open(header, source_kind);
}
