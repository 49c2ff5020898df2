// Scheduling a project: the passes alone over networks of 10k and 100k activities, and the project's
// "Schedule" operation over 10k activities of the planning model, from reading the items to writing
// their dates and floats.
#include "document/CRureVevDoc.h"
#include "document/planning_operations.h"
#include "document/schedule.h"

#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

using namespace planning::schedule;

// n activities of 1 to 20 working days, each after the one 100 places before it (finish to start)
// or, one in five, starting with it (start to start, a lag of 0 to 3 days): 1,000 layers deep at
// 100k, over a Monday-to-Friday calendar with ten holidays a year.
Network network(int n) {
    Network net;
    std::vector<std::pair<std::int32_t, std::int32_t>> off;
    const std::int32_t first = CCalendarCalculator::day_of(vq_date(2027, 1, 4));
    for (int year = 0; year < 60; ++year)
        for (int h = 0; h < 10; ++h) {
            const std::int32_t day = first + year * 365 + h * 36;
            off.emplace_back(day, day + 1);
        }
    net.calendars.emplace_back(false);
    net.calendars[0].Init(Calendar_definition{480, 1020, 0x3E, off});
    std::mt19937 random(10000);
    for (int i = 0; i < n; ++i) {
        net.tasks.push_back({first + i % 700, static_cast<std::int32_t>(1 + random() % 20), 0});
        if (i >= 100) {
            const bool ss = random() % 5 == 0;
            net.links.push_back({i - 100, i, ss ? Link_kind::start_to_start : Link_kind::finish_to_start,
                                 ss ? static_cast<std::int32_t>(random() % 4) : 0});
        }
    }
    return net;
}

void BM_ScheduleNetwork(benchmark::State& state) {
    const Network net = network(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Result r = compute(net);
        if (!r.error.empty())
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.dates.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScheduleNetwork)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The project's operation: the activities and links read from the kernel, the dates written back
// (the first run moves them, the others find them in place and write nothing).
void BM_ScheduleProject10k(benchmark::State& state) {
    bench::Quiet_app app;
    qThread* thread = bench::new_calling_thread();
    auto* doc = bench::new_planning_document();
    auto& engine = qEngine_resources::instance();
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    const Network net = network(10000);
    std::vector<qItem*> items;
    for (const Task& t : net.tasks) {
        qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
        a->SetProperty(thread, "Start", variant(vq_date::FromData(t.start * vq_date::minutes_per_day)));
        a->SetProperty(
            thread, "End",
            variant(planning::end_after_working_days(vq_date::FromData(t.start * vq_date::minutes_per_day),
                                                     t.duration, planning::Work_week{})));
        items.push_back(a);
    }
    for (const Link& l : net.links) {
        qItem* link = project->get_collection("Links")->CreateNewElement(thread);
        link->SetProperty(thread, "Predecessor", variant(items[static_cast<std::size_t>(l.predecessor)]));
        link->SetProperty(thread, "Successor", variant(items[static_cast<std::size_t>(l.successor)]));
        link->SetProperty(thread, "Kind", variant(l.kind == Link_kind::start_to_start ? "SS" : "FS"));
    }
    thread->commit_transaction();
    for (auto _ : state) {
        const std::string why = planning::schedule_project(project);
        if (!why.empty())
            state.SkipWithError(why.c_str());
        thread->commit_transaction();
    }
    doc->OnCloseDocument();
    delete doc;
    bench::release_calling_thread(thread);
}
BENCHMARK(BM_ScheduleProject10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
