// The system object's members that work on the project's types: the type an expression or a
// control's expression denotes, the contract template added to a type's invariants, and the account
// type read.
#pragma once

#include <string>
#include <string_view>

namespace kernel::script {
class Name_table;
}

class qType;

namespace script_types {

// The text AddOperationContract appends to a type's invariants for the operation.
std::string operation_contract(std::string_view type_name, std::string_view operation);
// Appends the contract of `operation` to the invariants of `type`; false when the type's item has no
// "Invariants" or may not be written, and the text stays as it was.
bool add_operation_contract(qType* type, std::string_view operation);

void install_type_operations(kernel::script::Name_table& system);

} // namespace script_types
