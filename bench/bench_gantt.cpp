// The Gantt column's hot paths: a 1920x1080 column repainted over a project of 100k activities, the
// first paint of a chart laying all its rows, one drag step (the bar moved, two rectangles drawn again),
// and 100k link routes.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_creators.h"
#include "bench_offscreen.h"

#include "figura/Graphics_container.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int width = 1920, height = 1080, row_height = 18;

// A project of n activities a day apart, six days long each, shown by a host that lays the first rows
// under a header band: as many as fit the column, or the first `shown` (a long chart, as printed whole).
class Gantt_bench : public Graphics_container_holder {
public:
    explicit Gantt_bench(int n, int shown = 0) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        qType* activity = engine.create_type(0x40400220, "Activity");
        activity->add_property("Name", variant::vt_string);
        activity->add_property("Start", variant::vt_date);
        activity->add_property("End", variant::vt_date);
        activity->add_property("Progress", variant::vt_number);
        qType* site = engine.create_type(0x40400222, "Site");
        site->add_collection("Activities", 0x40400220);
        site->add_property("StatusDate", variant::vt_date);
        qItem* project = engine.create_item(thread, site);
        // The progress line at the status date bends to the tasks behind it at every repaint.
        project->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 20)));
        qCollection* activities = project->get_collection("Activities");
        for (int i = 0; i < n; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 1) + (i % 2000) * 1440));
            a->SetProperty(thread, "End", variant(vq_date(2027, 1, 1) + (i % 2000 + 6) * 1440));
            a->SetProperty(thread, "Progress", variant(vq_number(i % 3 * 50)));
        }
        thread->commit_transaction();
        rows.header_start = 0;
        rows.header_end = 40;
        for (int y = 40, i = 0; (shown > 0 ? i < shown : y < height) && i < n; y += row_height, ++i) {
            Graphics_row row;
            row.item = activities->GetAt(i)->get_handle();
            row.start = y;
            row.end = y + row_height;
            rows.rows.push_back(row);
        }
        vorel_gantt::register_draw_manager();
        container.init(1, nullptr, nullptr, CGanttDrawManager::manager_name, "", nullptr, false);
        container.set_rect(RECT{0, 0, width, height}, RECT{0, 0, width, height});
    }
    ~Gantt_bench() override {
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    void invalidate_container_scroll_bar(Graphics_container&) override {}
    const Graphics_rows* get_container_rows() const noexcept override { return &rows; }

    qThread* thread = nullptr;
    Graphics_rows rows;
    Graphics_container container{this};
    Offscreen_picture picture{width, height};
    HDC dc = picture.dc();
};

void BM_RepaintColumnOf100kTasks(benchmark::State& state) {
    Gantt_bench bench(100000);
    for (auto _ : state)
        bench.container.draw(bench.dc, RECT{0, 0, width, height}, 0);
}
BENCHMARK(BM_RepaintColumnOf100kTasks)->Unit(benchmark::kMillisecond);

// The first paint of a chart whose host lays all of its n rows: every row's bar is made and taken in by
// the progress line. Its cost should grow with n, not with n squared.
void BM_FirstPaintOfAllRows(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Gantt_bench>(n, n);
        state.ResumeTiming();
        bench->container.draw(bench->dc, RECT{0, 0, width, height}, 0);
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FirstPaintOfAllRows)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
    Gantt_bench bench(100000);
    bench.container.draw(bench.dc, RECT{0, 0, width, height}, 0);
    auto* manager = dynamic_cast<CGanttDrawManager*>(bench.container.get_shape_manager());
    const Graphics_row& row = bench.rows.rows[5];
    const RECT bar = manager->find_task(row.item)->GetRect();
    const POINT at{(bar.left + bar.right) / 2, (row.start + row.end) / 2};
    manager->begin_drag(row.item, 1, at);
    int step = 0;
    for (auto _ : state) {
        step = (step + 7) % 200;
        manager->drag_to(POINT{at.x + step, at.y});
        RECT pending;
        if (bench.container.get_rect_to_update_at_next_redrawing(pending))
            bench.container.draw(bench.dc, pending, 0);
    }
    manager->end_drag(false);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_LinkRoutes100k(benchmark::State& state) {
    std::vector<RECT> bars;
    for (int i = 0; i < 1000; ++i)
        bars.push_back(RECT{(i * 37) % 1800, i * 18 % 1000, (i * 37) % 1800 + 60, i * 18 % 1000 + 9});
    // Every other link has a lag of a working day, stepped over a Monday-to-Friday calendar.
    CCalendarCalculator calendar;
    calendar.Init(Calendar_definition{});
    const vq_date day0(2027, 3, 1);
    for (auto _ : state) {
        std::size_t points = 0;
        for (int i = 0; i < 100000; ++i) {
            const auto kind = static_cast<CGanttLinkDo::Kind>(1 + i % 4);
            const RECT& a = bars[i % 1000];
            CGanttLinkDo::Ends e = CGanttLinkDo::ends(kind, a, false, bars[(i * 7 + 1) % 1000], false, false);
            if (i % 2) {
                const vq_date start = day0 + (i % 1000) * 1440;
                const vq_date lagged =
                    CGanttLinkDo::lag_date(kind, start, start + 4 * 1440, start, start, 540, &calendar, 0);
                e.c.x = a.left + (lagged - start) / 1440;
            }
            points += CGanttLinkDo::route(e, CGanttLinkDo::leaves_start(kind), false).size();
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_LinkRoutes100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
