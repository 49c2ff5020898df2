#include "kernel_fixture.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

#include "vqcore/qvm_plugin.h"

#include <string>
#include <vector>

namespace {

bool is_registered_plugin(const void* object) {
    for (Qvm_plugin* p = qvm_service.first(); p; p = p->m_pNext)
        if (p == object)
            return true;
    return false;
}

void no_handler(CFitClient*, long, long, long, void*) {}

// A control class and a derived static class, as the dialog controls declare them.
iSensor_id id_dlg_state;
iSensor_class dlg_control(nullptr, 1, 0, "TestDlgControl", {{1000, &id_dlg_state, 0x448, &no_handler}});
iSensor_class dlg_static(&dlg_control, 8, 1, "TestStatic",
                         {{0, nullptr, 0x48, &no_handler},
                          {1, nullptr, 0x48, &no_handler},
                          {2, nullptr, 0x1, nullptr},
                          {3, nullptr, 0x48, &no_handler},
                          {4, nullptr, 0x48, &no_handler},
                          {5, nullptr, 0x48, &no_handler},
                          {6, nullptr, 0x48, &no_handler},
                          {7, nullptr, 0x4, &no_handler}});

// The derived class's object is constructed before its parent's: it keeps only the parent's address.
extern iSensor_class late_parent;
iSensor_class early_child(&late_parent, 1, 2, "TestEarlyChild", {{20, nullptr, 0x8, &no_handler}});
iSensor_id id_late_a, id_late_b;
iSensor_class late_parent(nullptr, 2, 0, "TestLateParent",
                          {{10, &id_late_a, 0x8, &no_handler}, {11, &id_late_b, 0x8, &no_handler}});

// Never used before its test: its id cell shows the state before the build.
iSensor_id id_unbuilt;
iSensor_class unbuilt(nullptr, 1, 0, "TestUnbuilt", {{33, &id_unbuilt, 0x8, &no_handler}});

TEST(SensorClassBuild, StaticClassesIndexTheirIdsParentsFirst) {
    struct Case {
        const char* what;
        iSensor_class* cls;
        long id;
        int index;
    } cases[] = {
        {"the parent's state sensor comes first", &dlg_static, 1000, 0},
        {"own sensor 0 follows", &dlg_static, 0, 1},
        {"own sensor 7 is the last", &dlg_static, 7, 8},
        {"unknown id", &dlg_static, 8, -1},
        {"the parent alone", &dlg_control, 1000, 0},
        {"the parent knows nothing of the child", &dlg_control, 3, -1},
        {"child built before parent's construction order", &early_child, 10, 0},
        {"its own row after the parent's two", &early_child, 20, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cls->id_to_index(c.id), c.index) << c.what;
    CFitClient client;
    client.sensor_set_sensor_class(&dlg_control, &dlg_static);
    for (long id = 0; id <= 7; ++id)
        EXPECT_EQ(client.SensorIdToIdx(id), id + 1);
    EXPECT_EQ(client.SensorIdToIdx(1000), 0);
    EXPECT_EQ(id_late_a.m_nId, 10);
    EXPECT_EQ(id_late_b.m_nId, 11);
}

TEST(SensorClassBuild, IdCellsAreMinusOneUntilTheBuild) {
    EXPECT_EQ(id_unbuilt.m_nId, -1);
    EXPECT_EQ(static_cast<long>(id_unbuilt), -1);
    EXPECT_EQ(unbuilt.activate(), 0); // the plug-in service builds static classes when it activates them
    EXPECT_EQ(id_unbuilt.m_nId, 33);
    EXPECT_TRUE(is_registered_plugin(&unbuilt));
}

TEST(SensorClassBuild, DynamicClassesKeepNoIdMapAndLiveAsPlugins) {
    iSensor_class* cls = create_sensor_class("[Sensor_matrix]", nullptr, 3);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->get_flags() & 0xC, 0xCu) << "bits 2 and 3";
    EXPECT_TRUE(is_registered_plugin(cls));
    EXPECT_EQ(iSensor_class::find("[Sensor_matrix]"), nullptr) << "not known by name";
    Sensor_class_builder builder;
    builder.start(cls);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(builder.add_sensor(&no_handler, 0x800, 0x2000, 0));
    EXPECT_FALSE(builder.add_sensor(&no_handler, 0x800, 0x2000, 0)) << "past the declared count";
    EXPECT_EQ(builder.finish(), cls);
    EXPECT_EQ(builder.finish(), nullptr) << "the builder is empty after finishing";
    EXPECT_EQ(cls->get_added_count(), 3);
    for (long id = 0; id < 3; ++id)
        EXPECT_EQ(cls->id_to_index(id), -1) << "no id map";
    EXPECT_EQ(cls->rows()[2].id, 2) << "a dynamic sensor is known by its index";

    iSensor_class* holder = cls;
    destroy_sensor_class(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_FALSE(is_registered_plugin(cls));

    // A builder that still holds a class when it goes destroys it.
    iSensor_class* abandoned = create_sensor_class("[Sensor_matrix]", nullptr, 1);
    {
        Sensor_class_builder b;
        b.start(abandoned);
        b.add_sensor(&no_handler, 0, 0, 0);
    }
    EXPECT_FALSE(is_registered_plugin(abandoned));
}

TEST(SensorClassBuild, ExpressionFlagWordsTranslateRowByRow) {
    struct Case {
        const char* what;
        std::uint32_t base, a, b, flags;
    } cases[] = {
        {"always 0x8", 0, 0, 0, 0x8},
        {"base kept", 0x40, 0, 0, 0x48},
        {"A 0x10000 is one of 0x12410000", 0, 0x10000, 0, 0xC},
        {"A 0x400000", 0, 0x400000, 0, 0xC},
        {"A 0x2000000", 0, 0x2000000, 0, 0xC},
        {"A 0x10000000", 0, 0x10000000, 0, 0xC},
        {"A 0x80000", 0, 0x80000, 0, 0x18},
        {"A 0x100 passive", 0, 0x100, 0, 0x9},
        {"A 0x400", 0, 0x400, 0, 0x48},
        {"A 0x200", 0, 0x200, 0, 0x88},
        {"A 0x4", 0, 0x4, 0, 0x408},
        {"A 0x800", 0, 0x800, 0, 0xA},
        {"A 0x2000", 0, 0x2000, 0, 0x1008},
        {"A 0x1000", 0, 0x1000, 0, 0x2008},
        {"A 0x4000", 0, 0x4000, 0, 0x4008},
        {"B 0x1000", 0, 0, 0x1000, 0x108},
        {"B 0x2000", 0, 0, 0x2000, 0x208},
        {"B 0x1", 0, 0, 0x1, 0x28},
        {"B's bits mean nothing in A", 0, 0x1, 0, 0x8},
        {"the sheet's cell sensor", 0x800, 0x2000, 0, 0x1808},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sensor_flags_from_expression(c.base, c.a, c.b), c.flags) << c.what;

    iSensor_class* cls = create_sensor_class("[Sensor_matrix]", nullptr, 2);
    Sensor_class_builder builder;
    builder.start(cls);
    builder.add_sensor(&no_handler, 0x800, 0x2000, 0);
    builder.add_sensor(&no_handler, 0, 0x100, 0);
    builder.finish();
    EXPECT_EQ(cls->rows()[0].flags, 0x1808u);
    EXPECT_EQ(cls->rows()[0].handler, &no_handler);
    EXPECT_EQ(cls->rows()[1].handler, nullptr) << "A 0x100 registers no handler";
    destroy_sensor_class(cls);
}

// A sheet's rows of cell sensors, as a presenter keeps them.
class Cell_sensors : public Kernel_fixture {
public:
    struct Call {
        iSensors_container* container;
        long column;
        std::string value;
        bool operator==(const Call&) const = default;
    };
    static inline std::vector<Call> calls;
    static inline bool detach_in_handler = false;

    static void on_cell(CFitClient* client, long id, long stage, long, void*) {
        EXPECT_EQ(stage, 2);
        iSensors_container* c = client->get_sensors_container();
        variant v;
        c->get_sensor(static_cast<int>(id))->get_value(v);
        calls.push_back({c, id, v.ToString().str()});
        if (detach_in_handler)
            detach_container(c);
    }

    void SetUp() override {
        Kernel_fixture::SetUp();
        calls.clear();
        detach_in_handler = false;
        a = new_activity("A", 1);
        b = new_activity("B", 2);
        cls = create_sensor_class("[Sensor_matrix]", nullptr, 2);
        Sensor_class_builder builder;
        builder.start(cls);
        builder.add_sensor(&on_cell, 0x800, 0x2000, 0, "self.Name");
        builder.add_sensor(&on_cell, 0x800, 0x2000, 0, "Duration");
        builder.finish();
    }
    void TearDown() override {
        destroy_sensor_class(cls);
        Kernel_fixture::TearDown();
    }
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    static std::string cell(iSensors_container* c, int column) {
        variant v;
        c->get_sensor(column)->get_value(v);
        return v.ToString().str();
    }

    qItem* a = nullptr;
    qItem* b = nullptr;
    iSensor_class* cls = nullptr;
    int owner = 0;
};

TEST_F(Cell_sensors, BoundRowsFollowTheirItem) {
    iSensors_container* row = build_sensors_container(cls, &owner);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->owner, &owner);
    EXPECT_EQ(row->get_sensors_count(), 2);
    EXPECT_EQ(row->get_sensor(1)->get_index(), 1) << "the index sits in the upper half of the flags";
    bind_sensors_container(row, a, 7, true);
    EXPECT_TRUE(row->test_flag(iSensors_container::head_bound));
    EXPECT_EQ(row->owner_word, 7);
    EXPECT_EQ(cell(row, 0), "A");
    EXPECT_EQ(cell(row, 1), "1");
    idle();
    EXPECT_TRUE(calls.empty()) << "first reads call no handler";

    a->set_property(thread, name, variant("A2"));
    EXPECT_TRUE(calls.empty()) << "nothing inside the change";
    idle();
    EXPECT_EQ(calls, (std::vector<Call>{{row, 0, "A2"}}));

    // Bound to another item: the cells holding values are recomputed, and the old item is forgotten.
    calls.clear();
    bind_sensors_container(row, b, 7, true);
    idle();
    EXPECT_EQ(calls, (std::vector<Call>{{row, 0, "B"}, {row, 1, "2"}}));
    calls.clear();
    a->set_property(thread, name, variant("A3"));
    idle();
    EXPECT_TRUE(calls.empty());

    // The lighter rebind only resets: no handler, the next read gives the new item's value.
    qItem* c = new_activity("C", 3);
    rebind_sensors_container(row, c, false);
    idle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cell(row, 0), "C");
    b->set_property(thread, name, variant("B2"));
    idle();
    EXPECT_TRUE(calls.empty()) << "the old item's watch went with the reset";

