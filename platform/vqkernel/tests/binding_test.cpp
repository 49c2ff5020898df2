#include "kernel_fixture.h"

#include "vqkernel/ctrl_evaluation_handlers.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors_internal.h"
#include "vqkernel/unsaved_items.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

TEST_F(Kernel_fixture, ValuesCrossBetweenScriptsAndItems) {
    qItem* a = new_activity("A", 1);
    const variant values[] = {variant(42),
                              variant(true),
                              variant("text"),
                              variant(vq_number::FromRaw(1250)),
                              variant(vq_date(2025, 1, 6, 8, 0)),
                              variant(a)};
    for (const auto& v : values) {
        const variant back = kernel::binding::to_variant(kernel::binding::to_value(v));
        EXPECT_EQ(back.GetType(), v.GetType()) << v.ToString().str();
        EXPECT_EQ(back.ToString().str(), v.ToString().str());
    }
    EXPECT_EQ(kernel::binding::to_variant(kernel::binding::to_value(variant(a))).GetItem(), a);
}

// Two values that hand scripts one item are the same item to `=` and `<>`, however each was reached;
// two items are not.
TEST_F(Kernel_fixture, HandlesOfOneItemAreTheSameItem) {
    qItem* a = new_activity("A", 1);
    qItem* b = new_activity("B", 2);
    using kernel::binding::item_object;
    using kernel::script::Value;
    const Value a1 = Value::from_object(item_object(a)), a2 = Value::from_object(item_object(a));
    const Value b1 = Value::from_object(item_object(b));
    const struct {
        const Value& left;
        const Value& right;
        bool equal;
    } cases[] = {{a1, a1, true}, {a1, a2, true}, {a2, a1, true}, {a1, b1, false}, {a1, Value(), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(kernel::script::values_equal(c.left, c.right), c.equal);
        EXPECT_EQ(kernel::script::values_not_equal(c.left, c.right), !c.equal);
    }
}

// A memory block crosses whole, kind and bytes, and answers its size and kind to scripts; no other
// object is taken for one.
TEST_F(Kernel_fixture, MemoryBlocksCrossWholeAndAnswerTheirSizeAndKind) {
    const unsigned char bytes[] = {1, 2, 3, 0, 5};
    const vq_memory block(bytes, sizeof bytes, 3);
    const kernel::script::Value v = kernel::binding::to_value(variant(block));
    ASSERT_NE(kernel::binding::value_memory(v), nullptr);
    const variant back = kernel::binding::to_variant(v);
    ASSERT_NE(back.GetMemory(), nullptr);
    EXPECT_TRUE(*back.GetMemory() == block);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    kernel::script::Value size, kind;
    ASSERT_TRUE(v.object()->get_member(machine, kernel::script::member_name("size"), size));
    ASSERT_TRUE(v.object()->get_member(machine, kernel::script::member_name("Type"), kind));
    EXPECT_EQ(kernel::script::to_long(size), 5);
    EXPECT_EQ(kernel::script::to_long(kind), 3);
    EXPECT_EQ(kernel::binding::value_memory(kernel::binding::to_value(variant(new_activity("A", 1)))),
              nullptr);
    EXPECT_EQ(kernel::binding::value_memory(kernel::script::Value::from_long(5)), nullptr);
}

TEST(ScriptBinding, DatesCrossAsTheSameDayOrNotAtAll) {
    using kernel::script::Value;
    const Value day = kernel::binding::to_value(variant(vq_date(2024, 1, 31, 8, 15)));
    EXPECT_EQ(day.raw_minutes(), kernel::script::date_minutes(2024, 1, 31, 8, 15));
    // Scripts reach year 9999; an item's date does not, and never receives a wrapped one.
    const Value far = Value::from_date(kernel::script::date_minutes(9999, 12, 31));
    try {
        kernel::binding::to_variant(far);
        ADD_FAILURE() << "a date past the item's range crossed";
    } catch (const basic_exeption& e) {
        EXPECT_EQ(e.code(), kernel::script::err_range);
    }
}

namespace {
// A sensor of the class on the item, watching the expression, read once the timers went idle.
struct Watched {
    CFitServer server;
    CFitClient client;
    Watched(qItem* item, iSensor_class& cls, const char* expression) {
        server.SetServerItem(item);
        client.link(&server, 0, 0);
        client.sensor_set_sensor_class(&cls);
        client.SensorSetExpression(1, expression);
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    ~Watched() { client.sensor_set_sensor_class(nullptr); }
};
} // namespace

TEST_F(Kernel_fixture, CreationTextsAndSensorExpressionsRunOnTheScriptMachine) {
    qItem* a = new_activity("A", 1);
    qItem* s = a->get_collection(steps)->CreateNewElement(thread, "self.Name = \"made by script\"");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getQString("Name").str(), "made by script");
    EXPECT_EQ(a->get_collection(steps)->CreateNewElement(thread, "self.NoSuchThing = 1"), nullptr);
    EXPECT_EQ(a->get_collection(steps)->GetElementsNo(), 1);

    static int calls = 0;
    static iSensor_class cls(nullptr, 1, 0, "TestScriptSensor",
                             {{1, nullptr, 0, [](CFitClient*, long, long, long, void*) { ++calls; }}});
    Watched watched(a, cls, "self.Duration + 1");
    CFitClient& client = watched.client;
    EXPECT_EQ(client.SensorGetValue(1).ToLong(), 2);
    calls = 0;
    a->set_property(thread, duration, variant(10));
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(calls, 1) << "the script's reads were recorded";
    EXPECT_EQ(client.SensorGetValue(1).ToLong(), 11);

    // Without an item a number is still a number, not a path through nothing.
    CFitClient unbound;
    unbound.sensor_set_sensor_class(&cls);
    for (const char* text : {"40", " 7 ", "40 + 2"}) {
        unbound.SensorSetExpression(1, text);
        EXPECT_FALSE(unbound.SensorGetValue(1).IsEmpty()) << text;
    }
    unbound.SensorSetExpression(1, "self.Name");
    EXPECT_TRUE(unbound.SensorGetValue(1).IsEmpty()) << "a path through nothing is empty";
    unbound.sensor_set_sensor_class(nullptr);
}

// Every item answers getDisplayText, with or without the call's brackets, and a watch of it hears of a
// rename; a type's own member of that name comes first.
TEST_F(Kernel_fixture, EveryItemAnswersItsDisplayTextAndAWatchOfItHearsOfARename) {
    qItem* a = new_activity("A", 1);
    static int calls = 0;
    static iSensor_class cls(nullptr, 1, 0, "TestDisplayTextSensor",
                             {{1, nullptr, 0, [](CFitClient*, long, long, long, void*) { ++calls; }}});
    Watched watched(a, cls, "self.getDisplayText()");
    EXPECT_EQ(watched.client.SensorGetValue(1).ToString().str(), "A");
    calls = 0;
    a->SetProperty(thread, "Name", variant("Renamed"));
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(calls, 1) << "the name's read was recorded";
    EXPECT_EQ(watched.client.SensorGetValue(1).ToString().str(), "Renamed");

    Qvm_interpreter vm;
    vm.SetSelfRef(kernel::binding::item_value(a));
    kernel::script::Value v;
    ASSERT_TRUE(vm.Evaluate(v, "self.getDisplayText", 0x20));
    EXPECT_EQ(kernel::script::to_text(v), "Renamed");
    EXPECT_FALSE(vm.Evaluate(v, "self.getDisplayText(1)", 0x20)) << "it takes no arguments";
}

// A method a script module defines for an item's type is called on the item, its arguments passed
// and the item its self; a name no module defines stays unknown.
TEST_F(Kernel_fixture, AModulesMethodForAnItemsTypeRunsOnTheItem) {
    qItem* a = new_activity("A", 1);
    Qvm_interpreter vm;
    kernel::script::Script_namespace& ns = vm.machine().ns();
    ns.add_module("Item_methods",
                  "method Activity::Tagged(tag)\nbegin\n  return self.Name & tag\nend method\n");
    vm.SetSelfRef(kernel::binding::item_value(a));
    kernel::script::Value v;
    ASSERT_TRUE(vm.Evaluate(v, "self.Tagged (\"!\")", 0x20));
    EXPECT_EQ(kernel::script::to_text(v), "A!");
    EXPECT_FALSE(vm.Evaluate(v, "self.Untagged (\"!\")", 0x20)) << "no module defines it";
    ns.add_module("Item_methods", "");
    EXPECT_FALSE(vm.Evaluate(v, "self.Tagged (\"!\")", 0x20)) << "gone with its module";
}

// Most items never get an element in most of their collections: a script that only reads a
// collection member the item has not made sees it empty and makes none. The first write through
// such a read makes the item's collection, and every value read before sees what went in.
TEST_F(Kernel_fixture, ACollectionReadBeforeTheItemMadeItIsEmptyAndTheFirstWriteMakesIt) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    struct Case {
        const char* what;
        const char* text;
        const char* want;
    } reads[] = {
        {"its count", "self.Steps.count", "0"},
        {"its first element", "self.Steps.first = null", "True"},
        {"a walk over it", "dim n\nn = 0\nfor each s in self.Steps\n  n = n + 1\nnext\nn", "0"},
        {"a search in it", "self.Steps.includes(self)", "False"},
        {"a selection from it", "self.Steps.select(element.Name = \"x\").count", "0"},
        {"its sum", "self.Steps.sum(1)", "0"},
        {"it offered as a choice", "self.Steps.asChoice.count", "0"},
    };
    for (const Case& c : reads) {
        Qvm_expression text(c.text);
        const bool statements = std::string_view(c.text).find('\n') != std::string_view::npos;
        EXPECT_EQ(
            kernel::script::to_text(statements ? text.execute(machine, self) : text.evaluate(machine, self)),
            c.want)
            << c.what;
        EXPECT_EQ(a->find_collection(steps), nullptr) << c.what << ": the read made the collection";
    }
    Qvm_expression index("self.Steps(1)");
    EXPECT_THROW(index.evaluate(machine, self), basic_exeption) << "no first element to index";
    EXPECT_EQ(a->find_collection(steps), nullptr);

    // Two reads before the write, the write through the first, the count through the second.
    Qvm_expression write("dim c, d\nc = self.Steps\nd = self.Steps\n"
                         "c.CreateNewElement(\"element.Name = \"\"Survey\"\"\")\nd.count");
    EXPECT_EQ(kernel::script::to_long(write.execute(machine, self)), 1) << "the other read sees the element";
    qCollection* made = a->find_collection(steps);
    ASSERT_NE(made, nullptr) << "the write made the item's collection";
    ASSERT_EQ(made->GetElementsNo(), 1);
    EXPECT_EQ(made->GetAt(0)->getQString("Name").str(), "Survey");
    EXPECT_EQ(made->GetAt(0)->get_owner_collection(), made);
    EXPECT_EQ(a->get_collection(steps), made) << "one collection, not a second";

    // What natives are handed: the collection that looking finds (none until made), or the one they
    // make to fill.
    qItem* b = new_activity("B", 1);
    Qvm_expression read_steps("self.Steps");
    const Value of_b = read_steps.evaluate(machine, Value::from_object(kernel::binding::item_object(b)));
    EXPECT_EQ(kernel::binding::find_object_collection(of_b.object()), nullptr);
    EXPECT_EQ(b->find_collection(steps), nullptr);
    qCollection* filled = kernel::binding::object_collection(of_b.object());
    EXPECT_NE(filled, nullptr);
    EXPECT_EQ(b->find_collection(steps), filled);
    EXPECT_EQ(kernel::binding::find_object_collection(of_b.object()), filled);
}

