// The Gantt page of a large project, timed on a real X server: a project of 100,000 activities in ten
// location groups is made by the program unattended, saved and opened; then the page is chosen in the
// explorer's tree. Measured: the time from the start of the program to the shown project, from the click
// on the page's entry to the last change of the page's picture (the two together: goal 2 s), then again
// and again the time from a notch of the wheel to the repainted rows and bars, and the peak memory. Set
// VQ_CHART_BENCH_PROJECT to a saved project of that kind to skip making it. Needs Xvfb; without it the
// benchmark says so and skips.
#include "bench_x11.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void BM_GanttPageOfHundredThousandActivities(benchmark::State& state) {
    bench::Opened_project open("vq-gantt-page-bench", bench::program_under_test(VQ_BENCH_PROGRAM));
    if (!open.ready(state, VQ_BENCH_GENERATOR, 100000, "site100k.qvp", true, true))
        return;
    state.counters["project_shown_ms"] = open.shown_ms;
    Display* d = open.display();
    x11test::Input& input = open.input();
    const x11test::Box& c = open.client;
    const x11test::Box& page = open.page;
    // The page's rows and bars (the sheet beside it is left out), read small as it is read often.
    const x11test::Box chart{page.x, c.y + 80, std::min(page.w / 2 - 80, 320), std::min(c.h - 120, 240)};

    // "Gantt", the thirteenth entry; timed from the press.
    input.move(open.tree.x + 30, open.entry_y(12));
    bench::rest(100ms);
    std::vector<unsigned long> before = x11test::screen_pixels(d, chart);
    const Clock::time_point click = bench::press_now(d);
    const double page_ms = bench::ms_to_repainted(d, chart, click, before);
    state.counters["page_painted_ms"] = page_ms;
    state.counters["start_to_page_ms"] = open.shown_ms + page_ms;

    // The page takes the keyboard (the wheel goes where the keyboard is): a click on a row.
    input.click(chart.x + 40, chart.y + chart.h / 2);
    bench::rest(700ms);
    bench::Timings times;
    bool later = true;
    for (auto _ : state) {
        before = x11test::screen_pixels(d, chart);
        // The pointer is put first: the notch is timed from the moment it is sent, not from the pauses
        // a scripted click takes around its press.
        input.move(chart.x + chart.w / 2, chart.y + chart.h / 2);
        const Clock::time_point wheel = bench::wheel_now(d, later);
        times.add(state, bench::ms_to_repainted(d, chart, wheel, before));
        later = !later;
    }
    times.report_median(state, "scroll_to_painted_median_ms");
    state.counters["peak_mb"] = bench::peak_mb(static_cast<long>(open.program().pid()));
    open.program().stop();
}
BENCHMARK(BM_GanttPageOfHundredThousandActivities)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
