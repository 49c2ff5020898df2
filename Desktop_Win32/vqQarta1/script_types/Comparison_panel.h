// The system object's comparison of two texts: a window of two panels side by side with the changed
// lines marked, and the walk of a panel's caret from one change to the next.
#pragma once

#include <vector>

namespace kernel::script {
class Name_table;
}

namespace script_types {

// The line the caret goes to from `caret` over the panel's line states (0 unchanged): the first line
// of the next change, or the first line of the change before. `caret` itself when there is none.
int next_difference_line(const std::vector<int>& states, int caret);
int previous_difference_line(const std::vector<int>& states, int caret);

void install_comparison_panel(kernel::script::Name_table& system);

} // namespace script_types