// A member written in the statement that read it is written where that read found it only when it
// is the same member of the same item: the same member of another item, whose values lie elsewhere,
// and another member of the same item are found again, and both items keep every other value.
TEST_F(Kernel_fixture, AMemberReadAndWrittenInOneStatementIsWrittenInItsOwnItem) {
    using kernel::script::Value;
    auto ns = std::make_shared<kernel::script::Script_namespace>();
    const struct {
        const char* routine;
        const char* statement;
        long a_cost, b_cost; // hundredths
    } cases[] = {
        {"One", "a.Cost = b.Cost + 1", 150, 50},
        {"Two", "b.Cost = a.Cost * 2", 150, 300},
        {"Three", "a.Cost = a.Cost + b.Cost", 1050, 300},
        {"Four", "b.Cost = b.Cost - a.Cost", 1050, -2850},
        // Another member of the same item read: its place is not the written member's.
        {"Five", "a.Cost = a.Duration + 0.5", 150, -2850},
    };
    // Three turns each: the first finds the members, the others go the call sites' way.
    std::string source;
    for (const auto& c : cases)
        source += std::string("function ") + c.routine + "(a, b)\n  dim i\n  for i = 1 to 3\n    " +
                  c.statement + "\n  next\nend function\n";
    ns->add_module("Cells", source);
    kernel::script::Script_machine machine(ns);
    qItem* a = new_activity("A", 1);
    a->set_property(thread, cost, variant(vq_number::FromRaw(20)));
    // No duration: its cost lies first in its block, the other's after the duration.
    qItem* b = qEngine_resources::instance().create_item(thread, activity);
    b->set_property(thread, cost, variant(vq_number::FromRaw(50)));
    thread->commit_transaction();
    // Without a journal, as a batch script runs.
    thread->set_journaling(false);
    const Value args[] = {kernel::binding::item_value(a), kernel::binding::item_value(b)};
    for (const auto& c : cases) {
        machine.call_global(c.routine, kernel::script::Args(args, 2));
        EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), c.a_cost) << c.statement;
        EXPECT_EQ(b->get_property(cost).ToNumber().GetRaw(), c.b_cost) << c.statement;
        EXPECT_EQ(a->get_property(duration).ToLong(), 1) << c.statement;
        EXPECT_EQ(a->get_property(duration).GetType(), variant::vt_long) << c.statement;
        EXPECT_EQ(b->get_property(duration).GetType(), variant::vt_empty) << c.statement;
    }
}

