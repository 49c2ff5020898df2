#include "kernel_fixture.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_error.h"
#include "vqkernel/sensors.h"

#include <algorithm>

namespace {

// A bound control: counts handler calls and Run codes.
struct Control : CFitClient {
    std::vector<std::pair<long, std::string>> delivered; // (sensor id, value then)
    std::vector<long> runs;
    int server_changes = 0;
    // The values delivered since the last call, in order; the list is emptied.
    std::vector<std::string> take_values() {
        std::vector<std::string> got;
        for (const auto& d : delivered)
            got.push_back(d.second);
        delivered.clear();
        return got;
    }
    CFitServer* last_server = nullptr;
    int OnRun(long code, long, CFitFace*, long) override {
        runs.push_back(code);
        return 1;
    }
    void on_data_server_changed(CFitServer* server, long, long) override {
        ++server_changes;
        last_server = server;
    }
};

void on_sensor(CFitClient* client, long id, long stage, long flags, void*) {
    auto* c = static_cast<Control*>(client);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(flags, 1);
    c->delivered.emplace_back(id, c->SensorGetValue(id).ToString().str());
}

iSensor_id id_state, id_name;
iSensor_class control_class(nullptr, 2, 0, "TestControl",
                            {{1000, &id_state, 0x448, &on_sensor}, {1, &id_name, 0x1, nullptr}});
iSensor_class field_class(&control_class, 2, 2, "TestField",
                          {{2, nullptr, 0x48, &on_sensor}, {3, nullptr, 0x4, &on_sensor}});

// Declared with a wrong count of own sensors, and with a wrong first index.
iSensor_class wrong_count_class(&control_class, 3, 2, "TestWrongCount", {{7, nullptr, 0x1, nullptr}});
iSensor_class wrong_base_class(&control_class, 1, 0, "TestWrongBase", {{8, nullptr, 0x1, nullptr}});

// A control whose handler is its own member, told what the kernel tells.
struct Member_control : Control {
    struct Call {
        long id, stage, flags;
        void* subject;
    };
    std::vector<Call> calls;
    void OnNameSensor(long id, long stage, long flags, void* subject) {
        calls.push_back({id, stage, flags, subject});
    }
};
iSensor_class member_class(nullptr, 1, 0, "TestMemberHandler",
                           {{5, nullptr, 0x8, &sensor_calls<&Member_control::OnNameSensor>}});

// A port's sensor (0x404) and a sensor naming the same port with other flags.
iSensor_class port_class(nullptr, 2, 0, "TestPortSensors",
                         {{10, nullptr, 0x404, &sensor_calls<&Member_control::OnNameSensor>},
                          {11, nullptr, 0x4, &sensor_calls<&Member_control::OnNameSensor>}});

// A sensor reading a collection, as a grid's collection sensor does.
iSensor_class collection_class(nullptr, 1, 0, "TestCollectionSensor",
                               {{12, nullptr, 0x488, &sensor_calls<&Member_control::OnNameSensor>}});

class Sensor_fixture : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        link_to = activity->add_property("Next", variant::vt_item);
        a = new_activity("A", 1);
        b = new_activity("B", 2);
        thread->commit_transaction();
        server.SetServerItem(a);
        control.link(&server, 0, 0);
        control.sensor_set_sensor_class(&control_class, &field_class);
        idle();
    }
    void TearDown() override {
        control.sensor_set_sensor_class(nullptr);
        server.SetServerItem(nullptr);
        Kernel_fixture::TearDown();
    }
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    int link_to = -1;
    qItem* a = nullptr;
    qItem* b = nullptr;
    CFitServer server;
    Control control;
};

} // namespace

