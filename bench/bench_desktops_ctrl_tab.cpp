// Ctrl+Tab among the items a planner opened: a project of 50 activities, each opened once (the desktops
// keep them by last use), on a real X server; the time from the key to the page of the item used before
// painted (goal: 16 ms, median of the presses). Needs Xvfb; without it the benchmark says so and skips.
#include "bench_x11.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Switches the desktops on and opens every activity, the last one opened showing (the title then
// names an activity).
constexpr const char* open_all = "system.InitDesktop(\"self.Activities\", \"\", -1, \"\")\n"
                                 "dim a\n"
                                 "for each a in self.Activities\n"
                                 "  system.GotoItem(a)\n"
                                 "next";

void BM_CtrlTabAmongFiftyOpenedItems(benchmark::State& state) {
    const bench::Scratch scratch("vq-ctrl-tab-bench");
    const std::filesystem::path project = scratch.root / "items-50.qvp";
    if (!bench::make_generated_project(bench::program_path, bench::generator_path, 50, project,
                                       scratch.root)) {
        state.SkipWithError("the project of 50 activities could not be made");
        return;
    }
    X_session session(scratch.root, false);
    if (bench::skipped_without_x(state, session))
        return;
    Display* d = session.display();
    Child_process program;
    const std::filesystem::path home = scratch.root / "home";
    if (!program.start({bench::program_path.string(), project.string(), "-e", open_all},
                       bench::program_environment(home, session.name()), scratch.root / "program.log", -1,
                       home)) {
        state.SkipWithError("the program could not be started");
        return;
    }
    std::optional<Top_window> main;
    if (!wait_until(
            [&] {
                main = bench::main_window(d, program, "- Activity]");
                return main.has_value();
            },
            60s)) {
        state.SkipWithError("the last activity did not show");
        return;
    }
    bench::rest(1s);
    const Box& c = main->client;
    // The page beside the explorer, where the item shows.
    const Box page{c.x + c.w / 8, c.y + 20, c.w * 3 / 8, c.h / 3};
    bench::Timings timings;
    for (auto _ : state) {
        const std::vector<unsigned long> before = screen_pixels(d, page);
        // Ctrl down, then Tab at once, timed from Tab (Input's keys rest between events).
        const unsigned ctrl = XKeysymToKeycode(d, XK_Control_L), tab = XKeysymToKeycode(d, XK_Tab);
        XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
        XSync(d, False);
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(d, tab, True, CurrentTime);
        XTestFakeKeyEvent(d, tab, False, CurrentTime);
        XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
        XFlush(d);
        timings.add(state, bench::ms_to_repainted(d, page, pressed, before));
    }
    timings.report_median(state, "key_to_painted_median_ms");
    program.stop();
}
BENCHMARK(BM_CtrlTabAmongFiftyOpenedItems)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
