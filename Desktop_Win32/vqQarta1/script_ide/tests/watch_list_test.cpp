// The watch list: rows renumbered as watches come and go, values shown as the list shows them, and
// the red of a value that changed since the last stop.
#include "script_ide/Watch_list.h"

#include "vqkernel/script_debugger.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
}

TEST(WatchList, CellsAnswerInTheReceivingKind) {
    CFitBasicWatchSetServer set(nullptr);
    set.AddWatch("a", true, -1);
    set.AddWatch("Task.Name", true, -1);
    struct Case {
        const char* name;
        int index, row;
        Value receiver;
        Value expected;
    } cases[] = {
        {"the header's title", CFitBasicWatchSetServer::data_title, -1, Value(), Value::from_text("Watches")},
        {"a row's expression", CFitBasicWatchSetServer::data_expression, 1, Value::from_text(""),
         Value::from_text("Task.Name")},
        {"the header's value is empty", CFitBasicWatchSetServer::data_value, -1, Value(),
         Value::from_text("")},
        {"the header's colour", CFitBasicWatchSetServer::data_colour, -1, Value::from_long(1),
         Value::from_long(0)},
        {"nine as a number", CFitBasicWatchSetServer::data_nine, 0, Value::from_long(0), Value::from_long(9)},
        {"nine as a boolean", CFitBasicWatchSetServer::data_nine, 0, Value::from_bool(false),
         Value::from_bool(true)},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(set.GetVData(c.receiver, c.index, c.row)) << c.name;
        EXPECT_EQ(c.receiver.type(), c.expected.type()) << c.name;
        EXPECT_TRUE(values_equal(c.receiver, c.expected)) << c.name;
    }
    Value v;
    EXPECT_FALSE(set.GetVData(v, CFitBasicWatchSetServer::data_value, 5)) << "no such row";
    EXPECT_FALSE(set.GetVData(v, 115300, 0)) << "an index the list does not serve";
    Value date = Value::from_date(date_minutes(2025, 1, 1));
    EXPECT_THROW(set.GetVData(date, CFitBasicWatchSetServer::data_expression, 0), basic_exeption)
        << "a text cannot become a date";

    EXPECT_EQ(CFitBasicWatchSetServer::GetDataInfo(CFitBasicWatchSetServer::data_value),
              Watch_access::read_only);
    EXPECT_EQ(CFitBasicWatchServer::GetDataInfo(CFitBasicWatchSetServer::data_value), Watch_access::writable);
    EXPECT_TRUE(set.SetVData(Value::from_text("b"), CFitBasicWatchSetServer::data_title, 0));
    EXPECT_EQ(set.watch(0)->GetExpression(), "b");
    EXPECT_TRUE(set.SetVData(Value::from_text("x"), CFitBasicWatchSetServer::data_title, -1));
    EXPECT_FALSE(set.SetVData(Value::from_text("x"), CFitBasicWatchSetServer::data_value, 0));
    EXPECT_EQ(set.watch(0)->GetExpression(), "b") << "the header and the value write nothing";
    EXPECT_EQ(set.FindWatch("task.name"), -1) << "same length, but the collation tells the case apart";
}

TEST(WatchList, PageRequestsAndKeys) {
    CFitBasicWatchSetServer set(nullptr);
    set.AddWatch("a", true, -1);
    std::vector<long long> pages;
    EXPECT_TRUE(set.OnPageRequest(0xB0000000u, 1, pages, -1));
    EXPECT_FALSE(set.OnPageRequest(0xB0000000u, 2, pages, -1));
    EXPECT_TRUE(set.watch(0)->OnPageRequest(0xB0000000u, 2, pages));
    EXPECT_TRUE(set.OnPageRequest(0xE00001u, 1, pages, 7)) << "a row outside the list: the set's own page";
    EXPECT_TRUE(set.OnPageRequest(0xE00000u, 1, pages, 0)) << "the row's watch adds the page";
    EXPECT_FALSE(set.OnPageRequest(0x123u, 1, pages, 0));
    EXPECT_EQ(pages, (std::vector<long long>{-25, -25}));

    EXPECT_TRUE(set.OnKeyDown(VK_F3, 0)) << "F3 adds an empty watch at the focused row";
    ASSERT_EQ(set.GetPropertiesCount(), 2);
    EXPECT_EQ(set.watch(0)->GetExpression(), "");
    EXPECT_TRUE(set.OnKeyDown(VK_F3, -1)) << "without a focused cell it goes last";
    EXPECT_EQ(set.watch(2)->GetExpression(), "");
    EXPECT_TRUE(set.OnKeyDown(VK_DELETE, 1)) << "Delete removes the focused row's watch";
    EXPECT_EQ(set.GetPropertiesCount(), 2);
    EXPECT_EQ(set.watch(1)->row(), 2);
    EXPECT_FALSE(set.OnKeyDown(VK_DELETE, -1));
    EXPECT_FALSE(set.OnKeyDown('A', 0));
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
        CFitBasicWatchServer w(nullptr, nullptr, 1, "x");
        w.SetValue(c.value);
        EXPECT_EQ(w.value_text(), c.shown) << c.name;
    }
}

} // namespace
