// system.InsertOleObject shows the insert-object dialog, which on this system tells the user that no
// object can be inserted; the script hears of it as an OLE error and nothing is changed.
#include "script_types/System_object.h"

#include "system_object_fixture.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kernel::script;

using Ole_insertion = System_object_project;

TEST_F(Ole_insertion, TheDialogTellsTheUserAndTheScriptHearsOfTheFailure) {
    const bool nobody = nobody_to_ask;
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "a user is there" : "nobody to ask");
        nobody_to_ask = !watched;
        m_app->boxes.clear();
        Qarta_vm_commander vm;
        std::string error;
        try {
            Value result;
            vm.execute_ui(result, "o = system.InsertOleObject()", Value());
        } catch (const basic_exeption& e) {
            error = e.text();
        }
        EXPECT_NE(error.find("Error in OLE creation"), std::string::npos) << error;
        if (watched) {
            ASSERT_EQ(m_app->boxes.size(), 1u);
            EXPECT_NE(m_app->boxes[0].find("server OLE"), std::string::npos) << m_app->boxes[0];
        } else {
            EXPECT_TRUE(m_app->boxes.empty());
        }
    }
    nobody_to_ask = nobody;
}

} // namespace
