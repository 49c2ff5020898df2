// The watch list: rows renumbered as watches come and go, cells answered in the receiving kind, values
// shown as the list shows them, an item-valued watch listing the item's properties, and the red of a
// value that changed since the last stop.
#include "script_ide/Watch_list.h"

#include "figura/CEntityDocItem.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_exception.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace kernel::script;

std::string text_of(const variant& v) {
    return std::string(v.ToString().view());
}

TEST(WatchList, RowsAreRenumberedAfterEveryChange) {
    CFitBasicWatchSetServer set(nullptr);
    for (const char* e : {"a", "b", "c", "d"})
        set.AddWatch(e, true, -1);
    ASSERT_TRUE(set.RemoveWatch(2));
    ASSERT_EQ(set.GetPropertiesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.watch(i)->row(), i + 1);
        EXPECT_EQ(set.watch(i)->GetObjectId(), i + 1);
    }
    EXPECT_EQ(set.watch(1)->GetExpression(), "c");
    set.AddWatch("first", true, 0);
    EXPECT_EQ(set.watch(0)->GetExpression(), "first");
    EXPECT_EQ(set.watch(3)->row(), 4);
    EXPECT_EQ(set.FindWatch("d"), 3);
    EXPECT_EQ(set.FindWatch("zz"), -1);
    EXPECT_EQ(set.FindWatch("FIRST"), -1) << "same length, but the collation tells the case apart";
    EXPECT_FALSE(set.RemoveWatch(0));
    EXPECT_FALSE(set.RemoveWatch(9));
    EXPECT_EQ(set.GetClassId(), 0xF0007);
    EXPECT_EQ(set.watch(0)->GetClassId(), 0xF0008);
}

