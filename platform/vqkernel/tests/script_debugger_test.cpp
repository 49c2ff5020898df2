#include "script_test_model.h"

#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_debugger.h"

#include <deque>

namespace {

using namespace script_test;

// The texts of a sheet's first column, one per row of its active range.
std::vector<std::string> sheet_rows(const iSpreadsheet& sheet) {
    std::vector<std::string> rows;
    const Spreadsheet_area& area = sheet.GetActiveRange();
    for (int r = area.row1; r <= area.row2; ++r)
        rows.emplace_back(sheet.GetCellValue(0, r - 1).ToString().view());
    return rows;
}

const char* const dbg_module = "function Inner(a)\n"     // 1
                               "  dim b\n"               // 2
                               "  b = a * 2\n"           // 3
                               "  return b\n"            // 4
                               "end function\n"          // 5
                               "function Outer(x)\n"     // 6
                               "  dim y\n"               // 7
                               "  y = Inner(x)\n"        // 8
                               "  y = y + 1\n"           // 9
                               "  return y\n"            // 10
                               "end function\n"          // 11
                               "function IsBig(t)\n"     // 12
                               "  return t.Amount > 4\n" // 13
                               "end function\n";         // 14

struct Stop {
    int line;
    int depth;
    bool operator==(const Stop&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stop& s) {
    return os << "{" << s.line << "," << s.depth << "}";
}

// Runs `text` with the viewer answering `commands` in turn; records where it stopped.
struct Session : Model {
    int module = ns->add_module("Dbg", dbg_module);
    Script_debugger dbg;
    std::deque<int> commands;
    std::vector<Stop> stops;
    std::vector<std::vector<std::string>> stacks;
    std::vector<std::string> errors;

    Session() {
        machine.debugger = &dbg;
        dbg.viewer = [this](Script_machine& m, const Break_info& info) {
            stops.push_back({info.line, info.depth});
            if (info.on_error)
                errors.push_back(info.error_text);
            std::vector<std::string> rows;
            if (auto* s = dynamic_cast<iSpreadsheet*>(m.global_slot("_call_stack")->object()))
                rows = sheet_rows(*s);
            stacks.push_back(rows);
            EXPECT_TRUE(dbg.is_locked());
            if (commands.empty())
                return int(Script_debugger::cmd_go);
            int c = commands.front();
            commands.pop_front();
            return c;
        };
    }
};

TEST(ScriptDebugger, CommandSequencesStopAtLineAndDepth) {
    using D = Script_debugger;
    struct Case {
        const char* name;
        int breakpoint;
        std::vector<int> commands;
        std::vector<Stop> stops;
    } cases[] = {
        {"into enters the callee",
         8,
         {D::cmd_into, D::cmd_over, D::cmd_over, D::cmd_go},
         {{8, 2}, {2, 3}, {3, 3}, {4, 3}}},
        {"over steps past the call", 8, {D::cmd_over, D::cmd_over, D::cmd_go}, {{8, 2}, {9, 2}, {10, 2}}},
        {"out returns to the caller's next statement", 3, {D::cmd_out, D::cmd_out}, {{3, 3}, {9, 2}}},
        {"go runs to the end", 3, {D::cmd_go}, {{3, 3}}},
    };
    for (const auto& c : cases) {
        Session s;
        s.dbg.set_breakpoint(s.module, c.breakpoint);
        s.commands.assign(c.commands.begin(), c.commands.end());
        EXPECT_EQ(show(s.run("Outer(5)", Parse_mode::statements)), "3:11") << c.name;
        EXPECT_EQ(s.stops, c.stops) << c.name;
    }
}

// What the viewer does to the breakpoints at a stop, or the pause key before a run, decides the next
// stops: a statement is never let past on what the debugger knew before.
TEST(ScriptDebugger, StopsFollowBreakpointsChangedAtAStopAndThePauseKey) {
    using D = Script_debugger;
    Session s;
    s.dbg.set_breakpoint(s.module, 8);
    s.commands = {D::cmd_over, D::cmd_over, D::cmd_go};
    auto answer = s.dbg.viewer;
    s.dbg.viewer = [&](Script_machine& m, const Break_info& info) {
        s.dbg.clear_breakpoints();
        return answer(m, info);
    };
    EXPECT_EQ(show(s.run("Outer(5)", Parse_mode::statements)), "3:11");
    EXPECT_EQ(s.stops, (std::vector<Stop>{{8, 2}, {9, 2}, {10, 2}})) << "the steps go on without breakpoints";
    s.stops.clear();
    s.run("Outer(5)", Parse_mode::statements);
    EXPECT_TRUE(s.stops.empty()) << "nothing stops once the steps are done";

    // Set at a stop, a breakpoint stops the same run; removed, it stops no more.
    Session b;
    b.dbg.set_breakpoint(b.module, 3);
    auto at_stop = b.dbg.viewer;
    b.dbg.viewer = [&](Script_machine& m, const Break_info& info) {
        b.dbg.remove_breakpoint(b.module, 3);
        b.dbg.set_breakpoint(b.module, 10);
        return at_stop(m, info);
    };
    b.run("Outer(5)", Parse_mode::statements);
    EXPECT_EQ(b.stops, (std::vector<Stop>{{3, 3}, {10, 2}}));
    b.dbg.remove_breakpoint(b.module, 10);
    b.stops.clear();
    b.run("Outer(5)", Parse_mode::statements);
    EXPECT_TRUE(b.stops.empty());

    Session p;
    p.dbg.request_break();
    p.run("Outer(5)", Parse_mode::statements);
    EXPECT_EQ(p.stops, (std::vector<Stop>{{1, 1}})) << "the pause key stops at the next statement";
}

TEST(ScriptDebugger, CallStackAndWatchesAtAStop) {
    Session s;
    s.dbg.set_breakpoint(s.module, 4);
    s.dbg.watch_expressions = {"a + b", "nosuch"};
    Value autos, watches, context;
    s.dbg.viewer = [&](Script_machine& m, const Break_info&) {
        std::vector<std::string> rows;
        auto* st = dynamic_cast<iSpreadsheet*>(m.global_slot("_call_stack")->object());
        EXPECT_NE(st, nullptr) << "the call stack is a sheet";
        if (st != nullptr) {
            EXPECT_FALSE(st->AreHeadersVisible());
            EXPECT_EQ(st->GetActiveRange().column2, 1) << "one column";
            rows = sheet_rows(*st);
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"Dbg:4 Inner", "Dbg:8 Outer", "<text>:1"}));
        autos = *m.global_slot("_watch01");
        watches = *m.global_slot("_watch11");
        context = *m.global_slot("_watch03");
        return int(Script_debugger::cmd_go);
    };
    auto self = s.add_task("S", 1);
    s.run("Outer(5)", Parse_mode::statements, Value::from_object(self));
    ASSERT_NE(autos.object(), nullptr);
    Value v;
    ASSERT_TRUE(autos.object()->get_member(s.machine, member_name("b"), v));
    EXPECT_EQ(show(v), "3:10");
    ASSERT_TRUE(autos.object()->get_member(s.machine, member_name("a"), v));
    EXPECT_EQ(show(v), "3:5");
    ASSERT_TRUE(watches.object()->get_member(s.machine, member_name("a + b"), v));
    EXPECT_EQ(show(v), "3:15");
    ASSERT_TRUE(watches.object()->get_member(s.machine, member_name("nosuch"), v));
    EXPECT_EQ(v.type(), Vt::text) << "a failing watch shows its error";
    ASSERT_NE(context.object(), nullptr);
    EXPECT_FALSE(s.dbg.is_locked());
}