    // Deactivated sensors are delivered no more.
    deactivate_sensors(row);
    c->set_property(thread, name, variant("C2"));
    idle();
    EXPECT_TRUE(calls.empty());
    detach_container(row);
}

TEST_F(Cell_sensors, ValuesPutDirectlyAreReadBack) {
    iSensors_container* row = build_sensors_container(cls, &owner);
    row->set_flag(iSensors_container::head_direct);
    iSensor* s = row->get_sensor(1);
    s->value = variant("put");
    s->set_flag(iSensor::value_set);
    EXPECT_EQ(cell(row, 1), "put");
    EXPECT_EQ(s->get_index(), 1) << "flags leave the index alone";
    detach_container(row);
}

TEST_F(Cell_sensors, ContainersGoSafelyFromInsideTheirHandlerAndWithTheirClass) {
    iSensors_container* first = build_sensors_container(cls, &owner);
    iSensors_container* second = build_sensors_container(cls, &owner);
    bind_sensors_container(first, a, 0, true);
    bind_sensors_container(second, a, 0, true);
    cell(first, 0);
    cell(first, 1);
    cell(second, 0);
    a->set_property(thread, name, variant("gone"));
    a->set_property(thread, duration, variant(5L));
    detach_in_handler = true;
    idle(); // each row detaches itself on its first call; its second sensor is not delivered
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].column, 0);
    EXPECT_EQ(calls[1].container, second);
    detach_in_handler = false;
    calls.clear();
    a->set_property(thread, name, variant("again"));
    idle();
    EXPECT_TRUE(calls.empty());

    // The class goes while a row still uses it: the row keeps no sensors.
    iSensors_container* third = build_sensors_container(cls, &owner);
    bind_sensors_container(third, b, 0, true);
    cell(third, 0);
    destroy_sensor_class(cls);
    EXPECT_EQ(third->get_sensors_count(), 0);
    b->set_property(thread, name, variant("B9"));
    idle();
    EXPECT_TRUE(calls.empty());
    detach_container(third);
}

