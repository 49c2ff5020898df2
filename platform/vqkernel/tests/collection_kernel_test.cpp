// A project of 10,000 activities made by script, collected into a data set the way a sheet collects
// its presentation; then one activity changes, and the data set's container hears of it through
// item-move messages while a bound control's sensor is told at idle.
#include "clean_repository_fixture.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Recording_container : Tree_data_container {
    struct Seen {
        std::uint8_t kind;
        kernel::handle_t value;
        int property;
    };
    std::vector<Seen> seen;
    // When set, the messages are applied to the data set's rows as a sheet applies them.
    iData_set* set = nullptr;
    Auto_data_collector* placer = nullptr;
    std::uint32_t change_word = 0;
    void data_changed(Container_info* info, Item_move_message* messages) override {
        for (auto* m = messages; m; m = m->next)
            seen.push_back({m->kind, m->value, m->property});
        if (!set)
            return;
        Data_set_manipulator manipulator(Qarta_server::get_current_calling_thread(), this, 1);
        manipulator.set_row_placer(placer);
        manipulator.scan_index_changes(Qarta_server::get_current_calling_thread(), *set->get_active_set(),
                                       info, messages);
        change_word = manipulator.get_change_word();
    }
};

struct Watching_control : CFitClient {
    std::vector<std::string> names;
};

void on_name(CFitClient* client, long id, long, long, void*) {
    auto* c = static_cast<Watching_control*>(client);
    c->names.push_back(c->SensorGetValue(id).ToString().str());
}

iSensor_id id_watched_name;
iSensor_class watching_class(nullptr, 1, 0, "TestCollectionWatcher", {{7, &id_watched_name, 0x48, &on_name}});

// The batch's way of making activities: ten thousand "Task"s in the project's Activities, made by a
// script.
void create_tasks_by_script(qItem* project) {
    Qarta_vm_commander vm;
    kernel::script::Value result;
    vm.execute_ui(result,
                  "dim i\nfor i = 1 to 10000\n  self.Activities.CreateNewElement(\"element.Name = "
                  "\"\"Task\"\"\")\nnext",
                  kernel::script::Value::from_object(kernel::binding::item_object(project)));
}

class Collection_kernel_test : public Kernel_fixture {
public:
    static constexpr std::uint32_t project_code = 0x40400240;

    void SetUp() override {
        Kernel_fixture::SetUp();
        project_type = qEngine_resources::instance().create_type(project_code, "Project");
        activities_member = project_type->add_collection("Activities", activity_code);
        project = qEngine_resources::instance().create_item(thread, project_type);
    }

    void TearDown() override {
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        Kernel_fixture::TearDown();
    }

    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }

    qType* project_type = nullptr;
    int activities_member = -1;
    qItem* project = nullptr;
};

TEST_F(Collection_kernel_test, TenThousandActivitiesCollectedThenOneChanges) {
    create_tasks_by_script(project);
    thread->commit_transaction();
    qCollection* activities = project->get_collection(activities_member);
    ASSERT_EQ(activities->GetElementsNo(), 10000);
    ASSERT_EQ(activities->GetAt(9999)->getQString("Name"), vq_string("Task"));

    // Collected as an activities sheet would be: instructions from the type, sorted by name.
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    Source_descriptor descriptor;
    descriptor.type_id = project_code;
    descriptor.attribute_index = static_cast<std::uint16_t>(activities_member);
    descriptor.owner_flag = 1;
    auto code = build_auto_collector_instructions(activity, source_kind_owned_collection, descriptor);
    ASSERT_TRUE(code);
    collector->set_auto_code(*code);
    collector->set_source_type(activity);
    collector->set_row_type(activity);
    EXPECT_EQ(collector->set_source_collection(activities), source_kind_owned_collection);
    ipointer<iData_set> set(new iData_set());
    ASSERT_EQ(collector->attach_to_set(set.get()), 1);
    ASSERT_TRUE(data_set_worker.collect_data_using_collector(thread, Collector_context(), collector.get()));
    Data_set_index& rows = *set->get_active_index();
    ASSERT_EQ(rows.size(), 10000);
    EXPECT_EQ(rows.check_invariants(), "");
    EXPECT_EQ(rows.at_row(0)->item, activities->GetAt(0)->get_handle()) << "equal names keep source order";
    EXPECT_EQ(collector->get_monitored_fields(), std::vector<int>{name});

    // The data set's container and a control bound to the activity that will change.
    Recording_container container;
    ASSERT_NE(container.register_auto_collector_container(code->get_code_number(), activity, nullptr,
                                                          activity, nullptr,
                                                          collector->get_monitored_fields()),
              nullptr);
    qItem* changed = activities->GetAt(5000);
    CFitServer server;
    server.SetServerItem(changed);
    Watching_control control;
    control.link(&server, 0, 0);
    control.sensor_set_sensor_class(&watching_class);
    ASSERT_TRUE(control.SensorSetExpression(7, "self.Name"));
    idle();
    control.names.clear();
    Item_move_messages::deliver(thread->get_thread_number());
    container.seen.clear();

    container.set = set.get();
    container.placer = collector.get();

    // One change: nothing is told inside it; the move-message pass and the idle pass tell once each.
    changed->set_property(thread, name, variant("Alpha"));
    thread->commit_transaction();
    EXPECT_TRUE(container.seen.empty());
    EXPECT_TRUE(control.names.empty());
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 1);
    ASSERT_EQ(container.seen.size(), 1u);
    EXPECT_EQ(container.seen[0].kind, Item_move_message::kind_monitored_field_changed);
    EXPECT_EQ(container.seen[0].value, changed->get_handle());
    EXPECT_EQ(container.seen[0].property, name);
    idle();
    EXPECT_EQ(control.names, std::vector<std::string>{"Alpha"});
    // The message moved the row where the collector puts it: first, by name.
    EXPECT_EQ(set->get_active_index()->at_row(0)->item, changed->get_handle());
    EXPECT_EQ(container.change_word & 0xFF, Data_set_manipulator::change_moved);
    EXPECT_EQ(set->get_active_index()->check_invariants(), "");

    // A new activity made by script arrives as a new row in its sorted place.
    container.seen.clear();
    {
        Qarta_vm_commander vm;
        kernel::script::Value result;
        vm.execute_ui(result, "self.Activities.CreateNewElement(\"element.Name = \"\"Beta\"\"\")",
                      kernel::script::Value::from_object(kernel::binding::item_object(project)));
    }
    thread->commit_transaction();
    Item_move_messages::deliver(thread->get_thread_number());
    ASSERT_FALSE(container.seen.empty());
    EXPECT_EQ(container.seen[0].kind, Item_move_message::kind_new_item);
    ASSERT_EQ(set->get_active_set()->size(), 10001);
    EXPECT_EQ(set->get_active_index()->at_row(1)->item, activities->GetAt(10000)->get_handle());

    // Collected again, the rows are the same.
    std::vector<kernel::handle_t> placed;
    for (int r = 0; r < set->get_active_set()->size(); ++r)
        placed.push_back(set->get_active_index()->at_row(r)->item);
    ASSERT_TRUE(data_set_worker.collect_data_using_collector(thread, Collector_context(), collector.get()));
    std::vector<kernel::handle_t> collected;
    for (int r = 0; r < set->get_active_set()->size(); ++r)
        collected.push_back(set->get_active_index()->at_row(r)->item);
    EXPECT_EQ(placed, collected);

    control.sensor_set_sensor_class(nullptr);
    server.SetServerItem(nullptr);
    container.unregister_container();
}

