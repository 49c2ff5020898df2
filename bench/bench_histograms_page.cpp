// The histograms page of a large project, timed on a real X server: a project of 10,000 activities over
// five years with 50 resources is made by the program unattended and opened; then, again and again, the
// activities page is chosen in the explorer's tree and then the histograms page, and the time from that
// click to the last change of the page's picture is measured (goal: 100 ms median). Needs Xvfb; without
// it the benchmark says so and skips.
#include "bench_x11.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void BM_HistogramsPageOfTenThousandActivities(benchmark::State& state) {
    bench::Opened_project open("vq-histograms-bench", VQ_BENCH_PROGRAM);
    if (!open.ready(state, VQ_BENCH_GENERATOR, 10000, "histograms-10k.qvp", true))
        return;
    Display* d = open.display();
    x11test::Input& input = open.input();
    const x11test::Box& page = open.page;
    // The histograms' corner of the page: the resource rows and the costs below them. Read small, the
    // screen is read often.
    const x11test::Box probe{page.x, page.y, std::min(page.w, 440), std::min(page.h, 320)};
    constexpr unsigned long planned_cost = 0x4080C0;
    const auto shows_costs = [&] {
        const std::vector<unsigned long> px = x11test::screen_pixels(d, probe);
        return std::find(px.begin(), px.end(), planned_cost) != px.end();
    };
    const auto gone = [&] { x11test::wait_until([&] { return !shows_costs(); }, 30s); };
    // Timed from the press: the entry is pointed at first, then pressed and released at once. From the
    // click until the costs show, then until the picture stands still.
    const auto choose_histograms = [&] {
        input.move(open.tree.x + 30, open.entry_y(8));
        bench::rest(100ms);
        const Clock::time_point click = bench::press_now(d);
        return bench::ms_to_last_change(d, probe, click, shows_costs, 30s);
    };
    // The first showing computes the histograms; the iterations time the page chosen again.
    state.counters["first_showing_ms"] = choose_histograms();
    bench::Timings times;
    for (auto _ : state) {
        input.click(open.tree.x + 30, open.entry_y(1));
        gone();
        bench::rest(300ms);
        times.add(state, choose_histograms());
    }
    times.report_median(state, "click_to_painted_median_ms");
    open.program().stop();
}
BENCHMARK(BM_HistogramsPageOfTenThousandActivities)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