// A call site that read a member of an item through one object reads it where the object remembers
// the item keeps it, and only while that still holds: each row changes what the place rests on between
// two reads (another type's item at the call site, another member of the same item, a value set, let
// go or kept at another width before it, the cell itself made whole, reads begun to be recorded, the
// type's members cut), and the next read must find what the item holds then. Each item starts with its
// name in a whole cell and Duration 3, Cost 2.5 and Anything 7 in half cells, in that order: a read at
// the old place would find another of them.
TEST_F(Kernel_fixture, ACallSiteFindsTheRememberedCellOnlyWhileTheItemKeepsItThere) {
    using kernel::script::Value;
    auto ns = std::make_shared<kernel::script::Script_namespace>();
    std::string source;
    for (const char* member : {"Duration", "Cost", "Anything"})
        source += std::string("function Read") + member + "(a, s)\n  dim i, r\n  for i = 1 to 2\n    r = a." +
                  member + " + 0\n  next\n  return r\nend function\n";
    source += "function Both(a, s)\n  dim i, r\n  for i = 1 to 2\n    r = a.Duration + 0\n"
              "    r = r * 1000 + a.Cost\n  next\n  return r\nend function\n"
              "function Mixed(a, s)\n  dim i, o, r\n  r = 0\n  for i = 1 to 2\n"
              "    if i = 1 then\n      o = s\n    else\n      o = a\n    end if\n"
              "    r = r * 1000 + o.Duration\n  next\n  return r\nend function\n";
    ns->add_module("Places", source);
    kernel::script::Script_machine machine(ns);
    // Another type whose Duration has the number the activity's Cost has.
    step->add_property("X", variant::vt_long);
    step->add_property("Y", variant::vt_long);
    ASSERT_EQ(step->add_property("Duration", variant::vt_long), cost);
    qItem* s = qEngine_resources::instance().create_item(thread, step);
    s->set_property(thread, cost, variant(7));
    const Value sv = kernel::binding::item_value(s);
    const auto number = [](const Value& v) { return kernel::script::to_double(v); };
    const auto big = variant(vq_number::FromRaw(4'000'000'000LL)); // a whole cell
    kernel::Read_recorder recorder;
    const auto nothing = [](qItem*) {};
    const struct {
        const char* what;
        std::function<void(qItem*)> before; // the item made
        const char* first;                  // the routine whose call site comes to remember the place
        std::function<void(qItem*)> between;
        const char* then;
        double expected;
    } rows[] = {
        {"nothing", nothing, "ReadDuration", nothing, "ReadDuration", 3},
        {"a value set where none was, before it",
         [&](qItem* a) { a->set_property(thread, duration, variant()); }, "ReadCost",
         [&](qItem* a) { a->set_property(thread, duration, variant(3)); }, "ReadCost", 2.5},
        {"a value before it let go", nothing, "ReadCost",
         [&](qItem* a) { a->set_property(thread, duration, variant()); }, "ReadCost", 2.5},
        {"a value before it kept at another width",
         [&](qItem* a) { a->set_property(thread, duration, variant(1L << 29)); }, "ReadCost",
         [&](qItem* a) { a->set_property(thread, duration, variant(3)); }, "ReadCost", 2.5},
        {"the cell itself made whole", nothing, "ReadAnything",
         [&](qItem* a) { a->set_property(thread, any, big); }, "ReadAnything", 40'000'000},
        {"another member of the same item", nothing, "ReadDuration", nothing, "Both", 3002.5},
        {"another type's item at the call site", nothing, "ReadCost", nothing, "Mixed", 7003},
        {"reads begun to be recorded", nothing, "ReadDuration",
         [&](qItem*) { kernel::detail::install_recorder(&recorder); }, "ReadDuration", 3},
    };
    const auto new_item = [&] {
        qItem* a = new_activity("A", 3);
        a->set_property(thread, cost, variant(vq_number::FromRaw(250)));
        a->set_property(thread, any, variant(7));
        return a;
    };
    for (const auto& row : rows) {
        qItem* a = new_item();
        row.before(a);
        const Value args[] = {kernel::binding::item_value(a), sv};
        machine.call_global(row.first, kernel::script::Args(args, 2));
        row.between(a);
        EXPECT_EQ(number(machine.call_global(row.then, kernel::script::Args(args, 2))), row.expected)
            << row.what;
    }
    kernel::detail::install_recorder(nullptr);
    EXPECT_FALSE(recorder.reads.empty()) << "the reads of the last row were recorded";

    // The members cut from the type: the name is no longer a member, however the object remembered it.
    const Value args[] = {kernel::binding::item_value(new_item()), sv};
    ASSERT_EQ(number(machine.call_global("ReadCost", kernel::script::Args(args, 2))), 2.5);
    activity->truncate_members(cost);
    EXPECT_THROW(machine.call_global("ReadCost", kernel::script::Args(args, 2)), basic_exeption);
}

// A sensor that read a collection the item had not made hears of its first element, whether a
// script or the kernel makes it.
TEST_F(Kernel_fixture, ASensorThatReadACollectionNotMadeYetHearsOfItsFirstElement) {
    static int calls = 0;
    static iSensor_class cls(nullptr, 1, 0, "TestMissingCollectionSensor",
                             {{1, nullptr, 0, [](CFitClient*, long, long, long, void*) { ++calls; }}});
    struct Case {
        const char* what;
        bool by_script;
    } cases[] = {{"a script's CreateNewElement", true}, {"the kernel's", false}};
    for (const Case& c : cases) {
        qItem* a = new_activity("A", 1);
        Watched watched(a, cls, "self.Steps.count");
        CFitClient& client = watched.client;
        ASSERT_EQ(client.SensorGetValue(1).ToLong(), 0) << c.what;
        ASSERT_EQ(a->find_collection(steps), nullptr) << c.what << ": the sensor made the collection";
        calls = 0;
        if (c.by_script) {
            Qvm_expression add("self.Steps.CreateNewElement(\"\")");
            add.execute(kernel::script::Script_machine::current(),
                        kernel::script::Value::from_object(kernel::binding::item_object(a)));
        } else {
            a->get_collection(steps)->CreateNewElement(thread);
        }
        thread->commit_transaction();
        while (CTimerManager::instance().OnIdle()) {
        }
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_EQ(client.SensorGetValue(1).ToLong(), 1) << c.what;
    }
}

// A bare name that the item running the text lacks is a global, also at a call site that has found it
// missing before (in a loop, many times). Once the item's type gains a member of that name, or an
// operation is registered for the type under it, the same compiled text reaches the member; once the
// member is gone, the global again.
TEST_F(Kernel_fixture, BareNamesFollowTheMembersSelfGainsAndLoses) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    Qvm_expression write("dim i\nfor i = 1 to 3\n  Later = Later + 1\nnext"), read("Later + 0");
    *machine.global_slot("Later") = Value::from_long(10);
    write.execute(machine, self);
    ASSERT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 13);

    const int members = activity->get_members_count();
    const int later = activity->add_property("Later", variant::vt_long);
    a->set_property(thread, later, variant(100));
    EXPECT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 100) << "the member, not the global";
    write.execute(machine, self);
    EXPECT_EQ(a->get_property(later).ToLong(), 103);
    EXPECT_EQ(kernel::script::to_long(*machine.global_slot("Later")), 13);

    activity->truncate_members(members);
    EXPECT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 13) << "the member is gone";
    write.execute(machine, self);
    EXPECT_EQ(kernel::script::to_long(*machine.global_slot("Later")), 16);

    Qvm_expression ask("LaterAnswer");
    *machine.global_slot("LaterAnswer") = Value::from_long(1);
    ASSERT_EQ(kernel::script::to_long(ask.evaluate(machine, self)), 1);
    kernel::binding::register_item_operation(
        "Activity", "LaterAnswer", 0, [](qItem*, kernel::script::Args) { return Value::from_long(2); });
    EXPECT_EQ(kernel::script::to_long(ask.evaluate(machine, self)), 2) << "the operation registered since";
}

