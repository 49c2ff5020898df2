// The data-set spreadsheet presenter over 100k collected activities: a refresh that fills a 40-row
// window with cell sensors and copies the cells into the sheet, and one committed cell from the input
// script to the repaint command it plans.
#include "collected_sheet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Sheet : Collected_sheet {
    explicit Sheet(int items)
        : Collected_sheet(
              0x40480E21, "BenchSheetActivity", {{"Name", variant::vt_string}, {"Duration", variant::vt_long}},
              items,
              [](int i, int p) { return p == 0 ? variant(("Task " + std::to_string(i)).c_str()) : variant(i % 30); },
              {{"Name", 3000, 0, "self.Name", "self.Name = UserInput"}, {"Duration", 1000, 0, "self.Duration"}}) {
        presenter->set_layout(9000, 40 * 450);
    }
};

void BM_refresh_40_rows_over_100k(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->scroll_rows(1, 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.presenter->refresh());
    state.counters["rows"] = s.presenter->row_count();
}
BENCHMARK(BM_refresh_40_rows_over_100k)->Unit(benchmark::kMicrosecond);

void BM_scroll_a_page_over_100k(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->refresh();
    bool down = true;
    for (auto _ : state) {
        s.presenter->scroll_rows(0, down ? 40 * 450 : -40 * 450);
        down = !down;
    }
}
BENCHMARK(BM_scroll_a_page_over_100k)->Unit(benchmark::kMicrosecond);

void BM_commit_cell_to_repaint(benchmark::State& state) {
    Sheet s(100000);
    s.presenter->refresh();
    const variant texts[2] = {variant("First"), variant("Second")};
    int i = 0;
    for (auto _ : state) {
        s.presenter->commit_cell_value(0, 5, texts[i ^= 1]);
        benchmark::DoNotOptimize(s.presenter->last_repaint().steps);
    }
}
BENCHMARK(BM_commit_cell_to_repaint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
