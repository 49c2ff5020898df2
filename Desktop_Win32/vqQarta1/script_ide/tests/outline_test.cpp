// The outline listing of a module: declarations sorted under their groups, descriptions, kinds, and
// the event handlers left out.
#include "script_ide/Script_outline.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string listing(const char* text, int mask = 15, bool descriptions = true) {
    Script_outline o;
    o.parse(text);
    return o.make_listing(mask, true, descriptions, true).str();
}

TEST(ScriptOutline, ListingsOfModules) {
    struct Case {
        const char* name;
        const char* text;
        int mask;
        bool descriptions;
        const char* expected;
    } cases[] = {
        {"empty text", "", 15, true, "[---- OTHERS -----]\n\r"},
        {"sorted by the whole declaration, keyword included",
         "sub Zed()\nend sub\nfunction beta(x)\nend function\nfunction Alpha()\nend function\n", 15, true,
         "[---- OTHERS -----]\n\r   function Alpha()\n\r   function beta(x)\n\r   sub Zed()\n\r"},
        {"two descriptions in order", "'$ first\n'$ second\nfunction F()\nend function\n", 15, true,
         "[---- OTHERS -----]\n\r   function F()\n\r      $  first\n\r      $  second\n\r"},
        {"descriptions only when asked", "'$ first\nfunction F()\nend function\n", 15, false,
         "[---- OTHERS -----]\n\r   function F()\n\r"},
        {"two groups on one line, a second group line ignored",
         "'[B][a]\n'[C]\nfunction F()\nend function\nfunction G()\nend function\n", 15, true,
         "[a]\n\r   function F()\n\r[B]\n\r   function F()\n\r[---- OTHERS -----]\n\r   function G()\n\r"},
        {"handlers are left out", "function My_OnItemSelect()\nend function\nfunction K()\nend function\n",
         15, true, "[---- OTHERS -----]\n\r   function K()\n\r"},
        {"kind mask 2: private routines, the kind word on an earlier line counts",
         "private\nfunction P()\nend function\nfunction Q()\nend function\n", 2, true,
         "[---- OTHERS -----]\n\r   function P()\n\r"},
        {"a method is listed when its body follows",
         "method Task::Move(a)\n  begin\nend method\nmethod Task::Bare(b)\n  x = 1\nend method\n", 15, true,
         "[---- OTHERS -----]\n\r   Move(a)\n\r"},
        {"a declaration on the line right after a recorded one does not start a line",
         "function A()\nfunction B()\nend function\nfunction C()\nend function\n", 15, true,
         "[---- OTHERS -----]\n\r   function A()\n\r   function C()\n\r"},
        {"a declaration not at a line start still drops the collected comments",
         "'$ lost\nx = 1 : function Inner()\nfunction After()\nend function\n", 15, true,
         "[---- OTHERS -----]\n\r   function After()\n\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(c.text, c.mask, c.descriptions), c.expected) << c.name;
}

// Repository scripts ask for the listing through the system object; the module's text is data.
TEST(ScriptOutline, ScriptsGetTheListingThroughTheSystemObject) {
    using namespace kernel::script;
    Script_outline::register_script_members();
    Script_machine& machine = Script_machine::current();
    *machine.global_slot("ModuleText", true) =
        Value::from_text("function Beta()\nend function\nfunction Alpha()\nend function\n");
    const Value got = machine.run(
        *parse_script("system.GetScriptOutline(ModuleText, 15)", Parse_mode::expression), Value());
    EXPECT_EQ(to_text(got), "[---- OTHERS -----]\n\r   function Alpha()\n\r   function Beta()\n\r");
}

} // namespace
