// The operations of the system object that this program has nothing to carry out with. Each still
// answers a script, with an error saying why, rather than being unknown; and the kernel's own names of
// two operations reach the program's operations of the same work.
#pragma once

#include <string_view>

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Why the operation cannot run here; empty for an operation that runs.
std::string_view unavailable_reason(std::string_view operation);

void install_unavailable_operations(kernel::script::Name_table& system);

} // namespace script_types