// A member read or written by name is that member, also when the number a call site found it under
// has since gone to another member (the type lost members and gained others).
TEST_F(Kernel_fixture, MemberAccessFollowsTheNameWhenNumbersAreReused) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    Qvm_expression read("self.Later"), write("self.Later = self.Later + 1");
    const int members = activity->get_members_count();
    const int first = activity->add_property("Later", variant::vt_long);
    a->set_property(thread, first, variant(100));
    write.execute(machine, self);
    ASSERT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 101);

    activity->truncate_members(members);
    ASSERT_EQ(activity->add_property("Other", variant::vt_long), first);
    a->set_property(thread, first, variant(7));
    const int later = activity->add_property("Later", variant::vt_long);
    a->set_property(thread, later, variant(200));
    write.execute(machine, self);
    EXPECT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 201);
    EXPECT_EQ(a->get_property(first).ToLong(), 7) << "the member that took the old number is untouched";
}

// A call site that found a name as a stored property reads and writes it in place. Once the name has
// come back under the same number as an operation, the site evaluates the operation and refuses the
// write, and the value the item still keeps under that number is neither read nor written.
TEST_F(Kernel_fixture, AStoredPropertyFoundAtACallSiteIsNotAssumedOnceItIsAnOperation) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    Qvm_expression read("self.Later * 2"),
        write("dim i\nfor i = 1 to 3\n  self.Later = self.Later + 1\nnext");
    const int members = activity->get_members_count();
    const int first = activity->add_property("Later", variant::vt_long);
    a->set_property(thread, first, variant(100));
    write.execute(machine, self);
    ASSERT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 206);

    activity->truncate_members(members);
    ASSERT_EQ(activity->add_operation("Later", "20 + 1"), first);
    EXPECT_EQ(kernel::script::to_long(read.evaluate(machine, self)), 42) << "the operation, not the kept 103";
    EXPECT_THROW(write.execute(machine, self), basic_exeption);
    EXPECT_EQ(a->get_property(first).ToLong(), 103) << "the kept value is not written";
}

// Scripts read and write an item's numbers, whole numbers, dates and untyped values in place. What
// they read and what the item keeps must be what the variant route gives (hundredths rounded, whole
// numbers converted to the property's type, a blank number read as 0), every write must be journaled
// (undo gives the old value back, also a value that was never set), told to sensors and refused on a
// deleted item.
TEST_F(Kernel_fixture, ScriptsReadAndWritePlainPropertiesAsTheItemKeepsThem) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    a->set_property(thread, cost, variant(vq_number::FromRaw(250)));
    a->set_property(thread, start, variant(vq_date(2025, 1, 6, 8, 0)));
    thread->commit_transaction();
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    const struct {
        const char* write; // run on the item
        int property;
        const char* kept; // the item's value as text
        const char* read; // an expression over what the script reads back
        double read_value;
    } cases[] = {
        {"self.Cost = self.Cost + 1.005", cost, "3.51", "self.Cost * 100", 351},
        {"self.Cost = 7", cost, "7", "self.Cost / 2", 3.5},
        {"self.Duration = self.Duration * 3", duration, "3", "self.Duration / 2", 1.5},
        {"self.Duration = 2.75", duration, "2", "self.Duration + 0", 2},
        {"self.Anything = 5", any, "5", "self.Anything mod 3", 2},
        {"self.Anything = 1.25", any, "1.25", "self.Anything * 4", 5},
        {"self.Anything = true", any, "True", "self.Anything", 1},
        {"self.Start = self.Start + 90", start, "", "self.Start - self.Start", 0},
        {"self.Start = self.Start", start, "", "self.Start - self.Start + 1", 1},
    };
    for (const auto& c : cases) {
        const variant before = a->get_property(c.property);
        Qvm_expression(c.write).execute(machine, self);
        if (*c.kept) {
            EXPECT_EQ(a->get_property(c.property).ToString().str(), c.kept) << c.write;
        }
        EXPECT_DOUBLE_EQ(kernel::script::to_double(Qvm_expression(c.read).evaluate(machine, self)),
                         c.read_value)
            << c.write;
        thread->commit_transaction();
        ASSERT_TRUE(thread->undo()) << c.write;
        EXPECT_EQ(a->get_property(c.property).ToString().str(), before.ToString().str())
            << "undo of " << c.write;
        EXPECT_EQ(a->get_property(c.property).GetType(), before.GetType()) << "undo of " << c.write;
        ASSERT_TRUE(thread->redo()) << c.write;
    }
    // A number the item holds with no value yet reads as 0, as the variant route gives it.
    variant blank;
    blank.Reset(variant::vt_number);
    a->set_property(thread, cost, blank);
    EXPECT_EQ(Qvm_expression("self.Cost + 1").evaluate(machine, self).raw_number(), 1.0);

    // Each write is seen by whoever compares change stamps: a reader between two writes sees each
    // one, a loop of writes is seen once it is over, on this thread and on any other, also when the
    // script ends in an error.
    std::uint64_t stamp = kernel::current_change_stamp();
    for (int i = 0; i < 3; ++i) {
        Qvm_expression("self.Cost = self.Cost + 1").execute(machine, self);
        EXPECT_GT(kernel::current_change_stamp(), stamp) << "write " << i;
        stamp = kernel::current_change_stamp();
    }
    const auto stamp_elsewhere = [] {
        std::uint64_t seen = 0;
        std::thread([&seen] { seen = kernel::current_change_stamp(); }).join();
        return seen;
    };
    for (const char* text : {"dim i\nfor i = 1 to 3\n  self.Cost = self.Cost + 1\nnext",
                             "self.Cost = self.Cost + 1\nself.NoSuchMember = 1"}) {
        try {
            Qvm_expression(text).execute(machine, self);
        } catch (const basic_exeption&) {
        }
        EXPECT_GT(stamp_elsewhere(), stamp) << text;
        stamp = stamp_elsewhere();
    }

    qEngine_resources::instance().delete_item(thread, a);
    EXPECT_THROW(Qvm_expression("self.Cost = 1").execute(machine, self), basic_exeption)
        << "a deleted item takes no values";
}

