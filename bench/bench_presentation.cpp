// Resolving the default repository's activities presentation over a project of 10k activities and
// collecting its rows at once: a new contract each time, as a sheet that opens makes one.
#include "presentation/Presentation_resolver.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Project {
    qThread* thread = nullptr;
    qCollection* activities = nullptr;
    bool loaded = false;

    explicit Project(int count) {
        thread = bench::new_calling_thread();
        loaded = bench::open_default_repository(thread);
        activities = loaded ? bench::new_project_activities(thread) : nullptr;
        if (!activities)
            return;
        for (int i = 0; i < count; ++i) {
            qItem* item = activities->CreateNewElement(thread);
            item->SetProperty(thread, "Name", variant("Task"));
            // Codes out of creation order, so the sort has work to do.
            item->SetProperty(thread, "Code", variant(("A" + std::to_string((i * 7919) % count)).c_str()));
        }
    }
    ~Project() {
        qarta_archive::instance().close_repositories();
        presentation_library.unload_all();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
};

void BM_ResolveAndCollectActivities(benchmark::State& state) {
    Project project(static_cast<int>(state.range(0)));
    if (!project.activities) {
        state.SkipWithError("the default repository did not load");
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state) {
        ipointer<Presentation_contract> contract(new Presentation_contract());
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(project.activities);
        contract->set_force_synchronous(true);
        Presentation_resolver resolver(contract.get());
        benchmark::DoNotOptimize(resolver.get_column_preset());
        Tree_data_index_set* set = resolver.get_active_set();
        rows = set ? set->size() : 0;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

BENCHMARK(BM_ResolveAndCollectActivities)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
