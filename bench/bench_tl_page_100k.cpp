// The time-location page of a large project, timed on a real X server: a project of 100,000 activities
// is made by the program unattended, saved and opened; then the page is chosen in the explorer's tree and
// the time from that click to the last change of the chart's picture is measured (goal 0.6 s). Then,
// again and again, Shift and the wheel scroll the chart a notch, and the time from the wheel to the last
// change of the picture is measured (goal 16 ms). Set VQ_CHART_BENCH_PROJECT to a saved project of that
// kind to skip making it. Needs Xvfb; without it the benchmark says so and skips.
#include "bench_x11.h"

#include <algorithm>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void BM_TimeLocationPageOfHundredThousandActivities(benchmark::State& state) {
    bench::Opened_project open("vq-tl-page-bench", VQ_BENCH_PROGRAM);
    if (!open.ready(state, VQ_BENCH_GENERATOR, 100000, "site100k.qvp", true, true))
        return;
    Display* d = open.display();
    x11test::Input& input = open.input();
    const x11test::Box& c = open.client;
    // The chart's part of the page (the sheet beside it is left out), read small as it is read often.
    const x11test::Box chart{c.x + 160, c.y + 80, std::min((c.w - 150) / 2 - 40, 360),
                             std::min(c.h - 120, 240)};

    // "Time-location", the eighth entry; timed from the press.
    input.move(open.tree.x + 30, open.entry_y(7));
    bench::rest(100ms);
    std::vector<unsigned long> before = x11test::screen_pixels(d, chart);
    const Clock::time_point click = bench::press_now(d);
    state.counters["first_painted_ms"] = bench::ms_to_repainted(d, chart, click, before);

    // The chart takes the keyboard (the wheel goes where the keyboard is): a click in its corner.
    input.click(chart.x + 4, chart.y + chart.h - 4);
    bench::rest(700ms);
    bench::Timings times;
    bool later = true;
    // Shift is held before the clock starts and the wheel's notch is sent bare: the input helpers rest
    // between events, and those rests would be timed as the program's.
    const unsigned shift = XKeysymToKeycode(d, XK_Shift_L);
    for (auto _ : state) {
        input.move(chart.x + chart.w / 2, chart.y + chart.h / 2);
        XTestFakeKeyEvent(d, shift, True, CurrentTime);
        XSync(d, False);
        bench::rest(20ms);
        before = x11test::screen_pixels(d, chart);
        const Clock::time_point wheel = Clock::now();
        XTestFakeButtonEvent(d, later ? 5 : 4, True, CurrentTime);
        XTestFakeButtonEvent(d, later ? 5 : 4, False, CurrentTime);
        XFlush(d);
        times.add(state, bench::ms_to_repainted(d, chart, wheel, before));
        XTestFakeKeyEvent(d, shift, False, CurrentTime);
        XSync(d, False);
        later = !later;
    }
    times.report_median(state, "scroll_to_painted_median_ms");
    open.program().stop();
}
BENCHMARK(BM_TimeLocationPageOfHundredThousandActivities)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
