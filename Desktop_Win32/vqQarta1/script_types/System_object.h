// The operations of the script object "system", in their fixed order. Each is bound by name: by this
// folder where it has the body, or by the folder that owns what it works on (forms, documents, sheets,
// the application). An operation not bound yet is unknown to scripts rather than quietly answering.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kernel::script {
class Script_namespace;
}

namespace script_types {

inline constexpr std::size_t system_operation_count = 181;
// The operations in their order; the position is the operation's number.
const std::array<std::string_view, system_operation_count>& system_operations();
// The position of the named operation (exact spelling), -1 for a name that is none of them.
int system_operation_index(std::string_view name);

// Binds this folder's operations into `system` of the namespace; false when the namespace has no
// system object to bind them to, which ends the start-up.
bool install_system_object(kernel::script::Script_namespace& ns);

} // namespace script_types
