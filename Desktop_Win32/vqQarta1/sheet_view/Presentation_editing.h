// The editors a spreadsheet opens on its presentation from its menu (columns, settings, saved presets).
// They are the column editor's, which stands above the sheet: the spreadsheet grids install them at
// start-up. Without them the sheet's commands do nothing.
#pragma once

#include <functional>

class Presentation_contract;
class Presentation_header;
struct Source_descriptor;

struct Presentation_editing {
    // Each runs modally and answers what "OK" changed: 0 nothing, 1 the presentation, 2 its data
    // collection as well.
    // The columns of a presentation are edited over the contract the sheet shows it through; `shown` is
    // the presentation the sheet shows, which lends its columns to a presentation that has none.
    std::function<int(Presentation_contract* contract, Presentation_header* presentation,
                      const Source_descriptor* descriptor, int source_kind, Presentation_header* shown)>
        edit_columns;
    std::function<int(Presentation_header* header, int source_kind)> edit_settings;
    // The saved column and settings presets go; with drop_active_columns the active columns as well.
    std::function<void(Presentation_header* header, bool drop_active_columns)> remove_presets;
    std::function<void(Presentation_header* header)> reset_defaults;
};

void set_presentation_editing(Presentation_editing editing);
const Presentation_editing& presentation_editing();
