// The system object's ShowContextMenu: the operations of the item with the cursor focus, in a pop-up
// menu of the main frame.
#pragma once

#include "win32/win32_types.h"

namespace kernel::script {
class Name_table;
}

namespace shell {

void install_context_menu_operation(kernel::script::Name_table& system);

// Where the menu opens, in screen coordinates: the bottom-right corner of the button whose press runs
// the script, else the mouse pointer.
POINT context_menu_position();

} // namespace shell
