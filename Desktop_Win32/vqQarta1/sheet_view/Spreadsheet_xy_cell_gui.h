// The script type "GUI" as far as the spreadsheet cells of XY grids need it: the one "gui" object
// through which scripts ask a cell how many rows it shows and how they lie, and scroll or page it.
// A cell is named by the kernel item it shows (the item its data server stands for); a cell that is
// not found answers 0 and scrolls nothing.
//
//     n = gui.GetCurrentRowsNoWithinXYCell(self)
//     gui.GotoPageOnXYSpreadsheetCell(self, 2)
#pragma once

namespace kernel::script {
class Script_namespace;
}
class qItem;
class Spreadsheet_xy_sheet_cell;

class Name_space_builder;

// The six cell operations; `b` stands at "GUI".
void declare_gui_xy_cell_members(Name_space_builder& b);
// Declares "GUI" with the cell operations in the namespace and makes "gui" its one object, unless the
// namespace already has one (a second registration keeps the object scripts may hold).
void register_gui_script_type(kernel::script::Script_namespace& ns);

// The calling thread's spreadsheet cell that shows the item; null when none does.
Spreadsheet_xy_sheet_cell* find_xy_sheet_cell(const qItem* item);