class Default_repository_collection_test : public Clean_repository_fixture {
protected:
    void SetUp() override {
        Clean_repository_fixture::SetUp();
        qEngine_resources::instance().unload(0, true); // the model brings its own "Activity"
    }
    void TearDown() override {
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        Clean_repository_fixture::TearDown();
    }
};

TEST_F(Default_repository_collection_test, TheActivitiesPresentationCollectsAScriptMadeProject) {
    auto& archive = qarta_archive::instance();
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", folder, qarta_archive::repository_default),
              qarta_archive::result_loaded)
        << archive.last_error();
    auto& engine = qEngine_resources::instance();
    qType* project_type = engine.get_qtype("tl_Project");
    qType* activity_type = engine.get_qtype("Activity");
    ASSERT_TRUE(project_type && activity_type);
    qItem* project = engine.create_item(thread, project_type);
    create_tasks_by_script(project);
    thread->commit_transaction();
    ASSERT_EQ(activity_type->GetQAllItemCollection()->GetElementsNo(), 10000);

    // The presentation's own instructions, as the sheet resolves them.
    Presentation_header* header =
        presentation_library.create_presentation(Presentation_signature_string("Activities"), 0);
    ASSERT_NE(header, nullptr);
    Source_descriptor descriptor;
    descriptor.type_id = activity_type->get_type_code();
    descriptor.flags = Source_descriptor::flag_plain_collection;
    auto* instructions =
        header->get_component<Auto_collector_instructions>(source_kind_unowned_collection, descriptor);
    ASSERT_NE(instructions, nullptr);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_auto_code(*instructions);
    collector->set_source_type(activity_type);
    collector->set_row_type(activity_type);
    EXPECT_EQ(collector->set_source_collection(activity_type->GetQAllItemCollection()),
              source_kind_unowned_collection);
    ipointer<iData_set> set(new iData_set());
    ASSERT_EQ(collector->attach_to_set(set.get()), 1);

    // Asynchronously, as the sheet collects by default.
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    ASSERT_TRUE(collector->prepare_collect_data_asynch_job(nullptr, nullptr, 50, nullptr, job.get()));
    ASSERT_TRUE(collector->collect_data_asynch(job.get()));
    collector->wait_for_collect_data_asynch_lock_release();
    ASSERT_EQ(set->get_active_set()->size(), 10000);
    EXPECT_EQ(set->get_active_index()->check_invariants(), "");

    // Sorted by start, then code: an activity given a start moves behind the ones without.
    Recording_container container;
    container.set = set.get();
    container.placer = collector.get();
    ASSERT_NE(container.register_auto_collector_container(instructions->get_code_number(), activity_type,
                                                          nullptr, activity_type, nullptr,
                                                          collector->get_monitored_fields()),
              nullptr);
    EXPECT_EQ(collector->get_monitored_fields().size(), 2u) << "Start and Code";
    qItem* changed = activity_type->GetQAllItemCollection()->GetAt(17);
    ASSERT_TRUE(changed->SetProperty(thread, "Start", variant(vq_date(2026, 5, 4))));
    thread->commit_transaction();
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 1);
    ASSERT_FALSE(container.seen.empty());
    EXPECT_EQ(container.seen[0].kind, Item_move_message::kind_monitored_field_changed);
    EXPECT_EQ(set->get_active_index()->at_row(9999)->item, changed->get_handle());
    EXPECT_EQ(set->get_active_index()->check_invariants(), "");
    container.unregister_container();
}

} // namespace