TEST(SensorClasses, RowsOfParentsComeFirstAndIdsAreIndexed) {
    EXPECT_EQ(iSensor_class::find("TestField"), &field_class);
    EXPECT_EQ(iSensor_class::find("Nothing"), nullptr);
    const auto& rows = field_class.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, 1000);
    EXPECT_EQ(rows[0].flags, 0x448u) << "flags pass through";
    EXPECT_EQ(field_class.id_to_index(1000), 0);
    EXPECT_EQ(field_class.id_to_index(3), 3);
    EXPECT_EQ(field_class.id_to_index(77), -1);
    EXPECT_EQ(id_state.m_nId, 1000);
    EXPECT_NE(field_class.get_class_number(), control_class.get_class_number());
}

TEST(SensorClasses, AClassDeclaringOtherRowsOrAnotherFirstIndexIsNamed) {
    const std::vector<std::string> wrong = iSensor_class::find_misdeclared();
    const auto named = [&](const char* name) {
        return std::find(wrong.begin(), wrong.end(), name) != wrong.end();
    };
    EXPECT_TRUE(named("TestWrongCount")) << "declares 3 sensors, has 1";
    EXPECT_TRUE(named("TestWrongBase")) << "its first sensor stands at 2, after its parent's";
    EXPECT_FALSE(named("TestControl"));
    EXPECT_FALSE(named("TestField"));
    EXPECT_FALSE(named("TestMemberHandler"));
    // The rows are used as they stand all the same.
    EXPECT_EQ(wrong_base_class.id_to_index(8), 2);
    EXPECT_EQ(field_class.get_declared_count(), 2);
    EXPECT_EQ(field_class.get_base_index(), 2);
}

TEST_F(Sensor_fixture, AMemberHandlerHearsTheSensorIdStageAndChangeFlags) {
    Member_control c;
    c.link(&server, 0, 0);
    c.sensor_set_sensor_class(&member_class);
    c.SensorSetExpression(5, "Name");
    (void)c.SensorGetValue(5);
    a->set_property(thread, name, variant("A2"));
    idle();
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0].id, 5);
    EXPECT_EQ(c.calls[0].stage, 2);
    EXPECT_EQ(c.calls[0].flags, 1) << "the whole value changed";
    EXPECT_EQ(c.calls[0].subject, nullptr);
    c.sensor_set_sensor_class(nullptr);
}

// Scripts run on the client's item, with the variables set through the client before.
TEST_F(Sensor_fixture, EvaluateRunsOnTheClientsItemWithTheVariablesItSet) {
    control.SetValue(variant("set by the client"), "gTestBarName");
    variant result;
    EXPECT_EQ(control.Evaluate(result, "self.Name = gTestBarName", "", 16), 1);
    EXPECT_EQ(a->getQString("Name").str(), "set by the client");
    EXPECT_EQ(control.Evaluate(result, "self.Name", "", 32), 1);
    EXPECT_EQ(result.ToString().str(), "set by the client");
    try {
        control.Evaluate(result, "self.NoSuchMember = 1", "CTestTask::Drag", 16);
        FAIL() << "a failing text raises its error";
    } catch (const basic_exeption& e) {
        EXPECT_EQ(e.text().rfind("CTestTask::Drag - ", 0), 0u) << e.text();
    }
}

