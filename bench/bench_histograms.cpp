// Goals: allocation rebuild of 10k items <= 10 ms; bars of 50 resources over 1,826 days <= 50 ms;
// cost scale of 8 series x 1,826 days <= 3 ms; a resource histogram painted at 1920 x 1080 <= 8 ms.
#include "bench_offscreen.h"
#include "histograms/Cost_histogram.h"
#include "histograms/Cost_histogram_values.h"
#include "histograms/Employee_allocation_calculator.h"
#include "histograms/Resource_histogram.h"
#include "histograms/Resource_histogram_painter.h"
#include "histograms/tests/daily_loads.h"

#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqcore/vq_number.h"
#include "vqkernel/CCalendarCalculator.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace histograms;

namespace {

constexpr int days = 1826;
constexpr int minutes = vq_date::minutes_per_day;

Resource_histogram_data resource_record(int rows) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> load(0, 6);
    Resource_histogram_data data;
    data.geometry.set_orientation(0);
    data.geometry.area = data.geometry.plot = data.geometry.inner_plot = {0, 0, 1920, 1080};
    const Histogram_time_axis axis{vq_date(2025, 1, 1), days, 0, 1920};
    for (int r = 0; r < rows; ++r) {
        std::vector<double> loads(days);
        for (double& l : loads)
            l = load(rng);
        Resource_histogram_row row;
        row.bands = capacity_bands(4);
        build_daily_bars(row, axis.first, loads, axis);
        data.rows.insert_at(row);
    }
    return data;
}

} // namespace

static void BM_AllocationRebuild10kItems(benchmark::State& state) {
    CCalendarCalculator calendar(false);
    calendar.Init(Calendar_definition{});
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> start(0, 350), length(1, 20);
    const vq_date w(2025, 1, 1);
    std::vector<Allocation_item> items;
    for (int i = 0; i < 10000; ++i) {
        const vq_date s = w + start(rng) * minutes;
        items.push_back({s, s + length(rng) * minutes, 1000});
    }
    const Allocation_share_rule calc(calendar);
    Allocation_block block;
    for (auto _ : state) {
        calc.rebuild(block, w, items);
        benchmark::DoNotOptimize(block.value(10));
    }
}
BENCHMARK(BM_AllocationRebuild10kItems)->Unit(benchmark::kMillisecond);

static void BM_ResourceBars50x1826(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(resource_record(50).rows.get_count());
}
BENCHMARK(BM_ResourceBars50x1826)->Unit(benchmark::kMillisecond);

static void BM_CostScale8x1826(benchmark::State& state) {
    Cost_histogram_data data;
    data.geometry.set_orientation(0);
    data.geometry.plot = {0, 0, 1920, 1080};
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-500, 5000);
    for (int s = 0; s < 8; ++s) {
        Histogram_series series;
        series.value_kind = 1;
        series.flags = s == 7 ? (shown_in_chart | summary_value) : shown_in_chart;
        for (int i = 0; i < days; ++i)
            append_period_value(series, variant(vq_number(value(rng))));
        data.series.insert_at(series);
    }
    for (auto _ : state) {
        data.compute_summary_scale();
        data.compute_value_scale();
        data.compute_series_lengths();
        benchmark::DoNotOptimize(data.series[0].lengths.get_data());
    }
}
BENCHMARK(BM_CostScale8x1826)->Unit(benchmark::kMillisecond);

static void BM_ResourcePaint1920x1080(benchmark::State& state) {
    const Resource_histogram_data data = resource_record(50);
    const Offscreen_picture picture{1920, 1080};
    CDC dc;
    dc.Attach(picture.dc());
    for (auto _ : state)
        paint_resource_histogram(dc, data, {});
    dc.Detach();
}
BENCHMARK(BM_ResourcePaint1920x1080)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
