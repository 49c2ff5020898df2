// Synchronous collection of 100k activities into a data set's tree-data index, flat (sorted by the
// type's order field, as instructions built from the type ask) and grouped one level deep, and the
// memory a collected row takes beyond the item it shows; and the look a sheet of a project of 10k
// activities and their links takes after a change, to learn whether its link rows still hold.
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Model {
    qType* type = nullptr;
    qThread* thread = nullptr;
    int name = -1, code = -1, site = -1;

    explicit Model(int items) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(0x40480E11, "BenchActivity");
        name = type->add_property("Name", variant::vt_string);
        code = type->add_property("Code", variant::vt_string);
        site = type->add_property("Site", variant::vt_long);
        thread->set_journaling(false);
        for (int i = 0; i < items; ++i) {
            qItem* item = engine.create_item(thread, type);
            item->set_property(thread, name, variant("Task"));
            // Codes out of creation order, so the sort has work to do.
            item->set_property(thread, code, variant(("A" + std::to_string((i * 7919) % items)).c_str()));
            item->set_property(thread, site, variant(i % 20));
        }
    }
    ~Model() {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
};

void collect(benchmark::State& state, bool grouped) {
    const int items = static_cast<int>(state.range(0));
    Model model(items);
    auto code =
        build_auto_collector_instructions(model.type, source_kind_unowned_collection, Source_descriptor());
    if (grouped)
        code->group_levels().push_back({"self.Site", Collector_sort_direction::ascending, ""});
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_auto_code(*code);
    collector->set_auto_expand_level(2);
    collector->set_source_collection(model.type->GetQAllItemCollection());
    ipointer<iData_set> set(new iData_set());
    collector->attach_to_set(set.get());
    double bytes_per_row = 0;
    for (auto _ : state) {
        if (!collector->collect_data(model.thread, Collector_context()))
            state.SkipWithError("nothing collected");
        state.PauseTiming();
        const Data_set_index& index = *set->get_active_index();
        bytes_per_row = static_cast<double>(index.memory_bytes()) / index.size();
        set->remove_all_except_acitve();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(set->get_active_set()->size());
    state.counters["bytes_per_row"] = bytes_per_row;
    state.counters["row_record_bytes"] = static_cast<double>(sizeof(Tree_data_item));
}

void BM_CollectSorted(benchmark::State& state) {
    collect(state, false);
}
void BM_CollectGroupedSorted(benchmark::State& state) {
    collect(state, true);
}
BENCHMARK(BM_CollectSorted)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectGroupedSorted)->Arg(100000)->Unit(benchmark::kMillisecond);

// A project of 10k activities, each linked to the one before, collected with its link rows once; each
// iteration is the look the Gantt sheet takes after a gesture changed something: the links read again
// and compared with the rows shown.
void BM_LinksChangedOn10kProject(benchmark::State& state) {
    constexpr int activities = 10000;
    Model model(0);
    auto& engine = qEngine_resources::instance();
    qType* link = engine.create_type(0x40480E12, "BenchLink");
    const int predecessor = link->add_property("Predecessor", variant::vt_item);
    const int successor = link->add_property("Successor", variant::vt_item);
    link->add_property("Kind", variant::vt_string);
    qType* project = engine.create_type(0x40480E13, "BenchProject");
    project->add_collection("Tasks", model.type->get_type_code());
    project->add_collection("Links", link->get_type_code());
    qItem* owner = engine.create_item(model.thread, project);
    qCollection* tasks = owner->get_collection("Tasks");
    qCollection* links = owner->get_collection("Links");
    qItem* before = nullptr;
    for (int i = 0; i < activities; ++i) {
        qItem* task = tasks->CreateNewElement(model.thread);
        task->set_property(model.thread, model.code, variant(("A" + std::to_string(i)).c_str()));
        if (before) {
            qItem* l = links->CreateNewElement(model.thread);
            l->set_property(model.thread, predecessor, variant(before));
            l->set_property(model.thread, successor, variant(task));
            l->SetProperty(model.thread, "Kind", variant("FS"));
        }
        before = task;
    }
    auto code =
        build_auto_collector_instructions(model.type, source_kind_owned_collection, Source_descriptor());
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_auto_code(*code);
    collector->set_source_type(model.type);
    collector->set_source_collection(tasks);
    collector->set_link_rows("Links");
    ipointer<iData_set> set(new iData_set());
    collector->attach_to_set(set.get());
    if (!collector->collect_data(model.thread, Collector_context())) {
        state.SkipWithError("nothing collected");
        return;
    }
    for (auto _ : state)
        if (collector->links_changed()) {
            state.SkipWithError("the links shown differ from the project's");
            break;
        }
    state.counters["links"] = links->GetElementsNo();
}
BENCHMARK(BM_LinksChangedOn10kProject)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
