// A planner's first project, timed on a real X server: the program starts with a fresh home, a blank
// project is made from the start sheet, five activities are typed into its sheet with their durations
// and picked predecessors, and Ctrl+S saves it under a typed name. Measured: the wall time from the
// program's start to the saved file, and the time from a key press in the sheet to the painted change
// (goal: 30 ms or less). Needs Xvfb; without it the benchmarks say so and skip.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "planner_journey.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace x11test;
using namespace std::chrono_literals;

std::optional<Top_window> wait_for(Display* d, long pid, const std::function<bool(const Top_window&)>& pred) {
    std::optional<Top_window> found;
    wait_until([&] {
        for (const Top_window& w : shown_windows(d, pid))
            if (pred(w)) {
                found = w;
                return true;
            }
        return false;
    });
    return found;
}

std::set<Window> ids_of(Display* d, long pid) {
    std::set<Window> ids;
    for (const Top_window& w : shown_windows(d, pid))
        ids.insert(w.id);
    return ids;
}

std::optional<Top_window> wait_new(Display* d, long pid, const std::set<Window>& known) {
    return wait_for(d, pid, [&](const Top_window& w) { return known.count(w.id) == 0; });
}

bool wait_gone(Display* d, long pid, Window id) {
    return wait_until([&] { return !look_again(d, pid, id).has_value(); });
}

// The program up to its new blank project, the sheet clicked; the main window, or nullopt.
std::optional<Top_window> new_blank_project(Display* d, Input& input, Child_process& program) {
    const long pid = program.pid();
    std::optional<Top_window> main =
        wait_for(d, pid, [](const Top_window& w) { return !w.override_redirect; });
    if (!main)
        return std::nullopt;
    const std::optional<Top_window> start = wait_new(d, pid, {main->id});
    if (!start)
        return std::nullopt;
    input.key("Escape");
    if (!wait_gone(d, pid, start->id))
        return std::nullopt;
    input.key("ctrl+n");
    const std::optional<Top_window> sheet = wait_new(d, pid, {main->id});
    if (!sheet)
        return std::nullopt;
    input.key("Return");
    if (!wait_gone(d, pid, sheet->id))
        return std::nullopt;
    main = look_again(d, pid, main->id);
    if (!main)
        return std::nullopt;
    const int x = main->client.x + main->client.w * 3 / 4;
    if (!wait_until([&] { return distinct_colours(d, Box{x - 100, main->client.y + 40, 200, 60}) > 2; }))
        return std::nullopt;
    input.click(x, main->client.y + main->client.h / 2);
    return main;
}

bool type_activities(Display* d, Input& input, long pid) {
    for (std::size_t i = 0; i < journey_activities.size(); ++i) {
        input.key("F3");
        input.key("Home");
        type_journey_activity(input, i);
        if (predecessor_key(i).empty())
            continue;
        const std::set<Window> known = ids_of(d, pid);
        input.type(predecessor_key(i));
        const std::optional<Top_window> list = wait_new(d, pid, known);
        if (!list)
            return false;
        input.key("Return");
        if (!wait_gone(d, pid, list->id))
            return false;
    }
    return true;
}

// An X server of its own and a fresh home, on which start() runs the program; why not, when it fails.
struct Journey_run {
    const bench::Scratch scratch{"vq-journey-bench"};
    X_session session{scratch.root, false};
    Child_process program;
    std::optional<Input> input;
    std::string start() {
        if (!session.error().empty())
            return "no X session: " + session.error();
        if (!program.start({bench::program_path.string()},
                           bench::program_environment(scratch.root / "home", session.name()),
                           scratch.root / "program.log", -1, scratch.root / "home"))
            return "the program could not be started";
        input.emplace(session.display());
        return {};
    }
    // start(), then a new blank project with the journey's activities typed into it: its main window;
    // none, with the benchmark skipped saying why (`why` when the typing failed), when a step failed.
    std::optional<Top_window> filled_project(benchmark::State& state, const char* why) {
        if (const std::string error = start(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return std::nullopt;
        }
        std::optional<Top_window> main = new_blank_project(session.display(), *input, program);
        if (!main || !type_activities(session.display(), *input, program.pid())) {
            state.SkipWithError(why);
            return std::nullopt;
        }
        return main;
    }
};

void BM_PlannerJourneyStartToSavedFile(benchmark::State& state) {
    for (auto _ : state) {
        Journey_run run;
        const auto begin = std::chrono::steady_clock::now();
        if (!run.filled_project(state, "the journey stopped before the activities were typed"))
            return;
        Display* d = run.session.display();
        Input& input = *run.input;
        Child_process& program = run.program;
        const std::filesystem::path& root = run.scratch.root;
        const std::set<Window> known = ids_of(d, program.pid());
        input.key("ctrl+s");
        const std::optional<Top_window> save = wait_new(d, program.pid(), known);
        if (!save) {
            state.SkipWithError("Ctrl+S did not ask for a name");
            return;
        }
        input.type("journey");
        input.key("Return");
        std::filesystem::path saved;
        const bool written = wait_until([&] {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->path().filename() == "journey.qvp")
                    saved = it->path();
            return !saved.empty() && std::filesystem::file_size(saved, ec) > 0;
        });
        const auto end = std::chrono::steady_clock::now();
        if (!written) {
            state.SkipWithError("no journey.qvp was written");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        program.stop();
    }
}
BENCHMARK(BM_PlannerJourneyStartToSavedFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Down and Up in turn move the current row between the first two activities; each press is timed until
// the sheet's pixels around those rows change on the screen.
void BM_KeyPressToPaintedCell(benchmark::State& state) {
    Journey_run run;
    const std::optional<Top_window> main = run.filled_project(state, "the sheet could not be filled");
    if (!main)
        return;
    Display* d = run.session.display();
    Input& input = *run.input;
    input.key("ctrl+Home");
    // The rows' band of the sheet: right of the explorer, from below the header.
    const Box band{main->client.x + main->client.w / 3, main->client.y, main->client.w * 2 / 3,
                   std::min(main->client.h, 260)};
    const unsigned down_key = XKeysymToKeycode(d, XK_Down), up_key = XKeysymToKeycode(d, XK_Up);
    bool down = true;
    for (auto _ : state) {
        const std::vector<unsigned long> before = screen_pixels(d, band);
        // The press alone is timed; the release follows once the change is on the screen.
        const unsigned key = down ? down_key : up_key;
        down = !down;
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XFlush(d);
        const auto pressed = std::chrono::steady_clock::now();
        bool changed = false;
        while (!changed && std::chrono::steady_clock::now() - pressed < 2s)
            changed = screen_pixels(d, band) != before;
        const auto painted = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XFlush(d);
        if (!changed) {
            state.SkipWithError("the key changed nothing on the screen");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - pressed).count());
        // The next press starts from a settled screen.
        wait_until([&] { return false; }, 100ms);
    }
    run.program.stop();
}
BENCHMARK(BM_KeyPressToPaintedCell)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
