// The names the symbol list offers, in the order it lists them: the names of the script machine
// (routines, types, constants and globals), the statement keywords, the operator keywords and the
// members of "System", each group sorted; the icon of each entry tells its group.
#pragma once

#include "script_ide/Symbol_list_popup.h"

#include <vector>

namespace kernel::script {
class Script_machine;
class Script_namespace;
} // namespace kernel::script

enum Symbol_list_icon {
    symbol_icon_name = 1,
    symbol_icon_statement = 2,
    symbol_icon_operator = 3,
    symbol_icon_system = 4
};

std::vector<Symbol_list_popup::Entry> symbol_list_entries(const kernel::script::Script_namespace& ns,
                                                          const kernel::script::Script_machine* machine);