// The call site's reach into a cell finds each value where the item keeps it, in a half cell or a
// whole one, and a write in place changes that value alone: a value that no longer fits its half
// cell, or one that is no plain value, is left to the general way.
TEST_F(Kernel_fixture, ACallSiteReadsAndWritesEachCellWhereTheItemKeepsIt) {
    qItem* a = new_activity("A", 3);                                             // Duration 3: a half cell
    a->set_property(thread, cost, variant(vq_number::FromRaw(4'000'000'000LL))); // a whole cell
    a->set_property(thread, any, variant(7));
    const auto cell_of = [&](int no) {
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        EXPECT_TRUE(a->plain_cell(no, word, payload, false));
        std::uint32_t kept_word = 0;
        std::uint64_t kept = 0;
        EXPECT_TRUE(a->peek_property(no, kept_word, kept));
        EXPECT_EQ(word, kept_word);
        EXPECT_EQ(payload, kept);
        return payload;
    };
    EXPECT_EQ(cell_of(duration), 3u);
    EXPECT_EQ(cell_of(cost), 4'000'000'000u);
    EXPECT_EQ(cell_of(any), 7u);

    std::uint32_t word = variant::vt_long;
    std::uint64_t payload = 12;
    ASSERT_TRUE(a->plain_cell(duration, word, payload, true));
    word = variant::vt_number;
    payload = 5'000'000'000u;
    ASSERT_TRUE(a->plain_cell(cost, word, payload, true));
    EXPECT_EQ(a->get_property(duration).ToLong(), 12);
    EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), 5'000'000'000LL);
    EXPECT_EQ(a->get_property(any).ToLong(), 7) << "the other values stay";
    EXPECT_EQ(a->get_property(name).ToString().str(), "A");

    word = variant::vt_long;
    payload = 1u << 30; // beyond a half cell
    EXPECT_FALSE(a->plain_cell(duration, word, payload, true));
    EXPECT_EQ(a->get_property(duration).ToLong(), 12);
    EXPECT_FALSE(a->plain_cell(name, word, payload, false)) << "a text is no plain value";
    EXPECT_FALSE(a->plain_cell(start, word, payload, false)) << "an empty member holds nothing";
}

// A loop that reads and writes members of an item a local holds takes the item's values where the
// item keeps them. Its writes must do all a write does: journaled (an item the open transaction made
// needs no record, a rollback takes the item itself away; for one made before, undo gives each old
// value back), heard by a sensor that watches the item, noted for the next save, converted to the
// property's type, refused on a deleted item; a thread without a journal changes the item all the same.
TEST_F(Kernel_fixture, LoopWritesThroughALocalAreJournaledHeardAndNotedLikeAnyWrite) {
    using kernel::script::Value;
    static int heard = 0;
    static iSensor_class cls(nullptr, 1, 0, "TestLocalWriteSensor",
                             {{1, nullptr, 0, [](CFitClient*, long, long, long, void*) { ++heard; }}});
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const char* const loop = "dim a, i, s\na = self\ns = 0\nfor i = 1 to 4\n  a.Duration = a.Duration + 1\n"
                             "  a.Cost = a.Cost + 0.25\n  a.Anything = a.Anything + 2\n"
                             "  s = s + a.Duration mod 3 + a.Cost\nnext\nTotal = s";
    const auto settle = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    enum class Kind { made_before, made_in_transaction, no_journal };
    for (const Kind kind : {Kind::made_before, Kind::made_in_transaction, Kind::no_journal}) {
        SCOPED_TRACE(static_cast<int>(kind));
        thread->set_journaling(kind != Kind::no_journal);
        qItem* a = new_activity("A", 1);
        a->set_property(thread, cost, variant(vq_number::FromRaw(150)));
        a->set_property(thread, any, variant(10));
        if (kind != Kind::made_in_transaction)
            thread->commit_transaction();
        const Value self = Value::from_object(kernel::binding::item_object(a));
        Watched watched(a, cls, "self.Duration + self.Cost");
        settle();
        heard = 0;
        kernel::unsaved::start();
        // 2 + 0 + 1 + 2 (Duration 2..5 mod 3) + 1.75 + 2 + 2.25 + 2.5 (Cost)
        Qvm_expression(loop).execute(machine, self);
        EXPECT_DOUBLE_EQ(kernel::script::to_double(*machine.global_slot("Total")), 13.5);
        EXPECT_EQ(a->get_property(duration).ToLong(), 5);
        EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), 250);
        EXPECT_EQ(a->get_property(any).ToLong(), 18);
        EXPECT_EQ(a->get_property(any).GetType(), variant::vt_long);
        const std::vector<std::uint64_t> noted = kernel::unsaved::take();
        EXPECT_EQ(noted, std::vector<std::uint64_t>{a->GetId()}) << "the item is noted for the next save";
        kernel::unsaved::stop();
        settle();
        EXPECT_GE(heard, 1) << "the sensor heard of the writes";
        EXPECT_DOUBLE_EQ(watched.client.SensorGetValue(1).ToDouble(), 7.5);

        Qvm_expression("dim a\na = self\na.Duration = 2.75\na.Cost = 3").execute(machine, self);
        EXPECT_EQ(a->get_property(duration).ToLong(), 2) << "converted to the property's whole number";
        EXPECT_EQ(a->get_property(duration).GetType(), variant::vt_long);
        EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), 300);
        EXPECT_EQ(a->get_property(cost).GetType(), variant::vt_number);

        switch (kind) {
        case Kind::made_before:
            thread->commit_transaction();
            ASSERT_TRUE(thread->undo());
            EXPECT_EQ(a->get_property(duration).ToLong(), 1) << "undo of both scripts";
            EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), 150);
            EXPECT_EQ(a->get_property(any).ToLong(), 10);
            ASSERT_TRUE(thread->redo());
            EXPECT_EQ(a->get_property(duration).ToLong(), 2);
            EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), 300);
            break;
        case Kind::made_in_transaction:
            thread->rollback_transaction();
            EXPECT_TRUE(a->is_deleted()) << "the rollback took the item made in it away";
            break;
        case Kind::no_journal:
            break;
        }
        if (!a->is_deleted()) {
            qEngine_resources::instance().delete_item(thread, a);
            EXPECT_THROW(Qvm_expression("dim a\na = self\na.Cost = 1").execute(machine, self), basic_exeption)
                << "a deleted item takes no values";
        }
        thread->commit_transaction();
    }
    thread->set_journaling(true);
}

