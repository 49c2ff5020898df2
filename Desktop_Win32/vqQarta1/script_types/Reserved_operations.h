// Operations of the system object that keep their places in its order: the report range handed to
// report scripts, the work-time operations that moved elsewhere, and the reserved ones.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_reserved_operations(kernel::script::Name_table& system);

} // namespace script_types
