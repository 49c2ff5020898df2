// The system object's lists of user operations, as scripts see them: those a context menu offers for
// an item and those of the whole interface state, each an entry with the operation's number and caption.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_user_operation_lists(kernel::script::Name_table& system);

} // namespace script_types
