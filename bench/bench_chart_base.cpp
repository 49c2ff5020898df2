// The chart base: building the quad index of 100 000 activities (goal: 25 ms), the elements of a
// 1920 x 1080 view (0.3 ms), a hit test under the mouse (5 us), a key lookup in an element index of a
// million entries (0.5 us) and the row handler's scan of 1000 new rows (2 ms).
#include "charts/XY_chart_collection_tool.h"

#include "figura/CDrawArea.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

// 100 000 activities over ten years and 100 km: mostly a few days long and up to a kilometre tall.
std::vector<Quad_rect> activity_rects(int n) {
    std::mt19937 rng(11);
    std::vector<Quad_rect> out;
    out.reserve(static_cast<std::size_t>(n));
    const int start = 60'000'000;
    for (int i = 0; i < n; ++i) {
        const int t = start + static_cast<int>(rng() % (3650u * 1440u));
        const int l = static_cast<int>(rng() % 100000u);
        const int d = 1440 * (1 + static_cast<int>(rng() % 20u));
        const int h = static_cast<int>(rng() % 1000u);
        out.push_back(Quad_rect{t, l, t + d, l + h});
    }
    return out;
}

const Quad_rect chart_extent{60'000'000, 0, 60'000'000 + 3650 * 1440, 100000};

// As a chart's build places its elements: a batch, in the index's placement order.
void BM_QuadIndexBuild100k(benchmark::State& state) {
    const std::vector<Quad_rect> rects = activity_rects(100000);
    std::vector<Quad_element_info> elements(rects.size());
    std::vector<Quad_placement> batch;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Quad_index q(chart_extent);
        batch.clear();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            elements[i].rect = rects[i];
            elements[i].first_entry = nullptr;
            elements[i].sign_mask = 0;
            batch.push_back(Quad_placement{0, &elements[i], 0, -1});
        }
        Quad_index::place_batch(batch, [&](const Quad_placement& p) { q.add_element_auto(*p.element); });
        bytes = q.memory_bytes();
        benchmark::DoNotOptimize(q.node_count());
    }
    state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_QuadIndexBuild100k)->Unit(benchmark::kMillisecond);

struct Chart {
    Chart() : rects(activity_rects(100000)), elements(rects.size()), index(chart_extent) {
        std::vector<Quad_placement> batch;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            elements[i].rect = rects[i];
            batch.push_back(Quad_placement{0, &elements[i], 0, -1});
        }
        Quad_index::place_batch(batch, [&](const Quad_placement& p) { index.add_element_auto(*p.element); });
    }
    std::vector<Quad_rect> rects;
    std::vector<Quad_element_info> elements;
    Quad_index index;
};

Chart& chart() {
    static Chart c;
    return c;
}

// A 1920 x 1080 view at a day per 8 pixels and 10 m per pixel: 240 days by 10.8 km.
void BM_ViewQuery1920x1080(benchmark::State& state) {
    Chart& c = chart();
    std::mt19937 rng(3);
    std::vector<Quad_element_info*> found;
    found.reserve(8192);
    std::size_t total = 0;
    for (auto _ : state) {
        const int t = chart_extent.left + static_cast<int>(rng() % (3400u * 1440u));
        const int l = static_cast<int>(rng() % 89000u);
        found.clear();
        c.index.query(Quad_rect{t, l, t + 240 * 1440, l + 10800},
                      [&](Quad_element_info& e) { found.push_back(&e); });
        total += found.size();
    }
    state.counters["elements"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ViewQuery1920x1080)->Unit(benchmark::kMicrosecond);

// Under the mouse: a 4-pixel square.
void BM_HitTest(benchmark::State& state) {
    Chart& c = chart();
    std::mt19937 rng(4);
    Quad_element_info* best = nullptr;
    for (auto _ : state) {
        const int t = chart_extent.left + static_cast<int>(rng() % (3640u * 1440u));
        const int l = static_cast<int>(rng() % 99000u);
        const Quad_rect square{t, l, t + 4 * 180, l + 40};
        best = nullptr;
        c.index.query(square, [&](Quad_element_info& e) {
            if (e.rect.left <= square.right && square.left <= e.rect.right && e.rect.top <= square.bottom &&
                square.top <= e.rect.bottom)
                best = &e;
        });
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_FindByValues1M(benchmark::State& state) {
    static tIndex<Element_key> index;
    if (index.empty())
        for (int i = 0; i < 1'000'000; ++i)
            index.insert_row(i, Element_key{0x40480106, i * 2, static_cast<std::uint32_t>(i + 1)});
    std::mt19937 rng(5);
    tIndex_entry found(false);
    for (auto _ : state) {
        const std::int32_t id = static_cast<std::int32_t>(rng() % 2'000'000u);
        const std::uint32_t r = index.find_by_values(
            [id](const Element_key& held) { return compare_item_keys(held.type, held.id, 0x40480106, id); },
            &found);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FindByValues1M)->Unit(benchmark::kMicrosecond);

// The row handler over 1000 rows that appear in one scan: each becomes an element in both indexes.
void BM_RowScan1000(benchmark::State& state) {
    auto& engine = qEngine_resources::instance();
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    qType* location = engine.create_type(0x40480F03, "Location");
    location->add_property("Chainage", variant::vt_number);
    qType* activity = engine.create_type(0x40480F06, "Activity");
    for (const char* name : {"Start", "End"})
        activity->add_property(name, variant::vt_date);
    for (const char* name : {"StartLocation", "EndLocation"})
        activity->add_property(name, variant::vt_item);
    Tree_data_index_set rows;
    std::mt19937 rng(6);
    for (int i = 0; i < 1000; ++i) {
        qItem* a = engine.create_item(thread, activity);
        vq_date s;
        s.SetData(60'000'000 + static_cast<int>(rng() % 5'000'000u));
        a->SetProperty(thread, "Start", variant(s));
        a->SetProperty(thread, "End", variant(s + 1440 * 5));
        for (const char* end : {"StartLocation", "EndLocation"}) {
            qItem* l = engine.create_item(thread, location);
            l->SetProperty(thread, "Chainage", variant(vq_number(static_cast<double>(rng() % 100000u))));
            a->SetProperty(thread, end, variant(l));
        }
        Tree_data_item row;
        row.item = a->get_handle();
        rows.insert_row(i, row);
    }
    CTimeLocShapeManager manager;
    manager.SetDensities(1, 1, 60, 10);
    CDrawArea area;
    area.SetLogicalRect(RECT{0, 0, 20000, 10000});
    std::unique_ptr<XY_chart_collection_tool<Time_loc_quad_unit_converter>> tool;
    for (auto _ : state) {
        state.PauseTiming();
        tool.reset();
        tool = std::make_unique<XY_chart_collection_tool<Time_loc_quad_unit_converter>>();
        tool->set_shape_manager(&manager);
        tool->set_draw_area(&area);
        tool->collect_shapes(0);
        state.ResumeTiming();
        XY_chart_tool_base::Scan_context context;
        XY_chart_tool_base::Scan_scope scope(*tool, context);
        tIndex_entry position(false);
        rows.attach_position_at_row(0, position);
        do
            tool->entry_changed(position, Data_set_manipulator::entry_appeared);
        while (position.next_into(position));
        benchmark::DoNotOptimize(tool->pool().size());
    }
    tool.reset();
    rows.clear();
    engine.unload(0, true);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}
BENCHMARK(BM_RowScan1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
