// The one "gui" object as far as the spreadsheet cells of XY grids need it: through it scripts ask a
// cell of the page how many rows it shows and how they lie, and scroll or page it (the members are the
// script type's own).
//
//     n = gui.GetCurrentRowsNoWithinXYCell(self)
//     gui.GotoPageOnXYSpreadsheetCell(self, 2)
#pragma once

namespace kernel::script {
class Script_namespace;
}

// Declares "GUI" in the namespace and makes "gui" its one object, unless the namespace already has one
// (a second registration keeps the object scripts may hold).
void register_gui_script_type(kernel::script::Script_namespace& ns);
