// The script module editor: indentation, block indent and comment, bookmarks, breakpoints by line, the
// console, the hover value, and compiling a module with its error shown at its line.
#include "editor_fixture.h"

#include "script_ide/CBasicDebugger.h"
#include "script_ide/CBasicEditor.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <gtest/gtest.h>
#include <regex>

#include <memory>
#include <string>

namespace {

using namespace kernel::script;

std::string eval_text(Script_machine& m, const char* text) {
    auto code = parse_script(text, Parse_mode::expression);
    return to_text(m.run(*code, Value()));
}

struct Basic_rig : edtest::Basic_rig<CBasicEditor> {
    using edtest::Basic_rig<CBasicEditor>::Basic_rig;
    // Caret (and anchor, when given) at byte offsets of the text.
    void caret(int pos, int anchor = -1) {
        ed.set_caret_position(pos);
        ed.get_caret().anchor = anchor;
    }
};

TEST(BasicEditor, EnterIndentsLikeTheLineAbove) {
    struct Case {
        const char* name;
        const char* line;
        int caret;
        bool colouring;
        const char* after;
    } cases[] = {
        {"caret between letters adds a level", "\t\txy", 3, true, "\t\tx\n\t\t\ty"},
        {"caret before the text keeps the level", "\t\txy", 2, true, "\t\t\n\t\txy"},
        {"caret at the end keeps the level", "\t\txy", 4, true, "\t\txy\n\t\t"},
        {"a blank at the caret keeps the level", "\t\tx more", 3, true, "\t\tx\n\t\t more"},
        {"without colouring no indentation", "\t\txy", 4, false, "\t\txy\n"},
    };
    for (const Case& c : cases) {
        Basic_rig r(c.line);
        r.viewer.SetSyntaxColoring(c.colouring);
        r.caret(c.caret);
        r.ed.insert_line_break(nullptr, 0);
        EXPECT_EQ(r.text(), c.after) << c.name;
        r.ed.undo(nullptr);
        EXPECT_EQ(r.text(), c.line) << c.name << ": one undo step";
    }
    Basic_rig single("abc");
    single.ed.set_single_line(true);
    single.caret(1);
    single.ed.insert_line_break(nullptr, 0);
    EXPECT_EQ(single.text(), "abc");
}

TEST(BasicEditor, BlockIndentAndComment) {
    struct Case {
        const char* name;
        const char* text;
        int from, to;
        bool apostrophe;
        int modifiers;
        const char* after;
    } cases[] = {
        {"tab over two lines indents both", "a\nb\nc", 0, 3, false, 0, "\ta\n\tb\nc"},
        {"a selection ending at a line start leaves that line", "a\nb\nc", 0, 4, false, 0, "\ta\n\tb\nc"},
        {"shift+tab removes only leading tabs", "\ta\nb\n\tc", 0, 7, false, Ascii_editor::mod_shift,
         "a\nb\nc"},
        {"tab inside one line replaces the selection", "abc", 0, 2, false, 0, "\tc"},
        {"apostrophe inside one line comments the line", "abc\nd", 0, 2, true, 0, "'abc\nd"},
        {"empty lines are left alone", "a\n\nb", 0, 4, true, 0, "'a\n\n'b"},
        {"shift+apostrophe uncomments", "'a\n'b", 0, 5, true, Ascii_editor::mod_shift, "a\nb"},
    };
    for (const Case& c : cases) {
        Basic_rig r(c.text);
        r.caret(c.to, c.from);
        if (c.apostrophe)
            r.ed.insert_apostrophe(nullptr, c.modifiers);
        else
            r.ed.insert_tab(nullptr, c.modifiers);
        EXPECT_EQ(r.text(), c.after) << c.name;
        EXPECT_TRUE(r.ed.get_text_buffer().check_invariants()) << c.name;
    }
}

TEST(BasicEditor, BookmarksWrapAroundAndDropStaleLines) {
    Basic_rig r("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
    r.ed.ensure_doc_workspace();
    r.ed.toggle_bookmark(3, 1);
    r.ed.toggle_bookmark(10, 1);
    r.ed.toggle_bookmark(40, 1); // beyond the text: dropped on the next walk
    struct Case {
        const char* name;
        int from;
        bool forward;
        int to;
    } cases[] = {
        {"F2 from 10 wraps to 3", 10, true, 3},
        {"shift+F2 from 10 goes to 3", 10, false, 3},
        {"F2 from 5 goes to 10", 5, true, 10},
        {"shift+F2 from 3 wraps to 10", 3, false, 10},
    };
    for (const Case& c : cases) {
        r.ed.go_to_line(c.from + 1);
        r.ed.go_to_bookmark(c.forward);
        EXPECT_EQ(r.ed.get_caret().display_line, c.to) << c.name;
    }
    EXPECT_EQ(r.ws->GetDocWorkspace("Module1")->bookmarks().count(40), 0u);
    r.ed.toggle_bookmark(3, 1);
    EXPECT_EQ(r.ws->GetDocWorkspace("Module1")->bookmarks().count(3), 0u) << "ctrl+F2 toggles";
}

struct Machine_rig : Basic_rig {
    Machine_rig() : Basic_rig(), ns(std::make_shared<Script_namespace>()), machine(ns), interpreter(machine) {
        ed.SetInterpreter(&interpreter);
    }
    std::shared_ptr<Script_namespace> ns;
    Script_machine machine;
    Qvm_interpreter interpreter;
};

TEST(BasicEditor, CompileReportsTheErrorAtItsLineAndKeepsTheGoodModule) {
    Machine_rig r;
    r.load("function Twice(x)\n  return x * 2\nend function\n");
    auto good = r.ed.compile_module(*r.ns, "Calc");
    ASSERT_TRUE(good.ok) << good.message;
    EXPECT_EQ(eval_text(r.machine, "Twice(4)"), "8");

    r.load("function Twice(x)\n  return x * 2\nend function\nfunction Bad(y)\n  return (y +\nend function\n");
    auto bad = r.ed.compile_module(*r.ns, "Calc");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.line, 5) << bad.message;
    EXPECT_EQ(r.ed.get_caret().display_line, 4) << "the caret stands on the error's line";
    EXPECT_EQ(eval_text(r.machine, "Twice(5)"), "10") << "the module that compiled stays";
}

TEST(BasicEditor, F9SwitchesABreakpointOfTheLoadedModule) {
    Machine_rig r;
    CBasicDebugger dbg(r.machine);
    const int module = r.ns->add_module("M", "function F()\n  return 1\nend function\n");
    r.ed.load_text_with_item("function F()\n  return 1\nend function\n", Value(), "", module, "Module:M");
    r.ed.go_to_line(2);
    r.ed.on_key_down(nullptr, VK_F9, 1, 0);
    EXPECT_TRUE(dbg.hooks().has_breakpoint(module, 2));
    r.ed.on_key_down(nullptr, VK_F9, 1, 0);
    EXPECT_FALSE(dbg.hooks().has_breakpoint(module, 2));

    // An editor named after a module finds it without a debugger-given id.
    Machine_rig named;
    CBasicDebugger dbg2(named.machine);
    const int m2 = named.ns->add_module("Named", "function G()\n  return 2\nend function\n");
    named.ed.set_module_name("Named");
    named.load("function G()\n  return 2\nend function\n");
    named.ed.go_to_line(2);
    named.ed.toggle_breakpoint(0);
    EXPECT_TRUE(dbg2.hooks().has_breakpoint(m2, 2));
}

TEST(BasicEditor, HoverValueRunsNothing) {
    Machine_rig r;
    r.ns->add_module("M", "function Bump()\n  counter = counter + 1\n  return counter\nend function\n");
    *r.machine.global_slot("counter") = Value::from_long(5);
    struct Case {
        const char* name;
        const char* text;
        const char* shown;
    } cases[] = {
        {"an expression of names shows its value", "counter * 2", "10"},
        {"a call is not run", "Bump()", ""},
        {"a routine named bare is not run", "Bump", ""},
        {"nothing selected", "", ""},
    };
    for (const Case& c : cases) {
        r.load(c.text);
        const int n = static_cast<int>(std::string(c.text).size());
        r.caret(n, n ? 0 : -1);
        EXPECT_EQ(r.ed.get_tooltip_text(0, 0).str(), c.shown) << c.name;
    }
    EXPECT_EQ(to_text(*r.machine.global_slot("counter")), "5") << "hovering changed nothing";
}

// The console adds a line with the times of a command that ran longer than 15 ms: how long a command
// runs depends on the machine, so the comparisons leave that line out.
std::string without_timing(std::string text) {
    static const std::regex timing(R"(\n +time: \d+ms( commit time: \d+ms)?)");
    return std::regex_replace(text, timing, "");
}

TEST(BasicEditor, ConsoleRunsCommandsForDevelopersOnly) {
    Machine_rig r;
    r.ed.set_input_commit_suppressed(true);
    *r.machine.global_slot("n") = Value::from_long(0);
    CBasicEditor::developer_rights = false;
    r.load("?1 + 2");
    r.caret(6);
    r.ed.insert_line_break(nullptr, 0);
    EXPECT_EQ(r.text(), "?1 + 2\n>commands need developer rights\n?");

    CBasicEditor::developer_rights = true;
    struct Case {
        const char* name;
        const char* text;
        int caret;
        const char* after;
    } cases[] = {
        {"? on the last line prints and prompts", "?1 + 2", 6, "?1 + 2\n>3\n?"},
        {"@3 runs the statement three times", "@3 n = n + 1", 12, "@3 n = n + 1\n>3\n?"},
        {"a command above replaces the next line", "?\"a\" & \"b\"\nold\nrest", 10,
         "?\"a\" & \"b\"\n>ab\nrest"},
        {"a line without a prefix is an ordinary break", "x = 1", 5, "x = 1\n"},
        {"an error is printed, not thrown", "?nosuch(", 8, nullptr},
    };
    for (const Case& c : cases) {
        r.load(c.text);
        r.caret(c.caret);
        r.ed.insert_line_break(nullptr, 0);
        if (c.after)
            EXPECT_EQ(without_timing(r.text()), c.after) << c.name;
        else
            EXPECT_NE(r.text().find("\n>"), std::string::npos) << c.name << ": " << r.text();
    }
    CBasicEditor::developer_rights = false;
}

TEST(BasicEditor, MessageLinesPointAtTheirSource) {
    struct Case {
        const char* line;
        bool found;
        const char* module;
        int number;
    } cases[] = {
        {"module 3 line 12: error 2: unknown name x", true, "3", 12},
        {"Planning:7 Report", true, "Planning", 7},
        {"nothing here", false, "", 0},
        {"module 3 line 0: error", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string module;
        int number = 0;
        EXPECT_EQ(CBasicEditor::find_message_source(c.line, module, number), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(module, c.module) << c.line;
            EXPECT_EQ(number, c.number) << c.line;
        }
    }
}

} // namespace