TEST(ScriptDebugger, ConditionalBreakpointsAndBreaksInsideCollectionOperations) {
    Session s;
    s.dbg.set_breakpoint(s.module, 3, "a = 7");
    s.run("Outer(5)", Parse_mode::statements);
    EXPECT_TRUE(s.stops.empty());
    EXPECT_EQ(show(s.run("Outer(7)", Parse_mode::statements)), "3:15");
    EXPECT_EQ(s.stops, (std::vector<Stop>{{3, 3}}));

    Session c;
    c.dbg.set_breakpoint(c.module, 13);
    auto self = c.add_task("S", 1);
    self->set_member(c.machine, member_name("Orders"),
                     Value::from_object(c.list_of({c.add_task("a", 3), c.add_task("b", 9)})));
    EXPECT_EQ(show(c.run("self.Orders.select(IsBig(element)).count", Parse_mode::expression,
                         Value::from_object(self))),
              "3:1");
    EXPECT_EQ(c.stops, (std::vector<Stop>{{13, 2}, {13, 2}})) << "once per element";
    EXPECT_FALSE(c.dbg.switch_breakpoint(c.module, 13)) << "switching removes it";
    EXPECT_TRUE(c.dbg.switch_breakpoint(c.module, 13));
}

TEST(ScriptDebugger, BreakCommandAndBreakOnError) {
    Session s;
    s.dbg.set_breakpoint(s.module, 9);
    s.commands = {Script_debugger::cmd_break};
    try {
        s.run("Outer(5)", Parse_mode::statements);
        ADD_FAILURE() << "the break command should end the evaluation";
    } catch (const basic_exeption& e) {
        EXPECT_EQ(e.code(), err_debug_stop);
        EXPECT_EQ(e.line(), 9);
    }
    EXPECT_EQ(s.machine.depth(), 0);
    EXPECT_EQ(show(s.run("Outer(1)", Parse_mode::statements)), "3:3") << "the machine goes on after a stop";

    Session e;
    e.dbg.break_on_error = true;
    EXPECT_THROW(e.run("Outer(\"x\")", Parse_mode::statements), basic_exeption);
    ASSERT_EQ(e.errors.size(), 1u) << "one stop per error, not one per frame it crosses";
    EXPECT_EQ(e.stops[0].line, 3);
    EXPECT_EQ(e.stacks[0].front(), "Dbg:3 Inner");
}

TEST(ScriptDebugger, BreakpointTableListsWhatIsSetInOrder) {
    Session s;
    s.dbg.set_breakpoint(s.module, 9, "y > 3");
    s.dbg.switch_breakpoint(s.module, 3, 4);
    ASSERT_EQ(s.dbg.get_breakpoints_no(), 2);
    Script_debugger::Breakpoint_entry e;
    ASSERT_TRUE(s.dbg.get_breakpoint(0, e));
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.flags, 4);
    ASSERT_TRUE(s.dbg.get_breakpoint(1, e));
    EXPECT_EQ(e.line, 9);
    EXPECT_EQ(e.condition, "y > 3");
    EXPECT_FALSE(s.dbg.get_breakpoint(2, e));
    EXPECT_FALSE(s.dbg.get_breakpoint(-1, e));

    // Switched off, a breakpoint stays listed with its condition but no longer stops.
    EXPECT_TRUE(s.dbg.set_breakpoint_active(s.module, 9, false));
    EXPECT_TRUE(s.dbg.set_breakpoint_active(s.module, 3, false));
    EXPECT_FALSE(s.dbg.set_breakpoint_active(s.module, 5, false));
    s.run("Outer(5)", Parse_mode::statements);
    EXPECT_TRUE(s.stops.empty());
    ASSERT_TRUE(s.dbg.get_breakpoint(1, e));
    EXPECT_FALSE(e.active);
    EXPECT_EQ(e.condition, "y > 3");
}

} // namespace
