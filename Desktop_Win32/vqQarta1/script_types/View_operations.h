// The system object's members that refresh what windows show: every open sheet reads its presentation
// again, a form's entity grid reads its rows (and columns) again or opens the rows along a path of
// items, and the explorer page's XY grid prints.
#pragma once

#include <vector>

namespace kernel::script {
class Name_table;
}

class CFitEntityGrid;
class User_assistance_interface;
class qItem;

namespace script_types {

// The targets that show a presentation look it up again: its resolved signature and header are
// dropped and a refresh of every view is queued for the target (once, however often it is asked).
// Answers how many targets were asked. RefreshPresentations asks the sheets, the histograms and the
// charts attached to the calling thread.
int refresh_presentations(const std::vector<User_assistance_interface*>& targets);

// The entity grid of the dialog control registered under `control_id`; null when the control is no
// entity grid control.
CFitEntityGrid* entity_grid_of_control(long control_id);

// Opens the grid's rows along the path of items from a top row (each but the last expanded), focuses
// the last one's row and scrolls up `scroll_lines` rows. Answers how many items were found; at the
// first item without a row the walk ends and nothing is focused.
int expand_grid_path(CFitEntityGrid& grid, const std::vector<qItem*>& path, long scroll_lines);

void install_view_operations(kernel::script::Name_table& system);

} // namespace script_types
