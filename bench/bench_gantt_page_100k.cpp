// The Gantt page of a large project, timed on a real X server: a project of 100,000 activities in ten
// location groups is made by the program unattended, saved and opened; then the page is chosen in the
// explorer's tree. Measured: the time from the start of the program to the shown project, from the click
// on the page's entry to the last change of the page's picture (the two together: goal 2 s), then again
// and again the time from a notch of the wheel to the repainted rows and bars, and the peak memory. Set
// VQ_CHART_BENCH_PROJECT to a saved project of that kind to skip making it. Needs Xvfb; without it the
// benchmark says so and skips.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The most resident memory the process has had, in MB (0 when it cannot be read).
double peak_mb(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void BM_GanttPageOfHundredThousandActivities(benchmark::State& state) {
    const bench::Scratch scratch("vq-gantt-page-bench");
    std::filesystem::path project = scratch.root / "site100k.qvp";
    if (const char* given = std::getenv("VQ_CHART_BENCH_PROJECT")) {
        project = given;
    } else if (!bench::make_generated_project(program_path, generator_path, 100000, project, scratch.root)) {
        state.SkipWithError("the project of 100,000 activities could not be made");
        return;
    }
    bench::Program_on_display screen(scratch.root);
    const Clock::time_point started = Clock::now();
    if (const std::string why = screen.start(program_path, project, scratch.root); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Display* d = screen.session.display();
    Input input(d);
    Child_process& program = screen.program;
    const std::string title = project.stem().string();
    std::optional<Top_window> main;
    std::optional<std::pair<int, int>> first;
    const bool opened = wait_until(
        [&] {
            main = bench::main_window(d, program, title);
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
    const double shown_ms = bench::ms(Clock::now() - started);
    state.counters["project_shown_ms"] = shown_ms;
    const Box& c = main->client;
    const Box tree{c.x, c.y + 30, 140, c.h - 30};
    const int entry_h = first->second;
    const auto entry_y = [&](int entry) { return tree.y + first->first + entry * entry_h + entry_h / 2; };
    // The page's rows and bars (the sheet beside it is left out), read small as it is read often.
    const Box chart{c.x + 160, c.y + 80, std::min((c.w - 150) / 2 - 40, 360), std::min(c.h - 120, 240)};
    // From the event until the picture differs from before it, then until it stands still for half a
    // second: the time of its last change.
    const auto painted_after = [&](Clock::time_point event, const std::vector<unsigned long>& before) {
        wait_until([&] { return screen_pixels(d, chart) != before; }, 60s);
        std::vector<unsigned long> last = screen_pixels(d, chart);
        Clock::time_point change = Clock::now();
        while (Clock::now() - change < 500ms) {
            std::vector<unsigned long> now = screen_pixels(d, chart);
            if (now != last) {
                change = Clock::now();
                last = std::move(now);
            }
        }
        return bench::ms(std::max(change, event) - event);
    };

    // "Gantt", the thirteenth entry; timed from the press.
    input.move(tree.x + 30, entry_y(12));
    wait_until([] { return false; }, 100ms);
    std::vector<unsigned long> before = screen_pixels(d, chart);
    Clock::time_point click = Clock::now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    const double page_ms = painted_after(click, before);
    state.counters["page_painted_ms"] = page_ms;
    state.counters["start_to_page_ms"] = shown_ms + page_ms;

    // The page takes the keyboard (the wheel goes where the keyboard is): a click on a row.
    input.click(chart.x + 40, chart.y + chart.h / 2);
    wait_until([] { return false; }, 700ms);
    std::vector<double> times;
    bool later = true;
    for (auto _ : state) {
        before = screen_pixels(d, chart);
        input.move(chart.x + chart.w / 2, chart.y + chart.h / 2);
        const Clock::time_point wheel = Clock::now();
        input.wheel(chart.x + chart.w / 2, chart.y + chart.h / 2, later);
        const double took = painted_after(wheel, before);
        later = !later;
        state.SetIterationTime(took / 1000.0);
        times.push_back(took);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["scroll_to_painted_median_ms"] = times[times.size() / 2];
    state.counters["peak_mb"] = peak_mb(static_cast<long>(program.pid()));
    program.stop();
}
BENCHMARK(BM_GanttPageOfHundredThousandActivities)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
