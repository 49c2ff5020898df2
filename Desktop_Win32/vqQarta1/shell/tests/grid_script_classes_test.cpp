// The entity grid's script classes in the program's class library: the handler's class lists the four
// grid methods in order, and a method called on an object that is no entity grid refuses.
#include "shell/class_library.h"

#include "vqkernel/fit_binding.h"

#include <gtest/gtest.h>

namespace {

TEST(Grid_script_classes, TheHandlersClassListsTheGridMethodsAndRefusesOtherObjects) {
    const class_description* grid = g_pClassLibrary->find_class("CFitEntityGrid");
    const class_description* handler = g_pClassLibrary->find_class("CGridHandler");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(grid->kind(), 5);
    EXPECT_EQ(handler->kind(), 6);
    EXPECT_EQ(handler->command_names(),
              (std::vector<std::string>{"GetCollection", "GetFilter", "SetFilter", "SetUserSort"}));
    CFitServer stranger;
    for (const char* method : {"GetCollection", "GetFilter", "SetFilter", "SetUserSort"}) {
        variant result;
        Script_method_call c{result, {}};
        EXPECT_EQ(handler->call(stranger, method, c), Script_method_call::refused) << method;
        EXPECT_EQ(c.result_kind, 0) << method;
    }
}

} // namespace
