// What the whole-program benchmarks on an X server share: the environment they start the program in,
// the generated project and the start itself, the window's parts once open, and the timing of a
// repaint.
#pragma once

#include "bench_scratch.h"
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
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h> // environ

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace bench {

// The program the benchmark runs: the one built with it, or the one VQ_BENCH_OTHER_PROGRAM names (an
// older build, timed in turn with this one).
inline std::filesystem::path program_under_test(const char* built) {
    const char* other = std::getenv("VQ_BENCH_OTHER_PROGRAM");
    return other != nullptr && *other != '\0' ? std::filesystem::path(other) : std::filesystem::path(built);
}

#ifdef VQ_BENCH_PROGRAM
// The program this benchmark runs, of those the build names (program_under_test).
inline const std::filesystem::path program_path = program_under_test(VQ_BENCH_PROGRAM);
#endif
#ifdef VQ_BENCH_GENERATOR
// The script that generates the benchmark's projects.
inline const std::filesystem::path generator_path = VQ_BENCH_GENERATOR;
#endif

// This process's environment without its display, home and toolkit settings, then a fresh home with
// its private run folder, and the display (none: offscreen).
inline std::vector<std::string> program_environment(const std::filesystem::path& home,
                                                    const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool own = false;
        for (const char* name :
             {"QT_QPA_PLATFORM=", "HOME=", "XDG_", "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="})
            own = own || entry.rfind(name, 0) == 0;
        if (!own)
            env.push_back(x11test::child_environment_entry(entry));
    }
    env.insert(env.end(), {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string()});
    if (display.empty())
        env.push_back("QT_QPA_PLATFORM=offscreen");
    else
        env.insert(env.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    return env;
}

// Makes a project of `activities` activities with the generator script, unattended, in the scratch
// folder's home; false when the run failed.
inline bool make_generated_project(const std::filesystem::path& program,
                                   const std::filesystem::path& generator, long activities,
                                   const std::filesystem::path& project,
                                   const std::filesystem::path& scratch_root) {
    using namespace std::chrono_literals;
    const std::filesystem::path home = scratch_root / "home";
    x11test::Child_process maker;
    return maker.start({program.string(), "-e", "n = " + std::to_string(activities) + "\n", "-ef",
                        generator.string(), "-sa", project.string(), "-q"},
                       program_environment(home, {}), scratch_root / "make.log", -1, home) &&
           maker.wait_for_exit(600s) == 0;
}

// Skips the benchmark, saying why, when the session has no X server; answers whether it did.
inline bool skipped_without_x(benchmark::State& state, const x11test::X_session& session) {
    if (session.error().empty())
        return false;
    state.SkipWithError(("no X session: " + session.error()).c_str());
    return true;
}

// Starts the program with the project on the X session, in the scratch folder's home, writing its
// log there; false when it could not be started.
inline bool start_program(x11test::Child_process& program, const std::filesystem::path& program_path,
                          const std::filesystem::path& project, const x11test::X_session& session,
                          const std::filesystem::path& scratch_root) {
    const std::filesystem::path home = scratch_root / "home";
    return program.start({program_path.string(), project.string()}, program_environment(home, session.name()),
                         scratch_root / "program.log", -1, home);
}

// An X server of the benchmark's own and, once started, the program on it with a project.
struct Program_on_display {
    explicit Program_on_display(const std::filesystem::path& scratch_root) : session(scratch_root, false) {}
    // Why the benchmark cannot run (no X server, or the program did not start); empty when it can.
    std::string start(const std::filesystem::path& program_path, const std::filesystem::path& project,
                      const std::filesystem::path& scratch_root) {
        if (!session.error().empty())
            return "no X session: " + session.error();
        if (!start_program(program, program_path, project, session, scratch_root))
            return "the program could not be started";
        return {};
    }
    x11test::X_session session;
    x11test::Child_process program;
};

// The program's main window once shown: its top-level window whose title holds the text.
inline std::optional<x11test::Top_window> main_window(Display* d, const x11test::Child_process& program,
                                                      std::string_view title) {
    std::optional<x11test::Top_window> main;
    for (const x11test::Top_window& w : x11test::shown_windows(d, program.pid()))
        if (!w.override_redirect && w.title.find(title) != std::string::npos)
            main = w;
    return main;
}

inline double ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Lets the program work undisturbed for a while.
inline void rest(std::chrono::milliseconds pause) {
    x11test::wait_until([] { return false; }, pause);
}

// Presses and releases the first button at once where the pointer is: the time of the press, to time
// from it (Input::click rests between the halves, and that rest would be timed as the program's).
inline std::chrono::steady_clock::time_point press_now(Display* d) {
    const auto at = std::chrono::steady_clock::now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    return at;
}

// One notch of the wheel where the pointer is, as a wheel sends it (its press and release at once, with
// no pause between nor before them), and the time it was sent.
inline std::chrono::steady_clock::time_point wheel_now(Display* d, bool towards_user) {
    const unsigned button = towards_user ? 5 : 4;
    const auto at = std::chrono::steady_clock::now();
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XFlush(d);
    return at;
}

// From the event: waits until `changed` holds (up to the limit), then until the box's picture stands
// still for half a second; the time from the event to its last change, in ms. The screen is read
// every millisecond: a coarser wait would add its own step to every figure.
// A live display inside the box (the status bar's process monitor) can be left out of the picture with
// `ignored`: its own changes then are not the wait.
template <class Pred>
double ms_to_last_change(Display* d, const x11test::Box& box, std::chrono::steady_clock::time_point event,
                         Pred changed, std::chrono::milliseconds limit = std::chrono::seconds(60),
                         const std::optional<x11test::Box>& ignored = std::nullopt) {
    using namespace std::chrono_literals;
    const auto picture = [&] {
        std::vector<unsigned long> pixels = x11test::screen_pixels(d, box);
        if (ignored && pixels.size() == static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h))
            for (int y = std::max(ignored->y, box.y); y < std::min(ignored->bottom(), box.bottom()); ++y)
                for (int x = std::max(ignored->x, box.x); x < std::min(ignored->right(), box.right()); ++x)
                    pixels[static_cast<std::size_t>(y - box.y) * static_cast<std::size_t>(box.w) +
                           static_cast<std::size_t>(x - box.x)] = 0;
        return pixels;
    };
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!changed() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
    auto change = std::chrono::steady_clock::now();
    std::vector<unsigned long> last = picture();
    while (std::chrono::steady_clock::now() - change < 500ms) {
        std::vector<unsigned long> now = picture();
        if (now != last) {
            change = std::chrono::steady_clock::now();
            last = std::move(now);
        }
    }
    return ms(std::max(change, event) - event);
}

