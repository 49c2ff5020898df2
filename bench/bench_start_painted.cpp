// The program started on a real X server to its painted main window: with a fresh home and no project
// (the window behind the start dialog), and on a saved project of 1,000 activities (its activities
// sheet). Timed from the start of the process to the last change of the main window's picture, the
// picture then standing still for half a second (the status bar's process monitor, a live display, left
// out of the picture); with the program's peak memory. Goals: 50 ms and 40 MB
// for the empty window, 50 ms for the 1k sheet. Needs Xvfb; without it the benchmark says so and skips.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One start: the program on the session with `args`, its main window (title holding `title`) found and
// its picture followed until it stands still; the time to its last change and the peak memory then.
struct Start {
    double ms = 0, peak_mb = 0;
    std::string error;
};

// Where the status bar's process monitor shows on a start with `args`, found on an untimed start once its
// window is ready; every start places it alike. Empty when the program shows none.
std::optional<Box> monitor_box(X_session& session, const std::filesystem::path& home,
                               std::vector<std::string> args, const std::string& title,
                               const std::filesystem::path& log) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "run");
    args.insert(args.begin(), bench::program_path.string());
    Display* d = session.display();
    Child_process program;
    if (!program.start(args, bench::program_environment(home, session.name()), log, -1, home))
        return std::nullopt;
    std::optional<Top_window> main;
    wait_until([&] { return (main = bench::main_window(d, program, title)).has_value(); }, 60s);
    std::optional<Box> found;
    if (main)
        for (const Reported_window& r : reported_windows(d, main->id, 30s))
            if (r.cls == "VQProcessMonitor")
                found = r.box;
    program.stop();
    return found;
}

Start start_once(X_session& session, const std::filesystem::path& home, std::vector<std::string> args,
                 const std::string& title, const std::filesystem::path& log,
                 const std::optional<Box>& monitor) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "run");
    args.insert(args.begin(), bench::program_path.string());
    Display* d = session.display();
    Start result;
    const Clock::time_point started = Clock::now();
    Child_process program;
    if (!program.start(args, bench::program_environment(home, session.name()), log, -1, home)) {
        result.error = "the program could not be started";
        return result;
    }
    std::optional<Top_window> main;
    const auto shown = [&] {
        main = bench::main_window(d, program, title);
        return main && distinct_colours(d, main->client) > 3;
    };
    // Asked every 2 ms: the time to the first picture is the figure, and x11test::wait_until's step of
    // 20 ms would be in it. The window's picture is read only once the window is there.
    const Clock::time_point give_up = Clock::now() + 60s;
    bool painted = shown();
    while (!painted && Clock::now() < give_up) {
        std::this_thread::sleep_for(2ms);
        painted = shown();
    }
    if (!painted) {
        result.error = "the main window did not show";
        return result;
    }
    result.ms = bench::ms_to_last_change(
        d, main->client, started, [] { return true; }, 60s, monitor);
    result.peak_mb = bench::peak_mb(program.pid());
    program.stop();
    return result;
}

void run_starts(benchmark::State& state, const std::vector<std::string>& args, const std::string& title,
                const std::filesystem::path& root) {
    X_session session(root, false);
    if (bench::skipped_without_x(state, session))
        return;
    const std::optional<Box> monitor = monitor_box(session, root / "home", args, title, root / "program.log");
    bench::Timings times;
    double peak = 0;
    for (auto _ : state) {
        const Start s = start_once(session, root / "home", args, title, root / "program.log", monitor);
        if (!s.error.empty()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        times.add(state, s.ms);
        peak = std::max(peak, s.peak_mb);
    }
    times.report_median(state, "start_to_painted_median_ms");
    state.counters["peak_mb"] = peak;
}

void BM_StartToThePaintedEmptyWindow(benchmark::State& state) {
    const bench::Scratch scratch("vq-start-bench");
    run_starts(state, {}, "Vorel", scratch.root);
}
BENCHMARK(BM_StartToThePaintedEmptyWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OpenAThousandActivitiesToThePaintedSheet(benchmark::State& state) {
    const bench::Scratch scratch("vq-start-1k-bench");
    const std::filesystem::path project = scratch.root / "start-1k.qvp";
    if (!bench::make_generated_project(bench::program_path, bench::generator_path, 1000, project,
                                       scratch.root)) {
        state.SkipWithError("the project of 1,000 activities could not be made");
        return;
    }
    run_starts(state, {project.string()}, "start-1k", scratch.root);
}
BENCHMARK(BM_OpenAThousandActivitiesToThePaintedSheet)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