TEST_F(Sensor_fixture, HandlerRunsAtIdleOnceAndOnlyOnARealChange) {
    ASSERT_TRUE(control.SensorSetExpression(2, "self.Name"));
    idle();
    ASSERT_EQ(control.delivered.size(), 1u);
    EXPECT_EQ(control.delivered[0], (std::pair<long, std::string>{2, "A"}));
    control.delivered.clear();

    struct Step {
        const char* what;
        std::function<void(Sensor_fixture&)> change;
        std::vector<std::string> expected; // values delivered at the next idle pass
    } steps[] = {
        {"a change is not delivered inside it, and two changes make one delivery",
         [](Sensor_fixture& f) {
             f.a->set_property(f.thread, f.name, variant("A2"));
             EXPECT_TRUE(f.control.delivered.empty());
             f.a->set_property(f.thread, f.name, variant("A3"));
         },
         {"A3"}},
        {"same value again: no handler",
         [](Sensor_fixture& f) { f.a->set_property(f.thread, f.name, variant("A3")); },
         {}},
        {"another property: no handler",
         [](Sensor_fixture& f) { f.a->set_property(f.thread, f.duration, variant(9L)); },
         {}},
        {"another item: no handler",
         [](Sensor_fixture& f) { f.b->set_property(f.thread, f.name, variant("x")); },
         {}},
        {"undo is a change too",
         [](Sensor_fixture& f) {
             f.thread->commit_transaction();
             f.thread->undo();
         },
         {"A"}},
        {"the server stands for another item", [](Sensor_fixture& f) { f.server.SetServerItem(f.b); }, {"B"}},
        {"the item left behind: no handler",
         [](Sensor_fixture& f) { f.a->set_property(f.thread, f.name, variant("A4")); },
         {}},
        {"the item now read", [](Sensor_fixture& f) { f.b->set_property(f.thread, f.name, variant("B2")); },
         {"B2"}},
        {"back to the first item, watched again",
         [](Sensor_fixture& f) {
             f.server.SetServerItem(f.a);
             idle();
             f.a->set_property(f.thread, f.name, variant("A5"));
         },
         {"A5"}},
    };
    for (auto& step : steps) {
        step.change(*this);
        control.delivered.clear();
        idle();
        EXPECT_EQ(control.take_values(), step.expected) << step.what;
    }
}

TEST_F(Sensor_fixture, PathsFollowItemReferences) {
    a->set_property(thread, link_to, variant(b));
    control.SensorSetExpression(3, "self.Next.Name");
    idle();
    control.delivered.clear();
    b->set_property(thread, name, variant("B2"));
    idle();
    ASSERT_EQ(control.delivered.size(), 1u);
    EXPECT_EQ(control.delivered[0].second, "B2");
    // Pointing elsewhere re-targets the watch: the old item no longer matters.
    qItem* c = new_activity("C", 3);
    a->set_property(thread, link_to, variant(c));
    idle();
    control.delivered.clear();
    b->set_property(thread, name, variant("B3"));
    idle();
    EXPECT_TRUE(control.delivered.empty());
    // A path through nothing reads empty.
    a->set_property(thread, link_to, variant());
    idle();
    EXPECT_TRUE(control.SensorGetValue(3).IsEmpty());
}

TEST_F(Sensor_fixture, CompiledExpressionsReadWhatTheKernelReads) {
    a->set_property(thread, link_to, variant(b));
    // Another type, its Name at another member number.
    qType* other = qEngine_resources::instance().create_type(0x40400222, "Other");
    other->add_property("Code");
    const int other_name = other->add_property("Name", variant::vt_string);
    qItem* o = qEngine_resources::instance().create_item(thread, other);
    o->set_property(thread, other_name, variant("O"));
    thread->commit_transaction();

    const auto same_as_kernel = [&](const kernel::Sensor_expression& e, qItem* self) {
        variant got, want;
        const bool ok = e.evaluate(self, got);
        EXPECT_EQ(ok, kernel::evaluate_sensor_expression(self, e.text(), want)) << e.text();
        EXPECT_EQ(got.ToString().str(), want.ToString().str()) << e.text();
        return got.ToString().str();
    };
    const kernel::Sensor_expression name_of(" self.name "), next_name("Next.Name"), later("Later"),
        sum("Duration + 1");
    const struct {
        const kernel::Sensor_expression& e;
        qItem* self;
        const char* want; // null: whatever the kernel gives
    } cases[] = {
        {name_of, a, "A"},  {name_of, o, "O"},       {name_of, b, "B"},   {next_name, a, "B"},
        {next_name, b, ""}, {next_name, o, nullptr}, {later, a, nullptr}, {sum, a, nullptr},
    };
    for (const auto& c : cases) {
        const std::string got = same_as_kernel(c.e, c.self);
        if (c.want) {
            EXPECT_EQ(got, c.want) << c.e.text();
        }
    }
    // A property the type gains after a first reading is read from then on.
    const int later_no = activity->add_property("Later", variant::vt_string);
    a->set_property(thread, later_no, variant("L"));
    EXPECT_EQ(same_as_kernel(later, a), "L");
}