// A number a script writes keeps the hundredths the number itself rounds to, whichever way it is
// written: whole hundredths as they stand, others rounded half away from zero.
TEST_F(Kernel_fixture, ScriptsWriteNumbersAsTheyRoundToHundredths) {
    using kernel::script::Value;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    const double numbers[] = {0.0,       -0.0,         2.5,   -3.25,          1.15,           1.005,
                              0.1 + 0.2, 1e10,         -1e10, 10995116277.75, 10995116277.77, 2e10 + 0.01,
                              9e15,      123456789.125};
    for (const double d : numbers) {
        *machine.global_slot("D") = Value::from_number(d);
        Qvm_expression("self.Cost = D").execute(machine, self);
        EXPECT_EQ(a->get_property(cost).ToNumber().GetRaw(), vq_number(d).GetRaw()) << d;
    }
}

// A loop that adds a whole number to a member's number, or takes its remainder by one, gives on every
// turn what the number's value gives: the member keeps the hundredths the sum rounds to, the text's
// result is the sum as a fraction (1000.01 - 1000 is not 0.01 there), and a remainder is a whole
// number exactly when the member's is. Each row starts from a number of hundredths in the member's
// cell, and some leave what a narrow cell holds or 32 bits on the way.
TEST_F(Kernel_fixture, LoopsOverAMembersNumberGiveWhatItsValueGives) {
    using kernel::script::Value;
    using kernel::script::Vt;
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    // Unjournaled, as a script's thread runs unattended: the writes go to the cells in place.
    thread->set_journaling(false);
    const struct {
        bool any; // the member of any type, else the number
        std::int64_t raw;
        const char* op;
        std::int32_t k;
    } cases[] = {
        {false, 250, "+", 1},        {false, 0, "+", 1},          {false, 100001, "-", 1000},
        {false, -150, "+", 2},       {false, 12345, "-", 0},      {false, 268435300, "+", 1},
        {false, -268435400, "-", 1}, {false, 1, "+", 2147483647}, {false, -700, "-", -2147483647},
        {true, 125, "+", 3},         {true, 500, "-", 7},
    };
    constexpr int turns = 3;
    const auto joined = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const std::string_view part : parts)
            text += part;
        return text;
    };
    for (const auto& c : cases) {
        const int member = c.any ? any : cost;
        const std::string m = c.any ? "Anything" : "Cost", k = std::to_string(c.k), n = std::to_string(turns);
        const std::string row = joined({m, " ", std::to_string(c.raw), " ", c.op, " ", k});
        qItem* a = new_activity("A", 1);
        const Value self = Value::from_object(kernel::binding::item_object(a));
        a->set_property(thread, member, variant(vq_number::FromRaw(c.raw)));
        // The remainders, then the sums.
        double remainders = 0;
        bool whole = true;
        std::int64_t raw = c.raw;
        double sum = 0;
        for (int turn = 0; turn < turns; ++turn) {
            const double d = vq_number::FromRaw(raw).GetDouble();
            remainders +=
                d == std::trunc(d) ? static_cast<double>(static_cast<std::int64_t>(d) % 5) : std::fmod(d, 5);
            whole = whole && d == std::trunc(d);
        }
        const Value r = Qvm_expression(joined({"dim a, i, s\na = self\ns = 0\nfor i = 1 to ", n,
                                               "\n  s = s + a.", m, " mod 5\nnext\ns = s + 0"}))
                            .execute(machine, self);
        EXPECT_EQ(r.type(), whole ? Vt::long_ : Vt::number) << row;
        EXPECT_EQ(kernel::script::to_double(r), remainders) << row;
        for (int turn = 0; turn < turns; ++turn) {
            const double d = vq_number::FromRaw(raw).GetDouble();
            sum = *c.op == '+' ? d + static_cast<double>(c.k) : d - static_cast<double>(c.k);
            raw = vq_number(sum).GetRaw();
        }
        const Value w = Qvm_expression(joined({"dim a, i\na = self\nfor i = 1 to ", n, "\n  a.", m, " = a.",
                                               m, " ", c.op, " ", k, "\nnext"}))
                            .execute(machine, self);
        EXPECT_EQ(a->get_property(member).ToNumber().GetRaw(), raw) << row;
        EXPECT_EQ(w.type(), Vt::number) << row;
        EXPECT_EQ(kernel::script::to_double(w), sum) << row;
    }
    // A text member takes the general way, which refuses a text and a whole number and leaves it.
    qItem* a = new_activity("A", 1);
    const Value self = Value::from_object(kernel::binding::item_object(a));
    EXPECT_THROW(Qvm_expression("dim a, i\na = self\nfor i = 1 to 3\n  a.Name = a.Name + 1\nnext")
                     .execute(machine, self),
                 basic_exeption);
    EXPECT_EQ(a->get_property(name).ToString().str(), "A");
    thread->set_journaling(true);
}