TEST(WatchList, CellsAnswerInTheReceivingKind) {
    CFitBasicWatchSetServer set(nullptr);
    set.AddWatch("2027-03-25", true, -1);
    set.AddWatch("Task.Name", true, -1);
    set.AddWatch("", true, -1);
    struct Case {
        const char* name;
        int index, row;
        variant receiver;
        std::uint32_t kind;
        const char* shown;
    } cases[] = {
        {"the header's title", CFitBasicWatchSetServer::data_title, -1, variant(), variant::vt_string,
         "Watches"},
        {"a row's expression", CFitBasicWatchSetServer::data_expression, 1, variant(vq_string()),
         variant::vt_string, "Task.Name"},
        {"an expression into a date cell", CFitBasicWatchSetServer::data_expression, 0,
         variant(vq_date::FromData(0)), variant::vt_date, nullptr},
        {"an empty expression into a date cell is no date", CFitBasicWatchSetServer::data_title, 2,
         variant(vq_date::FromData(0)), variant::vt_date, nullptr},
        {"an expression into a memory cell", CFitBasicWatchSetServer::data_expression, 1,
         variant(vq_memory()), variant::vt_memory, nullptr},
        {"the header's value is empty", CFitBasicWatchSetServer::data_value, -1, variant(),
         variant::vt_string, ""},
        {"the header's colour", CFitBasicWatchSetServer::data_colour, -1, variant(1), variant::vt_long, "0"},
        {"nine as a number", CFitBasicWatchSetServer::data_nine, 0, variant(0), variant::vt_long, "9"},
        {"nine as a boolean", CFitBasicWatchSetServer::data_nine, 0, variant(false), variant::vt_bool,
         nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(set.GetVData(c.receiver, c.index, c.row));
        EXPECT_EQ(c.receiver.GetType(), c.kind);
        if (c.shown) {
            EXPECT_EQ(text_of(c.receiver), c.shown);
        }
    }
    variant date(vq_date::FromData(0));
    set.GetVData(date, CFitBasicWatchSetServer::data_expression, 0);
    EXPECT_EQ(date.GetDate().GetYear(), 2027);
    variant nothing(vq_date::FromData(0));
    set.GetVData(nothing, CFitBasicWatchSetServer::data_title, 2);
    EXPECT_TRUE(nothing.GetDate().IsNull());
    variant block{vq_memory()};
    set.GetVData(block, CFitBasicWatchSetServer::data_expression, 1);
    ASSERT_NE(block.GetMemory(), nullptr);
    EXPECT_EQ(block.GetMemory()->GetSize(), 9u);
    variant flag(true);
    EXPECT_EQ(set.GetVData(flag, CFitBasicWatchSetServer::data_nine, 0) && flag.ToBool(), true);

    variant v;
    EXPECT_FALSE(set.GetVData(v, CFitBasicWatchSetServer::data_value, 5)) << "no such row";
    EXPECT_FALSE(set.GetVData(v, 115300, 0)) << "an index the list does not serve";
    variant not_a_date(vq_date::FromData(0));
    EXPECT_THROW(set.GetVData(not_a_date, CFitBasicWatchSetServer::data_expression, 1), variant_error)
        << "a text that names no date";
    variant whole(0);
    EXPECT_THROW(set.GetVData(whole, CFitBasicWatchSetServer::data_title, 1), variant_error)
        << "a whole number is not among the kinds a text becomes";

    CFitDataInfo info;
    ASSERT_EQ(set.GetDataInfo(info, CFitBasicWatchSetServer::data_value), 1);
    EXPECT_TRUE(info.IsReadOnly());
    ASSERT_EQ(set.watch(0)->GetDataInfo(info, CFitBasicWatchSetServer::data_value), 1);
    EXPECT_FALSE(info.IsReadOnly()) << "a watch's value takes edits";
    EXPECT_TRUE(set.SetVData(variant("b"), CFitBasicWatchSetServer::data_title, 0));
    EXPECT_EQ(set.watch(0)->GetExpression(), "b");
    EXPECT_TRUE(set.SetVData(variant("x"), CFitBasicWatchSetServer::data_title, -1));
    EXPECT_FALSE(set.SetVData(variant("x"), CFitBasicWatchSetServer::data_value, 0));
    EXPECT_EQ(set.watch(0)->GetExpression(), "b") << "the header and the value write nothing";
}

TEST(WatchList, PageRequests) {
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
        variant b(0), a(0);
        set.GetVData(b, CFitBasicWatchSetServer::data_colour, 0);
        set.GetVData(a, CFitBasicWatchSetServer::data_colour, 1);
        colours.emplace_back(b.ToLong(), a.ToLong());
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
        {"a script object by its type", Value::from_object(make_ref<Name_table>("Task")), "Task"},
        {"an object of no named type", Value::from_object(make_ref<Name_table>("")), "{...}"},
        {"a number as it is", Value::from_long(42), "42"},
    };
    for (const Case& c : cases) {
        CFitBasicWatchServer w(nullptr, nullptr, 1, "x");
        w.SetValue(c.value);
        EXPECT_EQ(text_of(w.shown_value()), c.shown) << c.name;
        EXPECT_EQ(w.GetPropertiesCount(), 0) << c.name << ": only a kernel item expands";
    }
}

class WatchOfAnItem : public Kernel_fixture {
    void TearDown() override {
        CEntityDocItem::RemoveAllItemCommunicators();
        Kernel_fixture::TearDown();
    }
};

TEST_F(WatchOfAnItem, ShowsItsTypeAndListsItsProperties) {
    qItem* task = new_activity("Scavo", 4);
    CFitBasicWatchSetServer set(nullptr);
    set.AddWatch("task", true, -1);
    CFitBasicWatchServer& w = *set.watch(0);
    w.SetValue(Value::from_object(kernel::binding::item_object(task)));
    variant shown{vq_string()};
    ASSERT_TRUE(set.GetVData(shown, CFitBasicWatchSetServer::data_value, 0));
    EXPECT_EQ(text_of(shown), "Activity");

    ASSERT_EQ(w.GetPropertiesCount(), activity->get_members_count());
    EXPECT_EQ(w.GetProperty(name), name);
    EXPECT_EQ(w.GetProperty(-1), -1);
    variant value;
    ASSERT_EQ(w.GetVData(value, name), 1);
    EXPECT_EQ(text_of(value), "Scavo");
    ASSERT_EQ(w.GetVData(value, duration), 1);
    EXPECT_EQ(value.ToLong(), 4);

    w.SetValue(Value::from_long(0));
    EXPECT_EQ(w.GetPropertiesCount(), 0) << "a value that is no item lists nothing";
    EXPECT_EQ(w.GetVData(value, name), 0);
}

} // namespace