TEST_F(Sensor_fixture, ValidityPassiveSensorsAndImmediateDelivery) {
    const int idx_name = control.SensorIdToIdx(1);
    control.SensorSetExpression(1, "Name"); // passive: no handler, computed when read
    control.SensorSetExpression(2, "Duration");
    idle();
    EXPECT_EQ(control.SensorGetValue_Idx(idx_name).ToString().str(), "A");
    control.delivered.clear();
    a->set_property(thread, name, variant("A9"));
    EXPECT_FALSE(control.SensorIsValid_Idx(idx_name));
    idle();
    EXPECT_TRUE(control.delivered.empty()) << "passive";
    EXPECT_FALSE(control.SensorIsValid_Idx(idx_name)) << "still unread";
    EXPECT_EQ(control.SensorGetValue(1).ToString().str(), "A9");
    EXPECT_TRUE(control.SensorIsValid_Idx(idx_name));
    // TimersKick delivers before it returns.
    a->set_property(thread, duration, variant(5L));
    control.TimersKick(16, 0, 0, 0);
    ASSERT_EQ(control.delivered.size(), 1u);
    EXPECT_EQ(control.delivered[0].second, "5");
    EXPECT_FALSE(CTimerManager::instance().OnIdle());
    // A sleeping container calls no handler.
    control.get_sensors_container()->head_flags |= iSensors_container::head_asleep;
    a->set_property(thread, duration, variant(6L));
    idle();
    EXPECT_EQ(control.delivered.size(), 1u);
    control.get_sensors_container()->head_flags = 0;
}

TEST_F(Sensor_fixture, GroupsAreServedInFirstQueuedOrder) {
    Control other;
    other.link(&server, 0, 0);
    other.sensor_set_sensor_class(&field_class);
    other.SensorSetGroup(7);
    control.SensorSetGroup(3);
    static std::vector<Control*> order;
    order.clear();
    static iSensor_class ordered(nullptr, 1, 0, "TestOrdered",
                                 {{5, nullptr, 0, [](CFitClient* c, long, long, long, void*) {
                                       order.push_back(static_cast<Control*>(c));
                                   }}});
    other.sensor_set_sensor_class(&ordered);
    control.sensor_set_sensor_class(&ordered);
    other.SensorSetExpression(5, "Name");
    control.SensorSetExpression(5, "Name");
    idle();
    order.clear();
    a->set_property(thread, name, variant("Z"));
    // Group 7 was queued first (other registered its watch first).
    CTimerManager::instance().ProcessQueuerdGroup(3);
    EXPECT_EQ(order, std::vector<Control*>{&control});
    idle();
    EXPECT_EQ(order, (std::vector<Control*>{&control, &other}));
    other.sensor_set_sensor_class(nullptr);
    control.sensor_set_sensor_class(&control_class, &field_class);
}

TEST(Binding, LinksServersAndForwarding) {
    struct Answering : CFitServer {
        int GetLongData(long& out, long id) override {
            if (id != 142200)
                return CFitServer::GetLongData(out, id);
            out = 42;
            return 1;
        }
    };
    Control client;
    long out = 0;
    EXPECT_EQ(client.GetLongData(out, 142200), 0) << "no server: not handled";
    {
        Answering doc;
        client.link(&doc, 0, 0);
        EXPECT_EQ(client.server_changes, 1);
        EXPECT_EQ(client.GetServer(0), &doc);
        EXPECT_EQ(client.GetLongData(out, 142200), 1);
        EXPECT_EQ(out, 42);
        void* p = nullptr;
        EXPECT_EQ(client.get_data_server(&p, 0, 0), CFitClient::server_multi);
        EXPECT_EQ(p, &doc);
        // A link in another slot is not the data server.
        CFitServer app;
        client.link(&app, 0, 1);
        EXPECT_EQ(client.server_changes, 1);
        client.link(nullptr, 0, 1);
        EXPECT_EQ(client.GetServer(1), nullptr);
    }
    // The server died: the slot reads null and the client was told.
    EXPECT_EQ(client.GetServer(0), nullptr);
    EXPECT_EQ(client.server_changes, 2);
    EXPECT_EQ(client.last_server, nullptr);
    EXPECT_EQ(client.GetLongData(out, 142200), 0);

    // Two servers linked both ways answer 0 instead of recursing forever.
    CFitServer x, y;
    x.link(&y, 0, 0);
    y.link(&x, 0, 0);
    EXPECT_EQ(x.GetLongData(out, 1), 0);
    EXPECT_EQ(x.CallServer(0x6000, 0, nullptr, nullptr, 0, 0, 0), 0);
    y.link(nullptr, 0, 0);
}

