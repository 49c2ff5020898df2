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
    // A chart's presentation without columns of its own borrows those of the header its view shows.
    editing.edit_full = [](Presentation_header* edited, const Source_descriptor* descriptor, int source_kind,
                           Presentation_contract* contract, Presentation_header* view) {
        Column_editor editor(edited, descriptor, source_kind, contract, view);
        return editor.run();
    };
    set_chart_column_editing(std::move(editing));
}
