// The system functions the shell and the script types give the program's scripts, answered here by
// doing nothing: tests of the lower folders load the default repository's modules, whose set-up calls
// them, without the program around them.
#pragma once

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

inline void stub_program_system_functions(kernel::script::Script_namespace& ns) {
    using kernel::script::Args;
    using kernel::script::Script_machine;
    using kernel::script::Value;
    auto& system = ns.system();
    // The desktops, the help file and the program's folders belong to the shell.
    system.set_function(
        "InitDesktop", [](Script_machine&, Args) { return Value::null(); }, 4, 4);
    system.set_function(
        "SetHelpFileName", [](Script_machine&, Args) { return Value::null(); }, 1, 1);
    system.set_function(
        "GetSystemFolder", [](Script_machine&, Args) { return Value::from_text(""); }, 1, 1);
}
