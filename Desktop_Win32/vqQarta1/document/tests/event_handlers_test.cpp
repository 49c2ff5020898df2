#include "document/Event_handler_set.h"

#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

namespace {

// A handler set on a document with a clock the test moves; the runner records the names it ran and
// lets a test act from inside a handler.
class Event_handlers : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig"});
        Event_handler_set::SetClock([this] { return m_now; });
        m_set = std::make_unique<Event_handler_set>(m_doc);
        m_set->SetRunner([this](const CEventHandlerInfo& r) {
            m_ran.push_back(r.name);
            if (const auto it = m_actions.find(r.name); it != m_actions.end())
                it->second();
        });
    }
    void TearDown() override {
        m_set.reset();
        Event_handler_set::SetClock(nullptr);
        Document_fixture::TearDown();
    }
    CEventHandlerInfo handler(const std::string& name, long count, long interval,
                              bool while_evaluating = false) {
        CEventHandlerInfo r;
        r.SetScript(name, "1");
        r.SetSchedule(count, interval, false, std::nullopt, while_evaluating);
        return r;
    }
    // Idle passes every second up to `until`.
    void run_until(std::int64_t until) {
        while (m_now < until) {
            ++m_now;
            m_set->Dispatch();
        }
    }

    CRureVevDoc* m_doc = nullptr;
    std::int64_t m_now = 1'000'000;
    std::unique_ptr<Event_handler_set> m_set;
    std::vector<std::string> m_ran;
    std::map<std::string, std::function<void()>> m_actions;
};

using Names = std::vector<std::string>;

TEST_F(Event_handlers, RunsOnScheduleThenDisappears) {
    const std::int64_t start = m_now;
    std::vector<std::int64_t> times;
    m_actions["tick"] = [&] { times.push_back(m_now - start); };
    m_set->Add(handler("tick", 3, 5));
    run_until(start + 30);
    EXPECT_EQ(times, (std::vector<std::int64_t>{5, 10, 15}));
    EXPECT_TRUE(m_set->IsEmpty());
}

TEST_F(Event_handlers, NegativeCountRunsUntilRemovedAndZeroCountIsIgnored) {
    m_set->Add(handler("zero", 0, 1));
    EXPECT_TRUE(m_set->IsEmpty());
    m_set->Add(handler("ever", -1, 1));
    run_until(m_now + 20);
    EXPECT_EQ(m_ran.size(), 20u);
    m_set->RemoveByName("ever");
    EXPECT_TRUE(m_set->IsEmpty());
}

TEST_F(Event_handlers, SameNameReplacesUnnamedAccumulate) {
    m_set->Add(handler("a", 5, 1));
    m_set->Add(handler("a", 5, 1, true));
    EXPECT_EQ(m_set->GetCount(false), 0u);
    EXPECT_EQ(m_set->GetCount(true), 1u);
    m_set->Add(handler("", 5, 1));
    m_set->Add(handler("", 5, 1));
    EXPECT_EQ(m_set->GetCount(false), 2u);
}

TEST_F(Event_handlers, HandlerRemovingItselfOrOthersDoesNotDisturbTheWalk) {
    // "self" removes itself; "killer" removes "victim", which comes after it; "adder" registers
    // "late", which must not run in the pass that added it.
    m_actions["self"] = [&] { m_set->RemoveByName("self"); };
    m_actions["killer"] = [&] { m_set->RemoveByName("victim"); };
    bool added = false;
    m_actions["adder"] = [&] {
        if (!added)
            m_set->Add(handler("late", 1, 0));
        added = true;
    };
    for (const char* name : {"self", "killer", "victim", "adder", "last"})
        m_set->Add(handler(name, -1, 1));
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"self", "killer", "adder", "last"}));
    m_ran.clear();
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"killer", "adder", "last", "late"})) << "'late' ran once and went";
    EXPECT_EQ(m_set->GetCount(false), 3u);
}

