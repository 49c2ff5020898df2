// The watch list: rows renumbered as watches come and go, values shown as the list shows them, and
// the red of a value that changed since the last stop.
#include "script_ide/Watch_list.h"

#include "vqkernel/script_debugger.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace kernel::script;

TEST(WatchList, RowsAreRenumberedAfterEveryChange) {
    CFitBasicWatchSetServer set(nullptr);
    for (const char* e : {"a", "b", "c", "d"})
        set.AddWatch(e, true, -1);
    ASSERT_TRUE(set.RemoveWatch(2));
    ASSERT_EQ(set.GetPropertiesCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(set.watch(i)->row(), i + 1);
    EXPECT_EQ(set.watch(1)->GetExpression(), "c");
    set.AddWatch("first", true, 0);
    EXPECT_EQ(set.watch(0)->GetExpression(), "first");
    EXPECT_EQ(set.watch(3)->row(), 4);
    EXPECT_EQ(set.FindWatch("d"), 3);
    EXPECT_EQ(set.FindWatch("zz"), -1);
    EXPECT_FALSE(set.RemoveWatch(0));
    EXPECT_FALSE(set.RemoveWatch(9));
    std::string text;
    int n = 0;
    EXPECT_TRUE(set.GetVData(text, n, CFitBasicWatchSetServer::data_title, -1));
    EXPECT_EQ(text, "Watches");
    EXPECT_TRUE(set.GetVData(text, n, CFitBasicWatchSetServer::data_nine, 2));
    EXPECT_EQ(n, 9);
}

TEST(WatchList, ValuesAndTheChangedColour) {
    auto ns = std::make_shared<Script_namespace>();
    ns->add_module("W", "function F(a)\n  dim b\n  b = a + 1\n  b = b + 0\n  return b\nend function\n");
    Script_machine machine(ns);
    Script_debugger dbg;
    machine.debugger = &dbg;
    CFitBasicWatchSetServer set(&machine);
    set.AddWatch("b", true, -1);
    set.AddWatch("a", true, -1);
    std::vector<std::pair<int, int>> colours; // of b and a at each stop
    dbg.set_breakpoint(1, 3);
    dbg.set_breakpoint(1, 4);
    dbg.set_breakpoint(1, 5);
    dbg.viewer = [&](Script_machine&, const Break_info&) {
        set.Evaluate();
        colours.emplace_back(set.watch(0)->GetChangeColour(), set.watch(1)->GetChangeColour());
        return int(Script_debugger::cmd_go);
    };
    machine.call_global("F", std::vector<Value>{Value::from_long(4)});
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], std::make_pair(255, 0)) << "b took a value, a stayed";
    EXPECT_EQ(colours[2], std::make_pair(0, 0)) << "b + 0 left it as it was";

    struct Case {
        const char* name;
        Value value;
        const char* shown;
    } cases[] = {
        {"a date has two blanks before the time", Value::from_date(date_minutes(2025, 3, 4, 8, 5)),
         "2025.03.04  08:05"},
        {"a null item", Value::null(), "NULL"},
        {"an item by its type", Value::from_object(make_ref<Name_table>("Task")), "Task"},
        {"an item of no named type", Value::from_object(make_ref<Name_table>("")), "{...}"},
        {"a number as it is", Value::from_long(42), "42"},
    };
    for (const Case& c : cases) {
        CFitBasicWatchServer w(nullptr, 1, "x");
        w.SetValue(c.value);
        EXPECT_EQ(w.value_text(), c.shown) << c.name;
    }
}

} // namespace
