#include "script_test_model.h"

#include "vqkernel/script_symbols.h"

namespace {

using namespace script_test;

TEST(ScriptSymbols, CallsCallersAndDataImpact) {
    Model m;
    const int mod = m.ns->add_module("X", "dim g_total\n"                      // 1
                                          "function Add(n)\n"                  // 2
                                          "  g_total = g_total + n\n"          // 3
                                          "  return g_total\n"                 // 4
                                          "end function\n"                     // 5
                                          "method Task::Bump()\n"              // 6
                                          "begin\n"                            // 7
                                          "  self.Amount = Add(self.Amount)\n" // 8
                                          "  self.Refresh()\n"                 // 9
                                          "end method\n"                       // 10
                                          "sub Run()\n"                        // 11
                                          "  Add(1)\n"                         // 12
                                          "end sub\n");                        // 13
    Symbol_index idx(*m.ns);
    EXPECT_EQ(idx.routines(), (std::vector<std::string>{"Add", "Run", "Task::Bump"}));
    EXPECT_EQ(idx.calls("Task::Bump"), (std::vector<std::string>{"Add", "Task::Refresh"}));
    EXPECT_EQ(idx.callers("Add"), (std::vector<std::string>{"Run", "Task::Bump"}));
    EXPECT_EQ(idx.callers("Task::Refresh"), (std::vector<std::string>{"Task::Bump"}));
    struct Row {
        Symbol_use::Kind kind;
        const char* name;
        int line;
    } expected[] = {{Symbol_use::read, "g_total", 3},
                    {Symbol_use::write, "g_total", 3},
                    {Symbol_use::read, "g_total", 4}};
    auto uses = idx.uses("Add");
    ASSERT_EQ(uses.size(), std::size(expected));
    for (std::size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].kind, expected[i].kind) << i;
        EXPECT_EQ(uses[i].name, expected[i].name) << i;
        EXPECT_EQ(uses[i].line, expected[i].line) << i;
        EXPECT_EQ(uses[i].module, mod);
    }
    auto bump = idx.uses("Task::Bump");
    EXPECT_TRUE(std::any_of(bump.begin(), bump.end(), [](const Symbol_use& u) {
        return u.kind == Symbol_use::write && u.name == "Task::Amount" && u.line == 8;
    }));
    EXPECT_EQ(idx.routine_at(mod, 9), "Task::Bump");
    EXPECT_EQ(idx.routine_at(mod, 1), "");
}

TEST(ScriptSymbols, CompletionLists) {
    Model m;
    m.ns->add_module("C", "const LIMIT = 3\nfunction Helper()\nend function\n");
    auto members = Symbol_index::members(*m.task, true);
    for (const char* want : {"Amount", "CS_HIDDEN", "EvalState", "select", "first"})
        EXPECT_TRUE(std::count(members.begin(), members.end(), want)) << want;
    auto globals = Symbol_index::global_names(*m.ns, &m.machine);
    for (const char* want : {"LIMIT", "Helper", "allInstances"})
        EXPECT_TRUE(std::count(globals.begin(), globals.end(), want)) << want;
}

} // namespace