// The same, once the box's picture differs from `before`, read before the event.
inline double ms_to_repainted(Display* d, const x11test::Box& box,
                              std::chrono::steady_clock::time_point event,
                              const std::vector<unsigned long>& before) {
    return ms_to_last_change(d, box, event, [&] { return x11test::screen_pixels(d, box) != before; });
}

// The most resident memory the process has had, in MB (0 when it cannot be read).
inline double peak_mb(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// The iterations' times: each given to the benchmark as the iteration's own, their median as a counter.
class Timings {
public:
    void add(benchmark::State& state, double took_ms) {
        state.SetIterationTime(took_ms / 1000.0);
        m_ms.push_back(took_ms);
    }
    void report_median(benchmark::State& state, const char* counter) {
        std::sort(m_ms.begin(), m_ms.end());
        if (!m_ms.empty())
            state.counters[counter] = m_ms[m_ms.size() / 2];
    }

private:
    std::vector<double> m_ms;
};

// A generated project open in the program on an X server of the benchmark's own, in a scratch folder
// removed at the end: where the window, the explorer's tree and the page beside it lie.
class Opened_project {
public:
    Opened_project(const std::string& scratch_prefix, std::filesystem::path program)
        : m_program_path(std::move(program)), m_scratch(scratch_prefix), m_screen(m_scratch.root) {}

    // Makes the project `file_name` (without its folder) of that many activities with the generator; with
    // `may_be_given`, VQ_CHART_BENCH_PROJECT names a saved project to take instead. Empty when made, else
    // why not.
    std::string make(const std::filesystem::path& generator, long activities, const std::string& file_name,
                     bool may_be_given = false) {
        project = m_scratch.root / file_name;
        if (const char* given = may_be_given ? std::getenv("VQ_CHART_BENCH_PROJECT") : nullptr) {
            project = given;
            return {};
        }
        if (!make_generated_project(m_program_path, generator, activities, project, m_scratch.root))
            return "the project of " + std::to_string(activities) + " activities could not be made";
        return {};
    }

    // make, then open; false, with the benchmark skipped saying why, when either fails.
    bool ready(benchmark::State& state, const std::filesystem::path& generator, long activities,
               const std::string& file_name, bool painted_page, bool may_be_given = false) {
        std::string why = make(generator, activities, file_name, may_be_given);
        if (why.empty())
            why = open(painted_page);
        if (why.empty())
            return true;
        state.SkipWithError(why.c_str());
        return false;
    }

    // Starts the program on the project and waits until its window shows the explorer's tree with its
    // chosen entry and, with `painted_page`, a painted page beside it; the time that took is shown_ms.
    // Empty when shown, else why not.
    std::string open(bool painted_page) {
        using namespace std::chrono_literals;
        const auto started = std::chrono::steady_clock::now();
        if (const std::string why = m_screen.start(m_program_path, project, m_scratch.root); !why.empty())
            return why;
        m_input.emplace(display());
        const std::string title = project.stem().string();
        std::optional<x11test::Top_window> main;
        std::optional<std::pair<int, int>> first;
        std::optional<x11test::Box> list;
        const bool shown = x11test::wait_until(
            [&] {
                main = main_window(display(), m_screen.program, title);
                if (!main)
                    return false;
                const x11test::Box& c = main->client;
                // The explorer's list of pages where the program reports it, whatever stands left of it;
                // its chosen entry is looked for right of the entries' texts.
                list = pages_list(*main);
                if (!list)
                    return false;
                first = x11test::highlighted_run(display(), *list, std::max(0, list->w - 40));
                return first.has_value() &&
                       (!painted_page ||
                        x11test::distinct_colours(display(), x11test::Box{list->right() + 10, c.y + 40,
                                                                          c.right() - list->right() - 10,
                                                                          c.h - 60}) > 3);
            },
            600s);
        if (!shown)
            return "the project did not show";
        shown_ms = ms(std::chrono::steady_clock::now() - started);
        client = main->client;
        tree = *list;
        page = {list->right() + 10, client.y + 40, client.right() - list->right() - 10, client.h - 60};
        m_first_entry_top = first->first;
        m_entry_h = first->second;
        return {};
    }

    // The middle of the tree's entry, counted from 0 at the top, in screen coordinates.
    int entry_y(int entry) const { return tree.y + m_first_entry_top + entry * m_entry_h + m_entry_h / 2; }
    // The explorer's list of the repository's pages in the top window, as the program reports it.
    std::optional<x11test::Box> pages_list(const x11test::Top_window& main) {
        using namespace std::chrono_literals;
        for (const x11test::Reported_window& r : x11test::reported_windows(display(), main.id, 2s))
            if (r.cls == "ListBox" && r.id == page_list_id && r.box.w > 0 && r.box.h > 0)
                return r.box;
        return std::nullopt;
    }
    static constexpr int page_list_id = 0xE8F1;
    Display* display() { return m_screen.session.display(); }
    x11test::Input& input() { return *m_input; }
    x11test::Child_process& program() { return m_screen.program; }
    const std::filesystem::path& scratch_root() const { return m_scratch.root; }

    std::filesystem::path project;
    double shown_ms = 0;
    x11test::Box client, tree, page;

private:
    std::filesystem::path m_program_path;
    Scratch m_scratch;
    Program_on_display m_screen;
    std::optional<x11test::Input> m_input;
    int m_first_entry_top = 0;
    int m_entry_h = 0;
};

} // namespace bench
