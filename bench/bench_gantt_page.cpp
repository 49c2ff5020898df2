// The Gantt page's hot paths over a project of 100k activities in 100 location groups: the rows read
// and laid out again (goal 40 ms), every group closed or opened (goal 20 ms), and a page of rows
// scrolled with the tree and the bars painted again on a 1600x900 page (goal 5 ms).
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_creators.h"
#include "bench_offscreen.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int activities_count = 100000, groups = 100, width = 1600, height = 900;

class Page_bench {
public:
    Page_bench() {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        qType* location = engine.create_type(0x40400230, "Location");
        location->add_property("Name", variant::vt_string);
        qType* activity = engine.create_type(0x40400220, "Activity");
        activity->add_property("Name", variant::vt_string);
        activity->add_property("Code", variant::vt_string);
        activity->add_property("Start", variant::vt_date);
        activity->add_property("End", variant::vt_date);
        activity->add_property("StartLocation", variant::vt_item);
        qType* site = engine.create_type(0x40400231, "Project");
        site->add_collection("Activities", 0x40400220);
        site->add_collection("Locations", 0x40400230);
        qItem* project = engine.create_item(thread, site);
        qCollection* locations = project->get_collection("Locations");
        activities = project->get_collection("Activities");
        std::vector<qItem*> at;
        for (int k = 0; k < groups; ++k) {
            qItem* l = locations->CreateNewElement(thread);
            l->SetProperty(thread, "Name", variant(("KM" + std::to_string(k)).c_str()));
            at.push_back(l);
        }
        for (int i = 0; i < activities_count; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Work " + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 1) + (i % 2000) * 1440));
            a->SetProperty(thread, "End", variant(vq_date(2027, 1, 1) + (i % 2000 + 6) * 1440));
            a->SetProperty(thread, "StartLocation", variant(at[static_cast<std::size_t>(i % groups)]));
        }
        thread->commit_transaction();
        vorel_gantt::register_draw_manager();
        vorel_gantt::register_task();
        vorel_gantt::register_link();
        chart.Init(nullptr, CGanttChart::Settings{});
        chart.Tree().SetColumns("Name|Name|4200;Code|Code|1500;Start|Start|2300;End|End|2300");
        chart.Tree().source().set(activities, "StartLocation");
        chart.Tree().RebuildRows(true);
        chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    }
    ~Page_bench() {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    qThread* thread = nullptr;
    qCollection* activities = nullptr;
    CGanttChart chart;
    Offscreen_picture picture{width, height};
    HDC dc = picture.dc();
};

Page_bench& page() {
    static Page_bench bench;
    return bench;
}

// The data changed (the stamp moves on): the rows are read from the activities and laid out again,
// each kept row found by its item.
void BM_RebuildAndFlattenRows(benchmark::State& state) {
    Page_bench& b = page();
    for (auto _ : state) {
        kernel::advance_change_stamp();
        b.chart.Tree().RebuildRows(false);
    }
    state.counters["rows"] = static_cast<double>(b.chart.Tree().Rows().size());
}
BENCHMARK(BM_RebuildAndFlattenRows)->Unit(benchmark::kMillisecond);

void BM_CloseOrOpenEveryGroup(benchmark::State& state) {
    Page_bench& b = page();
    bool open = false;
    for (auto _ : state) {
        if (open)
            b.chart.Tree().ExpandBranches(nullptr, 0, -1);
        else
            b.chart.Tree().CollapseBranches(nullptr, 0, true);
        open = !open;
    }
    b.chart.Tree().ExpandBranches(nullptr, 0, -1);
}
BENCHMARK(BM_CloseOrOpenEveryGroup)->Unit(benchmark::kMillisecond);

// The rows ordered by their codes: every row's code read and each group's rows ordered by it, the
// order turned at each round.
void BM_OrderTheRowsByTheirCodes(benchmark::State& state) {
    Page_bench& b = page();
    bool ascending = true;
    for (auto _ : state) {
        b.chart.Tree().SetSortKeys(vorel_gantt::parse_sort_keys(ascending ? "Code;1" : "Code;0"));
        b.chart.Tree().ArrangeRows();
        ascending = !ascending;
    }
    b.chart.Tree().SetSortKeys({});
    b.chart.Tree().RebuildRows(false);
}
BENCHMARK(BM_OrderTheRowsByTheirCodes)->Unit(benchmark::kMillisecond);

// A page down and the page painted again: tree rows with their cells, and the bars of the rows in view.
void BM_ScrollAPageAndRepaint(benchmark::State& state) {
    Page_bench& b = page();
    const RECT client{0, 0, width, height};
    b.chart.Paint(b.dc, client);
    const RECT v = b.chart.GetVisibleRect();
    long step = v.bottom - v.top;
    for (auto _ : state) {
        if (b.chart.ScrollClamped(0, step, false, 0) == 0) {
            step = -step;
            b.chart.ScrollClamped(0, step, false, 0);
        }
        b.chart.Paint(b.dc, client);
    }
}
BENCHMARK(BM_ScrollAPageAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
