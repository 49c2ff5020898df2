// The system object's operations that the application answers, called as scripts call them.
#include "shell/CRureVevApp.h"
#include "shell/User_toolbar_presets.h"
#include "shell/application_script_members.h"

#include "document/CRureVevDoc.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

class Application_members : public ::testing::Test {
protected:
    void SetUp() override { shell::install_application_script_members(ns.system()); }

    Value call(const char* name, std::vector<Value> args) {
        Value out;
        EXPECT_TRUE(ns.system().call_member(machine, member_name(name), Args(args.data(), args.size()), out))
            << name;
        return out;
    }

    Script_namespace ns;
    Script_machine machine{std::make_shared<Script_namespace>()};
};

TEST_F(Application_members, InfoTextsByKind) {
    const struct {
        int kind;
        const char* text;
    } kinds[] = {{1, "Vorel 11.1 MR2"}, {2, ""},         {3, "Vorel 11.1 MR2"},
                 {4, "Mirelon"},        {5, "Velquist"}, {7, ""},
                 {9, "20220210"},       {0, ""},         {-1, ""}};
    for (const auto& k : kinds)
        EXPECT_EQ(to_text(call("GetApplicationInfo", {Value::from_long(k.kind)})), k.text) << k.kind;
    EXPECT_NE(to_text(call("GetApplicationInfo", {Value::from_long(6)})).find("Copyright"),
              std::string::npos);
}

TEST_F(Application_members, FlushAnswersItsFlagAndHelpWithoutFocusIsNone) {
    for (long flag : {0L, 1L, 5L, -3L})
        EXPECT_EQ(to_long(call("FlushEditedData", {Value::from_long(flag)})), flag);
    EXPECT_EQ(to_long(call("GetHelpTopicId", {})), 0) << "no application, no topic";
    // Without a project the toolbar settings are nobody's: nothing is made or applied.
    const bool had_settings = User_toolbar_presets::has_presentation();
    call("SaveUserToolbarSettings", {});
    call("TakeBaseToolbarSettings", {Value::from_long(1)});
    call("ApplyUserToolbarSettings", {});
    EXPECT_EQ(to_long(call("FindUserSettingsPresentation", {})), 0);
    EXPECT_EQ(User_toolbar_presets::has_presentation(), had_settings)
        << "nothing made the project's settings";
}

// The project's name becomes a file in the project folder: a name that reaches another folder is a
// script error and changes nothing; an empty name does nothing.
TEST_F(Application_members, TheDocumentNameIsAPlainFileName) {
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"Cantiere 2026", true}, {"a.qvp", true},     {"..", false},     {".", false},
                 {"../up", false},        {"sub/name", false}, {"/etc/x", false}, {"c:\\x", false},
                 {"..hidden", true},      {"", false}};
    for (const auto& n : names) {
        EXPECT_EQ(shell::is_plain_file_name(n.name), n.plain) << n.name;
        if (n.plain || *n.name == '\0') {
            EXPECT_NO_THROW(call("SetDocumentName", {Value::from_text(n.name)})) << n.name;
            continue;
        }
        try {
            call("SetDocumentName", {Value::from_text(n.name)});
            ADD_FAILURE() << n.name << " was taken";
        } catch (const basic_exeption& e) {
            EXPECT_NE(std::string(e.what()).find("is not a file name"), std::string::npos) << e.what();
        }
    }
}

} // namespace
