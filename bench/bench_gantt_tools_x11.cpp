// The Gantt column's mouse tools in the whole program on a real X server: a project of 10k activities,
// each linked to the one before, is made by the program unattended and opened; the activities sheet
// takes a click and End brings its Gantt column into view. Then 100 links are drawn by the mouse, each
// from a selected bar's finish handle to the start of a bar a few rows down (a page further down the
// sheet each time, as the rows a link opens fill the view), and 100 activities are
// drawn with "Insert activity" of the column's menu by drags along the empty ground right of the bars.
// Each gesture starts on a still window. Measured: the time from each release to the window's
// picture showing the result (median goal: 30 ms), and to its last change once it stood still (what
// followed the gesture settled); the first change in the Gantt column away from the scroll bars and
// the status line (the bars' highlight, lit by the gesture's moves, fades in steps for seconds); and
// the resident memory the program grew by over the 200 gestures (goal: 2 MB). VQ_BENCH_GESTURES sets fewer gestures of each kind; VQ_BENCH_SHOTS a folder for
// screenshots of the steps. Needs Xvfb; without it the benchmark says so and skips.
#include "bench_x11.h"
#include "gantt_bars.h"
#include "x11_screen_reader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The resident memory of the process now, in MB (0 when it cannot be read).
double resident_mb(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// With VQ_BENCH_SHOTS naming a folder, the screen at a step of the run, for a look afterwards.
void shot(Display* d, const char* name) {
    if (const char* folder = std::getenv("VQ_BENCH_SHOTS"))
        x11test::save_screen_png(d, std::filesystem::path(folder) / (std::string(name) + ".png"));
}

// Waits until the reader's picture stood still for `still` (at most `limit`).
void settle(bench::Screen_reader& screen, std::chrono::milliseconds still = 300ms,
            std::chrono::seconds limit = 30s) {
    const auto give_up = Clock::now() + limit;
    screen.read();
    auto since = Clock::now();
    while (Clock::now() - since < still && Clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
        if (screen.read())
            since = Clock::now();
    }
}

// From the event: the time to the first change of the reader's picture from its last reading (taken
// before the event: the gesture's result painted; the limit when none came), to the first change of its
// inner part, and to its last change once it stood still for half a second (what followed it settled),
// in ms.
struct Repaint_times {
    double first = 0, inner = 0, last = 0;
    bool changed = false;
};
Repaint_times repaint_times(bench::Screen_reader& screen, Clock::time_point event,
                            std::chrono::seconds limit = 5s) {
    Repaint_times t;
    bool inner = false;
    auto change = event;
    while (Clock::now() - event < limit) {
        if (screen.read()) {
            change = Clock::now();
            if (!t.changed) {
                t.changed = true;
                t.first = bench::ms(change - event);
            }
            if (!inner && screen.inner_changed()) {
                inner = true;
                t.inner = bench::ms(change - event);
            }
        } else if (t.changed && Clock::now() - change >= 500ms) {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    t.last = bench::ms(change - event);
    if (!t.changed)
        t.first = t.last = bench::ms(Clock::now() - event);
    if (!inner)
        t.inner = t.last;
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Lets the first button go where the pointer is: the time of the release.
Clock::time_point release_now(Display* d) {
    const auto at = Clock::now();
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    return at;
}

// The bar run through row y of the box nearest x: its left and right ends; {-1, -1} when none.
std::pair<int, int> bar_run(Display* d, const x11test::Box& box, int x, int y) {
    const std::vector<unsigned long> px = x11test::screen_pixels(d, x11test::Box{box.x, box.y + y, box.w, 1});
    const auto bar = [&](int at) {
        return at >= 0 && at < box.w && !px.empty() &&
               px[static_cast<std::size_t>(at)] == x11test::gantt_bar_pixel;
    };
    int at = -1;
    for (int dx = 0; dx < box.w && at < 0; ++dx)
        at = bar(x + dx) ? x + dx : bar(x - dx) ? x - dx : -1;
    if (at < 0)
        return {-1, -1};
    // A link's line may cross the bar (an activity linked to the one before that ends after it
    // starts): the bar runs on past a gap that narrow.
    constexpr int line_width = 4;
    const auto bar_within = [&](int from, int step) {
        for (int d = 1; d <= line_width; ++d)
            if (bar(from + d * step))
                return from + d * step;
        return from;
    };
    int left = at, right = at;
    for (int next = bar_within(left, -1); next != left; next = bar_within(left, -1))
        left = next;
    for (int next = bar_within(right, 1); next != right; next = bar_within(right, 1))
        right = next;
    return {left, right};
}

// The bar's frame below its top row y at x: how far down its bottom edge lies (0 when not found).
int bar_depth(Display* d, const x11test::Box& box, int x, int y) {
    const std::vector<unsigned long> px =
        x11test::screen_pixels(d, x11test::Box{box.x + x, box.y + y, 1, 30});
    for (int j = 1; j < static_cast<int>(px.size()); ++j)
        if (px[static_cast<std::size_t>(j)] == 0x1E325Au) // RGB(30, 50, 90), the frame
            return j;
    return 0;
}

void BM_GanttToolsOn10kActivities(benchmark::State& state) {
    bench::Opened_project open("vq-gantt-tools-bench", VQ_BENCH_PROGRAM);
    if (!open.ready(state, VQ_BENCH_GENERATOR, 10000, "tools10k.qvp", true))
        return;
    state.counters["goal_median_ms"] = 30;
    state.counters["goal_grown_mb"] = 2;
    const int gestures = std::getenv("VQ_BENCH_GESTURES") ? std::atoi(std::getenv("VQ_BENCH_GESTURES")) : 100;
    Display* d = open.display();
    x11test::Input& input = open.input();
    const x11test::Box& c = open.client;
    const long pid = static_cast<long>(open.program().pid());

    // The sheet takes the focus and goes to its last column, the Gantt chart.
    input.click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input.key("End");
    // The Gantt column, right of the sheet's other columns (the explorer's blue icons stay out).
    const x11test::Box g{c.x + c.w * 3 / 5, c.y, c.w - c.w * 3 / 5, c.h};
    // The whole window is read for the first change after a release; the Gantt column's part away from
    // the frame's scroll bars and the status line is told apart: the bars' highlight, lit by the
    // gesture's moves, fades in steps for seconds, and a step can come before the gesture's result.
    bench::Screen_reader screen(d, c, x11test::Box{g.x, g.y, g.w - 40, g.h - 60});
    std::vector<std::pair<int, int>> tops;
    const bool in_view = x11test::wait_bars_still(d, g, 12, tops);
    shot(d, "gantt-in-view");
    if (!in_view) {
        state.SkipWithError("no bars in view");
        return;
    }
    settle(screen, 1000ms);
    const double resident_before = resident_mb(pid);
    std::vector<double> link_first, link_last, insert_first, insert_last, link_inner, insert_inner;
    // One reading of the window's picture: the step at which a repaint can be seen.
    std::vector<double> polls;
    int unchanged = 0;

    for (auto _ : state) {
        // Links from bar k to the bar 2, 3 or 4 rows down (pairs the project has not linked yet).
        for (int k = 0; k < gestures; ++k) {
            settle(screen);
            tops = x11test::bar_tops(d, g);
            const std::size_t usable = tops.size() > 8 ? std::min<std::size_t>(tops.size() - 5, 40) : 0;
            if (usable == 0) {
                state.SkipWithError("too few bars in view");
                return;
            }
            const std::pair<int, int> from = tops[static_cast<std::size_t>(k) % usable];
            const std::pair<int, int> to =
                tops[static_cast<std::size_t>(k) % usable + 2 + static_cast<std::size_t>(k) / usable % 3];
            const std::pair<int, int> run = bar_run(d, g, from.first, from.second);
            const int depth = bar_depth(d, g, run.first + (run.second - run.first) / 4, from.second);
            if (run.first < 0 || depth < 2) {
                state.SkipWithError("a bar to link from was not found");
                return;
            }
            // Selected, the bar shows its link handles; the one of its finish stands 12 pixels past it,
            // half way down. (A rest after the click: a press so soon would be a double click.)
            input.click(g.x + (run.first + run.second) / 2, g.y + from.second + depth / 2);
            bench::rest(700ms);
            const int hx = run.second + 14, hy = (2 * from.second - 1 + depth) / 2;
            input.press(g.x + hx, g.y + hy);
            input.move(g.x + hx + 4, g.y + hy + 1);
            input.move(g.x + to.first + 2, g.y + to.second + 3);
            bench::rest(150ms);
            if (k == 0)
                shot(d, "link-mid-drag");
            const auto poll_start = Clock::now();
            screen.read();
            polls.push_back(bench::ms(Clock::now() - poll_start));
            const Repaint_times t = repaint_times(screen, release_now(d), 15s);
            link_first.push_back(t.first);
            link_inner.push_back(t.inner);
            link_last.push_back(t.last);
            unchanged += t.changed ? 0 : 1;
            if (k == 0)
                shot(d, "link-made");
            // A link drawn opens its two activities on their link rows, which push the bars below out
            // of view: the next link is drawn a page further down, among activities not opened yet.
            settle(screen);
            input.key("Next");
        }
        settle(screen);
        shot(d, "links-made");
        // New activities come at the top of the sheet (sorted by code: the new ones have none): the
        // inserts are drawn there, where their rows show (the first row, then the Gantt column again).
        input.key("ctrl+Home");
        input.key("End");
        settle(screen);
        // "Insert activity", the second entry of the column's menu on its ground right of the bars;
        // the tool stays until Escape.
        tops = x11test::bar_tops(d, g);
        if (tops.size() < 8) {
            state.SkipWithError("too few bars in view");
            return;
        }
        const int ground_x = g.w - 120;
        std::optional<x11test::Top_window> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            std::set<Window> known;
            for (const x11test::Top_window& w : x11test::shown_windows(d, pid))
                known.insert(w.id);
            input.click(g.x + ground_x, g.y + tops[4].second + 2, 3);
            x11test::wait_until(
                [&] {
                    for (const x11test::Top_window& w : x11test::shown_windows(d, pid))
                        if (!known.count(w.id))
                            menu = w;
                    return menu.has_value();
                },
                4s);
        }
        if (!menu) {
            state.SkipWithError("no menu on the Gantt column");
            return;
        }
        shot(d, "gantt-menu");
        input.click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 2);
        // Activities drawn along the same stretch of ground in the rows below the header (each comes
        // as a new row at the top of the sheet, sorted by code: the new ones have none).
        for (int k = 0; k < gestures; ++k) {
            settle(screen);
            const int y = tops[4 + static_cast<std::size_t>(k) % 8].second + 2;
            input.press(g.x + ground_x - 60, g.y + y);
            input.move(g.x + ground_x - 56, g.y + y);
            input.move(g.x + ground_x - 20, g.y + y);
            bench::rest(150ms);
            if (k == 0)
                shot(d, "insert-mid-drag");
            const auto poll_start = Clock::now();
            screen.read();
            polls.push_back(bench::ms(Clock::now() - poll_start));
            const Repaint_times t = repaint_times(screen, release_now(d), 15s);
            insert_first.push_back(t.first);
            insert_inner.push_back(t.inner);
            insert_last.push_back(t.last);
            unchanged += t.changed ? 0 : 1;
            if (k == 0)
                shot(d, "inserted");
        }
        input.key("Escape");
        settle(screen);
        shot(d, "inserts-made");
        std::vector<double> both = link_first;
        both.insert(both.end(), insert_first.begin(), insert_first.end());
        state.SetIterationTime(median(both) / 1000.0);
    }
    settle(screen, 1000ms);
    std::vector<double> both = link_first;
    both.insert(both.end(), insert_first.begin(), insert_first.end());
    state.counters["release_to_painted_median_ms"] = median(both);
    state.counters["link_painted_median_ms"] = median(link_first);
    state.counters["insert_painted_median_ms"] = median(insert_first);
    state.counters["link_gantt_painted_median_ms"] = median(link_inner);
    state.counters["insert_gantt_painted_median_ms"] = median(insert_inner);
    state.counters["link_settled_median_ms"] = median(link_last);
    state.counters["insert_settled_median_ms"] = median(insert_last);
    state.counters["gestures_unpainted"] = unchanged;
    state.counters["poll_median_ms"] = median(polls);
    state.counters["grown_mb"] = resident_mb(pid) - resident_before;
    state.counters["peak_mb"] = bench::peak_mb(pid);
    open.program().stop();
}
BENCHMARK(BM_GanttToolsOn10kActivities)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
