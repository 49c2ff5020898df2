// A saved project of 100,000 activities, each linked to the one before, opened on a real X server to
// its painted Gantt column: the program is started on the project, the activities sheet is clicked and
// End brings the Gantt column into view; the time from the start to the painted column (its progress
// line, drawn last, on screen) is measured (goal: 2 s), and the program's peak memory (goal: 800 MB). Needs
// Xvfb; without it the benchmark says so and skips. VQ_BENCH_OTHER_PROGRAM names another build to time.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The progress line's colour, RGB(220, 0, 0): the column draws the line last, over its bars and links.
constexpr unsigned long progress_line_pixel = 0xDC0000;
// The project window's sheet view (AFX_IDW_PANE_FIRST).
constexpr int sheet_view_id = 0xE900;

void BM_OpenAHundredThousandActivitiesToTheGanttColumn(benchmark::State& state) {
    const bench::Scratch scratch("vq-gantt-open-bench");
    const std::filesystem::path project = scratch.root / "gantt-100k.qvp";
    if (!bench::make_generated_project(bench::program_path, bench::generator_path, 100000, project,
                                       scratch.root)) {
        state.SkipWithError("the project of 100,000 activities could not be made");
        return;
    }
    X_session session(scratch.root, false);
    if (bench::skipped_without_x(state, session))
        return;
    Display* d = session.display();
    Input input(d);
    std::vector<double> times, shown, peaks;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Child_process program;
        if (!bench::start_program(program, bench::program_path, project, session, scratch.root)) {
            state.SkipWithError("the program could not be started");
            return;
        }
        // The activities sheet's view where the program reports it, once its rows are painted: the
        // window's layout is read from the program, not guessed from the window's first size.
        std::optional<Top_window> main;
        std::optional<Box> view;
        const bool opened = wait_until(
            [&] {
                main = bench::main_window(d, program, "gantt-100k");
                if (!main)
                    return false;
                view.reset();
                for (const Reported_window& r : reported_windows(d, main->id, 2s))
                    if (r.cls == "AfxFrameOrView" && r.id == sheet_view_id && r.box.w > 0 && r.box.h > 0)
                        view = r.box;
                return view && distinct_colours(d, *view) > 3;
            },
            120s);
        if (!opened) {
            state.SkipWithError("the project did not show");
            return;
        }
        shown.push_back(bench::ms(Clock::now() - start));
        const Box v = *view;
        // The sheet takes the focus and goes to its last column, the Gantt chart.
        input.click(v.x + v.w / 2, v.y + v.h / 2);
        input.key("End");
        const auto painted = [&] {
            const std::vector<unsigned long> px = screen_pixels(d, v);
            return std::count(px.begin(), px.end(), progress_line_pixel) > 60;
        };
        if (!wait_until(painted, 120s)) {
            state.SkipWithError("the Gantt column did not come into view");
            return;
        }
        const double took = bench::ms(Clock::now() - start);
        state.SetIterationTime(took / 1000.0);
        times.push_back(took);
        peaks.push_back(bench::peak_mb(program.pid()));
        program.stop();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["start_to_gantt_median_ms"] = times[times.size() / 2];
        std::sort(shown.begin(), shown.end());
        state.counters["start_to_window_median_ms"] = shown[shown.size() / 2];
        state.counters["peak_mb"] = *std::max_element(peaks.begin(), peaks.end());
    }
}
BENCHMARK(BM_OpenAHundredThousandActivitiesToTheGanttColumn)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
