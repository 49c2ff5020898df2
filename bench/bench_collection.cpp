// Synchronous collection of 100k activities into a data set's tree-data index, flat (sorted by the
// type's order field, as instructions built from the type ask) and grouped one level deep, and the
// memory a collected row takes beyond the item it shows.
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

} // namespace

BENCHMARK_MAIN();
