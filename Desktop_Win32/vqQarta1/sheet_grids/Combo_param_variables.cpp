#include "sheet_grids/Combo_param_variables.h"

#include "vqkernel/script_machine.h"

namespace {

constexpr Combo_param_table names{{
    {"_ppType", true, nullptr},
    {"_ppCollection", false, nullptr},
    {"_ppSelectAction", false, nullptr},
    {"_ppNewDataAction", false, nullptr},
    {"_ppComboColumnsSource", false, nullptr},
    {"_ppComboFocusItem", false, nullptr},
    {"_ppComboMainColumn", false, nullptr},
    {"_ppComboContext", true, nullptr},
    {"_ppAllowNone", true, nullptr},
    {"_ppComboHeight", true, nullptr},
    {"_ppComboWidth", true, nullptr},
    {"_ppTypeAccepted", false, nullptr},
    {"_ppIconExpression", false, nullptr},
    {"_ppActionOnNewElement", false, nullptr},
    {"_ppActionOnF4", false, nullptr},
    {"_ppComboFilter", false, nullptr},
    {"_ppComboOptionsItemSource", false, nullptr},
    {"_ppComboOrderExpr", false, nullptr},
}};

} // namespace

const Combo_param_table& bind_combo_param_variables() {
    // Bound again when the thread's machine is another one than the table was made for.
    thread_local Combo_param_table table = names;
    thread_local const kernel::script::Script_machine* bound_to = nullptr;
    kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
    if (bound_to != &machine) {
        for (Combo_param_slot& entry : table)
            entry.slot = machine.global_slot(entry.name, true);
        bound_to = &machine;
    }
    return table;
}