TEST_F(Sensor_fixture, WritesThroughServersAndRunMask) {
    CFitServer second;
    qItem* c = new_activity("C", 3);
    second.SetServerItem(c);
    Control sel;
    sel.link(&server, 0, 0);
    sel.link(&second, 0, 1);
    sel.SetMultiDataServers(0, 1);
    sel.SetDataIndex(name);
    sel.SetDataRoutingMode(1);
    EXPECT_EQ(sel.SetData(name, variant("both")), 1);
    EXPECT_EQ(a->getQString("Name").str(), "both");
    EXPECT_EQ(c->getQString("Name").str(), "both");
    void* p = nullptr;
    EXPECT_EQ(sel.get_data_server(&p, 0, 0), CFitClient::server_item);
    EXPECT_EQ(p, a);
    // Clients bound to the index refresh at the next pass, not inside the write.
    EXPECT_TRUE(sel.runs.empty());
    idle();
    EXPECT_EQ(sel.runs, (std::vector<long>{2, 2}));
    sel.SetDataRoutingMode(0);
    sel.SetData(name, variant("first only"));
    EXPECT_EQ(c->getQString("Name").str(), "both");
    // The run mask filters codes (bit 0 does not count).
    sel.runs.clear();
    sel.SetRunMask(0x400);
    EXPECT_EQ(sel.Run(2, 0, nullptr, 0), 0);
    EXPECT_EQ(sel.Run(0x401, 0, nullptr, 0), 1);
    EXPECT_EQ(sel.runs, std::vector<long>{0x401});
    // Handles of bound objects go stale with them.
    kernel::handle_t h;
    {
        CFitServer gone;
        h = gone.get_fit_handle();
        EXPECT_EQ(CFitFace::from_fit_handle(h), &gone);
    }
    EXPECT_EQ(CFitFace::from_fit_handle(h), nullptr);
}

// A whole number set in place (as a script's member write sets it) reaches the sensor that reads it,
// and only that one: an unwatched item's change passes the sensors by without their hook.
TEST_F(Sensor_fixture, PlainWritesInPlaceMarkOnlyTheWatchingSensor) {
    ASSERT_TRUE(control.SensorSetExpression(2, "self.Duration"));
    idle();
    control.delivered.clear();
    const auto set_in_place = [this](qItem* item, long days) {
        std::uint32_t word = 0;
        const std::uint64_t payload = variant(days).raw_take(word);
        ASSERT_TRUE(item->set_plain_property(thread, duration, word, payload));
    };
    const struct {
        const char* what;
        qItem* Sensor_fixture::*item;
        long days;
        std::vector<std::string> expected;
    } steps[] = {
        {"the watched item", &Sensor_fixture::a, 7, {"7"}},
        {"another item", &Sensor_fixture::b, 8, {}},
        {"the watched item again", &Sensor_fixture::a, 9, {"9"}},
    };
    for (const auto& step : steps) {
        set_in_place(this->*step.item, step.days);
        idle();
        EXPECT_EQ(control.take_values(), step.expected) << step.what;
    }
}

namespace {
// An expression that reads one member of every activity, as a planning sensor reads the links of all
// activities: its value is that member of the item named here, read without a watch of the item.
qItem* g_all_read_item = nullptr;
int g_all_read_member = -1;
bool read_member_of_all(qItem*, std::string_view, variant& out, std::string&) {
    kernel::record_member_read_of_all(g_all_read_item->get_type(), g_all_read_member);
    out = g_all_read_item->get_property(g_all_read_member);
    return true;
}
} // namespace