TEST_F(Event_handlers, FinishedHandlerIsRemovedWhereItIsNow) {
    // "h" removes "a" before it, so it has moved when its last run ends; only "h" goes.
    m_actions["h"] = [&] { m_set->RemoveByName("a"); };
    m_set->Add(handler("a", -1, 100, true));
    m_set->Add(handler("h", 1, 1, true));
    m_set->Add(handler("keep", -1, 100));
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"h"}));
    EXPECT_EQ(m_set->GetCount(true), 0u);
    ASSERT_EQ(m_set->GetCount(false), 1u);
    EXPECT_EQ(m_set->GetAt(0, false).name, "keep");
}

TEST_F(Event_handlers, DispatchFromInsideAHandlerReturnsAtOnce) {
    int depth = 0;
    m_actions["outer"] = [&] {
        ++depth;
        m_set->Dispatch();
    };
    m_set->Add(handler("outer", -1, 1));
    run_until(m_now + 1);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(m_ran.size(), 1u);
}

TEST_F(Event_handlers, OnlyEvaluatingHandlersRunWhileAScriptRuns) {
    bool evaluating = true;
    m_set->SetEvaluatingProbe([&] { return evaluating; });
    m_set->Add(handler("idle", -1, 1));
    m_set->Add(handler("busy", -1, 1, true));
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"busy"}));
    evaluating = false;
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"busy", "busy", "idle"}));
}

TEST_F(Event_handlers, ItemHandlerGoesWithItsItemAndStartTimeHoldsBack) {
    qItem* dig = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
    CEventHandlerInfo on_item;
    on_item.SetItemScript("item", "1", dig);
    on_item.SetSchedule(10, 1, false, std::nullopt, false);
    m_set->Add(on_item);
    CEventHandlerInfo later = handler("later", 1, 0);
    later.SetSchedule(1, 0, false, m_now + 10, false);
    m_set->Add(later);
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"item"}));
    qEngine_resources::instance().delete_item(m_doc->GetCallingThread(), dig);
    run_until(m_now + 1);
    EXPECT_EQ(m_ran, (Names{"item"})) << "a deleted item's handler does not run";
    EXPECT_EQ(m_set->GetCount(false), 1u) << "and is removed with runs left";
    run_until(m_now + 10);
    EXPECT_EQ(m_ran, (Names{"item", "later"}));
}

TEST_F(Event_handlers, ScriptsRunOnTheDocumentAndOnTheItem) {
    m_set->SetRunner(nullptr);
    m_doc->GetBasicInterpreter()->SetValue(kernel::script::Value::from_long(0), "g_EventCount");
    CEventHandlerInfo doc_level;
    doc_level.SetScript("doc", "g_EventCount = g_EventCount + 1");
    doc_level.SetSchedule(2, 1, false, std::nullopt, false);
    m_set->Add(doc_level);
    qItem* dig = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
    CEventHandlerInfo on_item;
    on_item.SetItemScript("item", "self.Name = \"Dug\"", dig);
    on_item.SetSchedule(1, 1, false, std::nullopt, false);
    m_set->Add(on_item);
    run_until(m_now + 5);
    EXPECT_EQ(kernel::script::to_long(m_doc->GetBasicInterpreter()->GetValue("g_EventCount")), 2);
    EXPECT_EQ(dig->getQString("Name").str(), "Dug");
    EXPECT_TRUE(m_set->IsEmpty());
}

TEST_F(Event_handlers, DocumentIdleDispatchesItsHandlers) {
    m_doc->GetEventHandlers().SetRunner([this](const CEventHandlerInfo& r) { m_ran.push_back(r.name); });
    m_doc->GetEventHandlers().Add(handler("idle", 1, 0));
    EXPECT_TRUE(m_doc->HasPendingEventHandlers());
    m_doc->OnIdle();
    EXPECT_EQ(m_ran, (Names{"idle"}));
    EXPECT_FALSE(m_doc->HasPendingEventHandlers());
}

