// The system object's operation on the focused drawing area: every shape of it selected.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_focused_area_operations(kernel::script::Name_table& system);

} // namespace script_types
