// The column editors the charts open over their presentations.
#include "sheet_grids/Presentation_editors.h"
#include "sheet_grids/Simple_column_editor.h"

#include "charts/Chart_column_editing.h"

#include <utility>

void install_chart_column_editors() {
    Chart_column_editing editing;
    editing.edit_simple = [](Presentation_header* edited, const Source_descriptor*, int source_kind,
                             Presentation_contract*) {
        Simple_column_editor editor(edited, source_kind);
        return editor.run();
    };
    editing.edit_full = [](Presentation_header* edited, const Source_descriptor*, int source_kind,
                           Presentation_contract*,
                           Presentation_header*) { return edit_presentation_columns(edited, source_kind); };
    set_chart_column_editing(std::move(editing));
}