// Scripts reach the set through the system object: a handler runs at its interval on the calling
// script's document and stops once a script removes it by name.
TEST_F(Event_handlers, ScriptsRegisterAndRemoveHandlers) {
    Event_handler_set::InstallScriptOperations();
    Qvm_interpreter* vm = m_doc->GetBasicInterpreter();
    vm->SetValue(kernel::script::Value::from_long(0), "g_Ticks");
    Event_handler_set& set = m_doc->GetEventHandlers();
    const auto run = [&](const std::string& text) {
        kernel::script::Value result;
        ASSERT_TRUE(vm->Evaluate(result, text, VM_EXECUTE)) << text;
    };
    const auto ticks = [&] { return kernel::script::to_long(vm->GetValue("g_Ticks")); };
    const auto idle_until = [&](std::int64_t until) {
        while (m_now < until) {
            ++m_now;
            set.Dispatch();
        }
    };
    run("system.RegisterEventHandler(\"zero\", \"g_Ticks = 100\", 0, 1)");
    EXPECT_TRUE(set.IsEmpty()) << "a run count of 0 registers nothing";
    // A start beyond every whole number still counts as given; a fraction below 1 as none.
    run("system.RegisterEventHandler(\"huge\", \"g_Ticks = 100\", 1, 1, 0, 1e300)");
    run("system.RegisterEventHandler(\"half\", \"g_Ticks = 100\", 1, 1, 0, 0.5)");
    ASSERT_EQ(set.GetCount(false), 2u);
    EXPECT_TRUE(set.GetAt(0, false).start_flag);
    EXPECT_FALSE(set.GetAt(1, false).start_flag);
    run("system.UnregisterEventHandler(\"huge\")");
    run("system.UnregisterEventHandler(\"half\")");
    EXPECT_TRUE(set.IsEmpty());
    run("system.RegisterEventHandler(\"tick\", \"g_Ticks = g_Ticks + 1\", -1, 2, 0, 0, 0)");
    ASSERT_EQ(set.GetCount(false), 1u);
    EXPECT_FALSE(set.GetAt(0, false).start_flag);
    EXPECT_FALSE(m_doc->IsEventHandlingIdle());
    const std::int64_t start = m_now;
    idle_until(start + 7);
    EXPECT_EQ(ticks(), 3) << "runs at 2, 4 and 6 seconds";
    run("system.UnregisterEventHandler(\"tick\")");
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(m_doc->IsEventHandlingIdle());
    idle_until(start + 20);
    EXPECT_EQ(ticks(), 3) << "a removed handler does not run again";

    // An item handler runs on its item; one without an item registers nothing.
    qItem* dig = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
    vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(dig)));
    run("system.RegisterItemEventHandler(\"dug\", self, \"self.Name = \"\"Dug\"\"\", 1, 1, 0, 5, 1)");
    run("system.RegisterItemEventHandler(\"none\", null, \"g_Ticks = 100\", 1, 1)");
    vm->SetSelfRef(kernel::script::Value());
    ASSERT_EQ(set.GetCount(true), 1u) << "the second list was asked for";
    EXPECT_TRUE(set.GetAt(0, true).start_flag) << "a non-zero start value schedules the handler";
    idle_until(m_now + 3);
    EXPECT_EQ(dig->getQString("Name").str(), "Dug");
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(ticks(), 3);

    // A date given as the start is when the handler first runs, not the moment it was registered.
    const std::time_t first = static_cast<std::time_t>((m_now / 60 + 10) * 60); // ten minutes on
    std::tm local{};
    localtime_r(&first, &local);
    vm->SetValue(kernel::script::Value::from_date(kernel::script::date_minutes(
                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min)),
                 "g_Start");
    run("system.RegisterEventHandler(\"later\", \"g_Ticks = 50\", 1, 1, 0, g_Start)");
    ASSERT_EQ(set.GetCount(false), 1u);
    EXPECT_TRUE(set.GetAt(0, false).start_flag);
    EXPECT_EQ(set.GetAt(0, false).start_time, static_cast<std::int64_t>(first));
    idle_until(static_cast<std::int64_t>(first) - 1);
    EXPECT_EQ(ticks(), 3) << "not before its start";
    idle_until(static_cast<std::int64_t>(first) + 2);
    EXPECT_EQ(ticks(), 50);
}

} // namespace