// `x.M = x.M + k` and `x.M = x.M - k`, the counter of a loop over an item, give on every turn what the
// same arithmetic written otherwise gives (`x.M + k + 0`): the member's value and kind, the text's
// result, the error; journaled and undone alike, refused alike on a deleted item. Rows: whole numbers
// in a half cell and past it, past 32 bits, a number's hundredths in a half cell and in a whole one,
// near what a whole cell keeps, a blank number, an untyped member holding either, a text and a date.
// The remainder by a literal of what the loop left (`x.M mod 7`) is the remainder of that value too:
// of a whole number, of hundredths that make one within 32 bits or past them, of a fraction.
TEST_F(Kernel_fixture, AMembersCounterGivesWhatItsArithmeticGives) {
    using kernel::script::Value;
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    variant blank;
    blank.Reset(variant::vt_number);
    const struct {
        int Kernel_fixture::*member;
        const char* name;
        variant start;
        const char* op;
        const char* k;
        bool journaled;
    } cases[] = {
        {&Kernel_fixture::duration, "Duration", variant(1), "+", "1", false},
        {&Kernel_fixture::duration, "Duration", variant(-5), "-", "3", true},
        {&Kernel_fixture::duration, "Duration", variant(268435454), "+", "1", false},
        {&Kernel_fixture::duration, "Duration", variant(2147483646), "+", "1", false},
        {&Kernel_fixture::duration, "Duration", variant(-2147483647), "-", "1", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(250)), "+", "1", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(100001)), "-", "1000", true},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(-150)), "+", "2", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(268435300)), "+", "1", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(4'000'000'001LL)), "-", "7", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(400'000'000'000LL)), "+", "1", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(-1000)), "+", "3", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(1'099'511'627'000LL)), "+", "3", false},
        {&Kernel_fixture::cost, "Cost", variant(vq_number::FromRaw(5)), "+", "2147483647", false},
        {&Kernel_fixture::cost, "Cost", blank, "+", "1", false},
        {&Kernel_fixture::any, "Anything", variant(7), "+", "2", true},
        {&Kernel_fixture::any, "Anything", variant(vq_number::FromRaw(125)), "-", "3", false},
        {&Kernel_fixture::name, "Name", variant("A"), "+", "1", false},
        {&Kernel_fixture::start, "Start", variant(vq_date(2025, 1, 6, 8, 0)), "+", "90", false},
    };
    const auto outcome = [&](const Value& self, const std::string& text) {
        std::string got;
        try {
            const Value r = Qvm_expression(text).execute(machine, self);
            got = std::to_string(r.type_code()) + ":" + kernel::script::to_text(r);
        } catch (const basic_exeption& e) {
            got = "error " + std::to_string(e.code());
        } catch (const std::exception& e) {
            got = std::string("exception ") + e.what();
        }
        return got;
    };
    const auto kept = [](qItem* item, int member) {
        const variant v = item->get_property(member);
        return std::to_string(v.GetType()) + ":" + v.ToString().str();
    };
    for (const auto& c : cases) {
        const std::string row = std::string(c.name) + " " + c.start.ToString().str() + " " + c.op + " " + c.k;
        SCOPED_TRACE(row);
        const int member = this->*c.member;
        thread->set_journaling(c.journaled);
        qItem* a = new_activity("A", 1);
        qItem* b = new_activity("A", 1);
        a->set_property(thread, member, c.start);
        b->set_property(thread, member, c.start);
        thread->commit_transaction();
        const Value self_a = Value::from_object(kernel::binding::item_object(a));
        const Value self_b = Value::from_object(kernel::binding::item_object(b));
        const std::string step = std::string("a.") + c.name + " = a." + c.name + " " + c.op + " " + c.k;
        const std::string loop = "dim a, i\na = self\nfor i = 1 to 3\n  " + step;
        EXPECT_EQ(outcome(self_a, loop + "\nnext"), outcome(self_b, loop + " + 0\nnext"));
        EXPECT_EQ(kept(a, member), kept(b, member));
        // The remainder of what the loop left, by a literal, as the same remainder of the value.
        const std::string sums = "dim a, i, s\na = self\ns = 0\nfor i = 1 to 3\n  s = s + ";
        EXPECT_EQ(outcome(self_a, sums + "a." + c.name + " mod 7\nnext"),
                  outcome(self_b, sums + "(a." + c.name + " + 0) mod 7\nnext"));
        if (c.journaled) {
            thread->commit_transaction();
            ASSERT_TRUE(thread->undo());
            EXPECT_EQ(kept(a, member), kept(b, member));
            EXPECT_EQ(a->get_property(member).ToString().str(), c.start.ToString().str()) << "undone";
        }
        qEngine_resources::instance().delete_item(thread, a);
        qEngine_resources::instance().delete_item(thread, b);
        EXPECT_EQ(outcome(self_a, loop + "\nnext"), outcome(self_b, loop + " + 0\nnext")) << "deleted";
        thread->commit_transaction();
    }
    thread->set_journaling(true);
}

// '/' gives a whole number exactly when the quotient is whole, on every path a division takes: over
// locals, over literals, and with an operand read from a member.
TEST_F(Kernel_fixture, DivisionIsWholeExactlyWhenTheQuotientIs) {
    using kernel::script::Value;
    using kernel::script::Vt;
    qItem* a = new_activity("A", 1);
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const Value self = Value::from_object(kernel::binding::item_object(a));
    const struct {
        std::int32_t x, y;
        Vt kind;
        double value;
    } cases[] = {
        {14, 7, Vt::long_, 2},
        {15, 7, Vt::number, 15.0 / 7},
        {-15, 7, Vt::number, -15.0 / 7},
        {0, -5, Vt::long_, 0},
        {2147483647, 2147483646, Vt::number, 2147483647.0 / 2147483646},
        {-2147483647 - 1, -1, Vt::number, 2147483648.0},
        {-2147483647 - 1, 2, Vt::long_, -1073741824},
        {2147483646, 1, Vt::long_, 2147483646},
    };
    for (const auto& c : cases) {
        const auto literal = [](std::int32_t v) {
            return v == INT32_MIN ? std::string("(-2147483647 - 1)") : "(" + std::to_string(v) + ")";
        };
        const std::string x = literal(c.x), y = literal(c.y);
        a->set_property(thread, duration, variant(static_cast<long>(c.x)));
        const Value results[] = {
            Qvm_expression("dim p, q, r\np = " + x + "\nq = " + y + "\nr = p / q").execute(machine, self),
            Qvm_expression(x + " / " + y).evaluate(machine, self),
            Qvm_expression("self.Duration / " + y).evaluate(machine, self),
        };
        for (const Value& r : results) {
            EXPECT_EQ(r.type(), c.kind) << c.x << " / " << c.y << " path " << (&r - results);
            EXPECT_DOUBLE_EQ(kernel::script::to_double(r), c.value)
                << c.x << " / " << c.y << " path " << (&r - results);
        }
    }
}

