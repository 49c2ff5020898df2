// A kernel with the program's script types in a namespace of its own, so that what a test declares
// reaches no other test, and a way to run a script's statements there.
#pragma once

#include "script_types/Script_types.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class Script_types_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ns = std::make_shared<kernel::script::Script_namespace>();
        kernel::script::Script_machine::current().set_namespace(ns);
        ASSERT_TRUE(script_types::install_script_types());
    }
    void TearDown() override {
        kernel::script::Script_machine::current().set_namespace(nullptr);
        Kernel_fixture::TearDown();
    }
    kernel::script::Value run(const std::string& text) {
        Qarta_vm_commander vm;
        auto code = kernel::script::parse_script(text, kernel::script::Parse_mode::statements, 0);
        return vm.machine().run(*code, kernel::script::Value());
    }
    std::shared_ptr<kernel::script::Script_namespace> ns;
};

// The system object's answer to the member in the namespace ns ("unset" when the call leaves it so);
// a failure of the test when the call fails.
inline kernel::script::Value system_member_answer(kernel::script::Script_namespace& ns,
                                                  kernel::script::Script_machine& machine, const char* name,
                                                  std::vector<kernel::script::Value> args) {
    kernel::script::Value out = kernel::script::Value::from_text("unset");
    EXPECT_TRUE(ns.system().call_member(machine, kernel::script::member_name(name),
                                        kernel::script::Args(args.data(), args.size()), out))
        << name;
    return out;
}