// A change of the member a sensor reads of every item of a type reaches it from any item, also one
// that no sensor watches, however that sensor's watches and other such watches came and went; a
// change of another member of such an item is passed by.
TEST_F(Sensor_fixture, AWatchOfOneMemberOfEveryItemHearsThatMemberOnAnyItem) {
    const auto previous = kernel::sensor_expression_evaluator();
    kernel::set_sensor_expression_evaluator(&read_member_of_all);
    g_all_read_item = b;
    Member_control other;
    CFitServer other_server;
    other_server.SetServerItem(a);
    other.link(&other_server, 0, 0);
    other.sensor_set_sensor_class(&member_class);
    const auto write = [this](int member, long value) {
        std::uint32_t word = 0;
        const std::uint64_t payload = variant(value).raw_take(word);
        ASSERT_TRUE(b->set_plain_property(thread, member, word, payload));
    };
    const struct {
        const char* what;
        int Sensor_fixture::*watched; // the member the sensor reads of every activity
        bool other_watches_cost;      // another sensor reads the costs of every activity meanwhile
        int Sensor_fixture::*written;
        long value;
        std::vector<std::string> expected;
    } steps[] = {
        {"the member read", &Sensor_fixture::duration, false, &Sensor_fixture::duration, 7, {"7"}},
        {"another member", &Sensor_fixture::duration, false, &Sensor_fixture::cost, 3, {}},
        {"the read moved to the costs", &Sensor_fixture::cost, false, &Sensor_fixture::cost, 4, {"4"}},
        {"the durations no longer read", &Sensor_fixture::cost, false, &Sensor_fixture::duration, 8, {}},
        {"the costs read twice, one read let go",
         &Sensor_fixture::duration,
         true,
         &Sensor_fixture::cost,
         5,
         {}},
        {"the durations read again", &Sensor_fixture::duration, true, &Sensor_fixture::duration, 9, {"9"}},
    };
    for (const auto& step : steps) {
        g_all_read_member = this->*step.watched;
        // The expressions are set anew: the old watches go and new ones come.
        ASSERT_TRUE(control.SensorSetExpression(2, std::string("all ") + std::to_string(g_all_read_member)));
        if (step.other_watches_cost) {
            g_all_read_member = cost;
            ASSERT_TRUE(other.SensorSetExpression(5, "all costs"));
            g_all_read_member = this->*step.watched;
        }
        idle();
        control.delivered.clear();
        write(this->*step.written, step.value);
        idle();
        EXPECT_EQ(control.take_values(), step.expected) << step.what;
    }
    other.sensor_set_sensor_class(nullptr);
    other_server.SetServerItem(nullptr);
    kernel::set_sensor_expression_evaluator(previous);
}