// A script that fails or is stopped takes back what it changed in the items, whether it runs as a text
// or as a routine: the item and its collection are as before it, and so are the open transaction and
// the undo history. Changes made before it stay, and so does what a commit it asked for closed. A
// script that ends well stays whole: one step for undo once committed.
TEST_F(Kernel_fixture, AScriptThatFailsOrIsStoppedLeavesTheItemsAsTheyWere) {
    using namespace kernel::script;
    qItem* a = new_activity("A", 1);
    thread->commit_transaction();
    const std::string half =
        "self.Name = \"HALF DONE\"\nself.Steps.CreateNewElement(\"element.Name = \"\"S\"\"\")\n";
    auto ns = std::make_shared<Script_namespace>();
    ns->add_module("M", "sub Half()\n" + half + "dim z\nz = 0\nself.Duration = 1 / z\nend sub\n");
    ns->system().set_function("CommitNow", [this](Script_machine&, Args) {
        thread->commit_transaction();
        return Value::null();
    });
    Script_machine machine(ns);
    const Value self = Value::from_object(kernel::binding::item_object(a));
    const auto step_count = [&] {
        const qCollection* c = a->get_collection(steps);
        return c != nullptr ? c->GetElementsNo() : 0;
    };
    struct Case {
        const char* what;
        std::string text; // run on the item; empty: the routine Half is called on it
        const char* name; // the item's name after it
        int more_steps;   // the undo steps it leaves
    };
    const Case cases[] = {
        {"division by zero", half + "dim z\nz = 0\nself.Duration = 1 / z", "A", 0},
        {"a run-time error", half + "self.NoSuchMember = 1", "A", 0},
        {"stopped by the time limit", half + "while true\nwend", "A", 0},
        {"a routine that fails", "", "A", 0},
        {"a failure after a commit",
         "self.Name = \"KEPT\"\nsystem.CommitNow()\n" + half + "dim z\nz = 0\nx = 1 / z", "KEPT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->set_property(thread, duration, variant(7)); // open before the script
        const std::size_t open = thread->open_changes();
        const std::size_t undo = thread->undo_steps();
        set_script_time_limit(50);
        if (c.text.empty()) {
            EXPECT_THROW(machine.call(*ns->find_routine(Name_registry::find("Half")), self, {}),
                         basic_exeption);
        } else {
            EXPECT_THROW(Qvm_expression(c.text).execute(machine, self), basic_exeption);
        }
        set_script_time_limit(0);
        EXPECT_EQ(a->getQString("Name").str(), c.name);
        EXPECT_EQ(step_count(), 0);
        EXPECT_EQ(a->get_property(duration).ToLong(), 7) << "a change made before the script stays";
        EXPECT_EQ(thread->undo_steps(), undo + static_cast<std::size_t>(c.more_steps));
        if (c.more_steps == 0) {
            EXPECT_EQ(thread->open_changes(), open);
        }
        thread->commit_transaction();
        a->set_property(thread, name, variant("A"));
        thread->commit_transaction();
    }

    Qvm_expression(half).execute(machine, self);
    thread->commit_transaction();
    EXPECT_EQ(a->getQString("Name").str(), "HALF DONE");
    EXPECT_EQ(step_count(), 1);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(a->getQString("Name").str(), "A") << "the script is one undo step";
    EXPECT_EQ(step_count(), 0);
}

TEST(FitBinding, LinkingTheSameServerAgainIsHeardOnlyWhileTheChangeIsForced) {
    struct Listening_client : CFitClient {
        void on_data_server_changed(CFitServer* server, long a, long b) override {
            CFitClient::on_data_server_changed(server, a, b);
            ++heard;
        }
        int heard = 0;
    };
    CFitServer server;
    Listening_client client;
    client.link(&server, 0, 0);
    EXPECT_EQ(client.heard, 1);
    client.link(&server, 0, 0);
    EXPECT_EQ(client.heard, 1) << "the same server, not forced";
    EXPECT_FALSE(CFitClient::SetForceDataServerChange(true));
    client.link(&server, 0, 0);
    EXPECT_EQ(client.heard, 2) << "forced: heard again";
    EXPECT_TRUE(CFitClient::SetForceDataServerChange(false)) << "answers the old value";
    client.link(nullptr, 0, 0);
}

// The program's handlers round control evaluations: each evaluation gets back what its pre handler
// answered; ending an outer one ends those left open inside it, the innermost first.
namespace {
std::vector<std::string> g_ctrl_calls;
kernel::script::Value note_owner(void* owner) {
    g_ctrl_calls.push_back(std::string("pre ") + static_cast<const char*>(owner));
    return kernel::script::Value::from_text(static_cast<const char*>(owner));
}
int note_saved(const kernel::script::Value& saved) {
    g_ctrl_calls.push_back("post " + kernel::script::to_text(saved));
    return 1;
}
} // namespace

TEST(ControlEvaluations, TheProgramsHandlersRunRoundEachAndGetTheirValueBack) {
    g_ctrl_calls.clear();
    const long first = ctrlSetPrePostHandlers(note_owner, note_saved);
    EXPECT_NE(first, 0);
    char outer[] = "dialog";
    char inner[] = "page";
    char last[] = "other";
    const long a = ctrlPreEvaluate(outer, nullptr);
    const long b = ctrlPreEvaluate(inner, nullptr);
    EXPECT_EQ(ctrl_evaluation_owner(), static_cast<void*>(inner));
    ctrlPostEvaluate(nullptr, a);
    EXPECT_EQ(ctrl_evaluation_owner(), nullptr);
    ctrlPostEvaluate(nullptr, b); // already ended with the outer one: nothing more
    EXPECT_EQ(g_ctrl_calls, (std::vector<std::string>{"pre dialog", "pre page", "post page", "post dialog"}));

    // Without handlers the evaluations are only counted.
    g_ctrl_calls.clear();
    EXPECT_NE(ctrlSetPrePostHandlers(nullptr, nullptr), first);
    ctrlPostEvaluate(nullptr, ctrlPreEvaluate(last, nullptr));
    EXPECT_TRUE(g_ctrl_calls.empty());
}
