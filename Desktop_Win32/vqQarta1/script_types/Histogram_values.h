// The system object's operations that give values to the current histogram of the project's
// histogram manager, take them away, clear it and redraw the charts marked.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_histogram_values(kernel::script::Name_table& system);

} // namespace script_types