// The items that join and leave the collection a port's sensor names are told one by one, with their
// document items; a sensor that is no port's hears nothing of them, and a flood is one whole change.
TEST_F(Sensor_fixture, APortsSensorHearsEachItemThatJoinsOrLeavesItsCollection) {
    qCollection* list = a->get_collection(steps);
    CVQCollectionDocPort port(list);
    Member_control c;
    c.link(&server, 0, 0);
    c.sensor_set_sensor_class(&port_class);
    const std::string handle = std::to_string(port.get_fit_handle());
    ASSERT_TRUE(c.SensorSetExpression(10, handle));
    ASSERT_TRUE(c.SensorSetExpression(11, handle));
    idle();
    c.calls.clear();
    const auto subject_of = [](qItem* item) -> void* {
        return static_cast<h_target*>(dynamic_cast<CFitFace*>(CVQDocItem::GetItemCommunicator(item)));
    };

    qItem* s1 = list->CreateNewElement(thread);
    qItem* s2 = list->CreateNewElement(thread);
    ASSERT_NE(s2, nullptr);
    ASSERT_TRUE(list->remove_element(thread, s1));
    idle();
    struct Told {
        long flags;
        void* subject;
    };
    const Told expected[] = {{0x100, subject_of(s1)}, {0x100, subject_of(s2)}, {0x200, subject_of(s1)}};
    ASSERT_EQ(c.calls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(c.calls[i].id, 10) << i;
        EXPECT_EQ(c.calls[i].stage, 2) << i;
        EXPECT_EQ(c.calls[i].flags, expected[i].flags) << i;
        EXPECT_EQ(c.calls[i].subject, expected[i].subject) << i;
    }

    c.calls.clear();
    for (int i = 0; i < 300; ++i)
        list->CreateNewElement(thread);
    idle();
    ASSERT_EQ(c.calls.size(), 1u) << "too many to tell one by one";
    EXPECT_EQ(c.calls[0].flags, 1);
    EXPECT_EQ(c.calls[0].subject, nullptr);

    // Another expression: what was waiting for the old one is not told.
    c.calls.clear();
    list->CreateNewElement(thread);
    ASSERT_TRUE(c.SensorSetExpression(10, "0"));
    idle();
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0].flags, 1);
    c.sensor_set_sensor_class(nullptr);
}

// A sensor that reads a collection hears each item that joins or leaves it once its client asked for
// that; before and after, the collection's value is no changed value and it hears nothing. Another
// item's collection of the same member is not its own.
TEST_F(Sensor_fixture, ACollectionSensorHearsEachItemOnlyWhenItAsksForThem) {
    qCollection* list = a->get_collection(steps);
    Member_control c;
    c.link(&server, 0, 0);
    c.sensor_set_sensor_class(&collection_class);
    ASSERT_TRUE(c.SensorSetExpression(12, "self.Steps"));
    EXPECT_FALSE(c.SensorTellsItems(12));
    EXPECT_FALSE(c.SensorSetTellItems(99, true)) << "no such sensor";
    c.SensorGetValue(12);
    idle();
    const auto subject_of = [](qItem* item) -> void* {
        return static_cast<h_target*>(dynamic_cast<CFitFace*>(CVQDocItem::GetItemCommunicator(item)));
    };
    struct Told {
        long flags;
        bool item; // the subject is the changed item's document item
    };
    struct Case {
        const char* what;
        bool ask;
        std::vector<Told> expected;
    } cases[] = {
        {"not asked", false, {}},
        {"asked: each item", true, {{0x100, true}, {0x100, true}, {0x200, true}}},
        {"no longer asked", false, {}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SensorSetTellItems(12, k.ask)) << k.what;
        EXPECT_EQ(c.SensorTellsItems(12), k.ask) << k.what;
        c.calls.clear();
        qItem* s1 = list->CreateNewElement(thread);
        qItem* s2 = list->CreateNewElement(thread);
        ASSERT_TRUE(list->remove_element(thread, s1)) << k.what;
        idle();
        ASSERT_EQ(c.calls.size(), k.expected.size()) << k.what;
        qItem* items[] = {s1, s2, s1};
        for (std::size_t i = 0; i < k.expected.size(); ++i) {
            EXPECT_EQ(c.calls[i].id, 12) << k.what << i;
            EXPECT_EQ(c.calls[i].flags, k.expected[i].flags) << k.what << i;
            EXPECT_EQ(c.calls[i].subject, k.expected[i].item ? subject_of(items[i]) : nullptr) << k.what << i;
        }
    }

    // Asking survives a new expression.
    ASSERT_TRUE(c.SensorSetTellItems(12, true));
    ASSERT_TRUE(c.SensorSetExpression(12, "self.Steps"));
    EXPECT_TRUE(c.SensorTellsItems(12));
    c.SensorGetValue(12);
    idle();
    c.calls.clear();
    b->get_collection(steps)->CreateNewElement(thread);
    idle();
    EXPECT_TRUE(c.calls.empty()) << "another item's steps are not read";
    c.sensor_set_sensor_class(nullptr);
}
