// The system object's members that open the repository's dialogs over an item, modal or modeless,
// and end or close them again.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_user_dialogs(kernel::script::Name_table& system);

} // namespace script_types
