// The wheel over a large sheet, timed on a real X server: a project of 100,000 activities is made by
// the program unattended, opened, and twenty notches roll its activities sheet. The screen is read
// every millisecond or so: the times between successive pictures of the glide (each should follow its 20-ms
// physics step within 8 ms) and the time from the last notch to the last change (goal: 400 ms) are
// reported as counters. Needs Xvfb; without it the benchmark says so and skips.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void BM_WheelOverAHundredThousandActivities(benchmark::State& state) {
    const bench::Scratch scratch("vq-wheel-bench");
    const std::filesystem::path project = scratch.root / "wheel-100k.qvp";
    if (!bench::make_generated_project(bench::program_path, bench::generator_path, 100000, project,
                                       scratch.root)) {
        state.SkipWithError("the project of 100,000 activities could not be made");
        return;
    }
    bench::Program_on_display screen(scratch.root);
    if (const std::string why = screen.start(bench::program_path, project, scratch.root); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Display* d = screen.session.display();
    Input input(d);
    Child_process& program = screen.program;
    std::optional<Top_window> main;
    const bool opened = wait_until(
        [&] {
            main = bench::main_window(d, program, "wheel-100k");
            if (!main)
                return false;
            const Box& c = main->client;
            return distinct_colours(d, Box{c.x + c.w * 3 / 5, c.y + c.h / 4, c.w / 5, c.h / 2}) > 3;
        },
        600s);
    if (!opened) {
        state.SkipWithError("the project's sheet did not show");
        return;
    }
    const Box& c = main->client;
    const Box rows{c.x + c.w * 3 / 5, c.y + c.h / 4, c.w / 5, c.h / 2};
    const int x = c.x + c.w * 3 / 4, y = c.y + c.h / 2;
    input.click(x, c.y + c.h / 4);
    wait_until([] { return false; }, 1500ms);
    input.move(x, y);
    // A notch as the wheel gives it: press and release at once. The test input's wheel waits after each
    // press and release as a hand would; here that would leave the screen unread for 70 ms a notch.
    const auto notch = [d] {
        XTestFakeButtonEvent(d, 5, True, CurrentTime);
        XTestFakeButtonEvent(d, 5, False, CurrentTime);
        XFlush(d);
    };
    for (auto _ : state) {
        std::vector<unsigned long> last = screen_pixels(d, rows);
        const Clock::time_point begin = Clock::now();
        Clock::time_point last_notch = begin, last_change = begin, previous_change{};
        std::vector<double> intervals;
        int notches = 0;
        // Twenty notches, one every 50 ms, while the screen is read all along; then until it stands
        // still for two seconds.
        while (Clock::now() - last_change < 2s || notches < 20) {
            if (notches < 20 && Clock::now() - last_notch >= 50ms) {
                notch();
                last_notch = Clock::now();
                ++notches;
            }
            // A short rest between readings leaves the processors to the program and the server.
            std::this_thread::sleep_for(1ms);
            std::vector<unsigned long> now = screen_pixels(d, rows);
            if (now != last) {
                const Clock::time_point t = Clock::now();
                if (previous_change != Clock::time_point{})
                    intervals.push_back(bench::ms(t - previous_change));
                previous_change = last_change = t;
                last = std::move(now);
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(last_change - begin).count());
        state.counters["pictures"] = static_cast<double>(intervals.size() + 1);
        state.counters["picture_gap_median_ms"] = percentile(intervals, 0.5);
        state.counters["picture_gap_p95_ms"] = percentile(intervals, 0.95);
        state.counters["rest_after_last_notch_ms"] = std::max(0.0, bench::ms(last_change - last_notch));
        wait_until([] { return false; }, 500ms);
    }
    program.stop();
}
BENCHMARK(BM_WheelOverAHundredThousandActivities)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