TEST_F(Cell_sensors, CollectionSensorsInformOnlyTheirOwnersKey) {
    static iSensor_class reader(nullptr, 1, 0, "TestCollectionReader", {{1, nullptr, 0x8, &no_handler}});
    CFitServer server_a, server_b;
    server_a.SetServerItem(a);
    server_b.SetServerItem(b);
    CFitClient on_a, on_b;
    on_a.link(&server_a, 0, 0);
    on_b.link(&server_b, 0, 0);
    on_a.sensor_set_sensor_class(&reader);
    on_b.sensor_set_sensor_class(&reader);
    on_a.SensorSetExpression(1, "self.Steps");
    on_b.SensorSetExpression(1, "self.Steps");
    on_a.SensorGetValue(1);
    on_b.SensorGetValue(1);
    idle();

    CCollectionSensorManager manager;
    const int key = 0, other_key = 0;
    qCollection* steps_a = a->get_collection(steps);
    qCollection* steps_b = b->get_collection(steps);
    EXPECT_EQ(manager.InformSensors(a, {&key, 5}, nullptr), 0) << "no entries: nothing";
    EXPECT_TRUE(on_a.SensorIsValid_Idx(0));

    manager.Register(steps_a, &other_key);
    manager.Register(steps_b, &key);
    EXPECT_EQ(manager.InformSensors(a, {&key, 5}, nullptr), 0) << "another key, another owner";
    EXPECT_TRUE(on_a.SensorIsValid_Idx(0));
    EXPECT_TRUE(on_b.SensorIsValid_Idx(0));

    manager.Register(steps_a, &key);
    manager.Register(steps_a, &key);
    EXPECT_EQ(manager.get_entries_count(), 3) << "an entry is kept once";
    EXPECT_EQ(manager.InformSensors(a, {&key, 5}, nullptr), 1);
    EXPECT_FALSE(on_a.SensorIsValid_Idx(0));
    EXPECT_TRUE(on_b.SensorIsValid_Idx(0));

    // The presenter's registration record: found, then removed.
    const int index = find_collection_sensor(&manager, &other_key);
    EXPECT_EQ(manager.get_collection(index), steps_a);
    EXPECT_TRUE(unregister_collection_sensor(&manager, index));
    EXPECT_EQ(find_collection_sensor(&manager, &other_key), -1);
    EXPECT_FALSE(unregister_collection_sensor(&manager, 99));
    EXPECT_FALSE(unregister_collection_sensor(nullptr, 0));
    on_a.sensor_set_sensor_class(nullptr);
    on_b.sensor_set_sensor_class(nullptr);
}

} // namespace
