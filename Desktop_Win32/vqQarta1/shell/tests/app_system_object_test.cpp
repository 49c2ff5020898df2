// The started program: the script object "system" answers every one of its operations, whichever folder
// binds it, so no script finds a place of the table empty.
#include "program_in_process.h"

#include "script_types/System_object.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(StartupSystemObject, EveryOperationOfTheSystemObjectIsBoundOnceTheProgramHasStarted) {
    // Before its first idle pass: what the start itself binds.
    Program_in_process program(false);

    std::string unbound;
    if (program.started) {
        kernel::script::Name_table& system = kernel::script::Script_machine::current().ns().system();
        for (std::string_view name : script_types::system_operations())
            if (!system.has_member(kernel::script::member_name(name)))
                unbound.append(" ").append(name);
    }
    ASSERT_TRUE(program.started) << program.app.GetStartupFailureText();
    EXPECT_EQ(unbound, "") << "operations no folder binds";
}
