// The histograms page of a large project, timed on a real X server: a project of 10,000 activities over
// five years with 50 resources is made by the program unattended and opened; then, again and again, the
// activities page is chosen in the explorer's tree and then the histograms page, and the time from that
// click to the last change of the page's picture is measured (goal: 100 ms median). Needs Xvfb; without
// it the benchmark says so and skips.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::filesystem::path program_path = VQ_BENCH_PROGRAM;
const std::filesystem::path generator_path = VQ_BENCH_GENERATOR;

void BM_HistogramsPageOfTenThousandActivities(benchmark::State& state) {
    const bench::Scratch scratch("vq-histograms-bench");
    const std::filesystem::path project = scratch.root / "histograms-10k.qvp";
    if (!bench::make_generated_project(program_path, generator_path, 10000, project, scratch.root)) {
        state.SkipWithError("the project of 10,000 activities could not be made");
        return;
    }
    bench::Program_on_display screen(scratch.root);
    if (const std::string why = screen.start(program_path, project, scratch.root); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Display* d = screen.session.display();
    Input input(d);
    Child_process& program = screen.program;
    std::optional<Top_window> main;
    std::optional<std::pair<int, int>> first;
    const bool opened = wait_until(
        [&] {
            main = bench::main_window(d, program, "histograms-10k");
            if (!main)
                return false;
            const Box& c = main->client;
            first = highlighted_run(d, Box{c.x, c.y + 30, 140, c.h - 30}, 110);
            return first.has_value() &&
                   distinct_colours(d, Box{c.x + 150, c.y + 40, c.w - 150, c.h - 60}) > 3;
        },
        600s);
    if (!opened) {
        state.SkipWithError("the project did not show");
        return;
    }
    const Box& c = main->client;
    const Box tree{c.x, c.y + 30, 140, c.h - 30};
    const Box page{c.x + 150, c.y + 40, c.w - 150, c.h - 60};
    const int entry_h = first->second;
    const auto entry_y = [&](int entry) { return tree.y + first->first + entry * entry_h + entry_h / 2; };
    // The histograms' corner of the page: the resource rows and the costs below them. Read small, the
    // screen is read often.
    const Box probe{page.x, page.y, std::min(page.w, 440), std::min(page.h, 320)};
    constexpr unsigned long planned_cost = 0x4080C0;
    const auto shows_costs = [&] {
        const std::vector<unsigned long> px = screen_pixels(d, probe);
        return std::find(px.begin(), px.end(), planned_cost) != px.end();
    };
    // From the click until the costs show, then until the picture stands still for half a second.
    const auto painted_after = [&](Clock::time_point click) {
        wait_until(shows_costs, 30s);
        std::vector<unsigned long> last = screen_pixels(d, probe);
        Clock::time_point change = Clock::now();
        while (Clock::now() - change < 500ms) {
            std::vector<unsigned long> now = screen_pixels(d, probe);
            if (now != last) {
                change = Clock::now();
                last = std::move(now);
            }
        }
        return std::max(change, click);
    };
    const auto gone = [&] { wait_until([&] { return !shows_costs(); }, 30s); };
    // Timed from the press: the entry is pointed at first, then pressed and released at once.
    const auto choose_histograms = [&] {
        input.move(tree.x + 30, entry_y(8));
        wait_until([] { return false; }, 100ms);
        const Clock::time_point click = Clock::now();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        return bench::ms(painted_after(click) - click);
    };
    // The first showing computes the histograms; the iterations time the page chosen again.
    state.counters["first_showing_ms"] = choose_histograms();
    std::vector<double> times;
    for (auto _ : state) {
        input.click(tree.x + 30, entry_y(1));
        gone();
        wait_until([] { return false; }, 300ms);
        const double took = choose_histograms();
        state.SetIterationTime(took / 1000.0);
        times.push_back(took);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["click_to_painted_median_ms"] = times[times.size() / 2];
    program.stop();
}
BENCHMARK(BM_HistogramsPageOfTenThousandActivities)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
