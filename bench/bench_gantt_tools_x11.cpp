// The Gantt column's mouse tools in the whole program on a real X server: a project of 10k activities,
// each linked to the one before, is made by the program unattended and opened; the activities sheet
// takes a click and End brings its Gantt column into view. Then 100 links are drawn by the mouse, each
// from a selected bar's finish handle to the start of a bar a few rows down, and 100 activities are
// drawn with "Insert activity" of the column's menu by drags along the empty ground right of the bars.
// Measured: the time from each release to the last change of the window's picture (median goal:
// 30 ms), and the resident memory the program grew by over the 200 gestures (goal: 2 MB). Needs Xvfb;
// without it the benchmark says so and skips.
#include "bench_x11.h"
#include "gantt_bars.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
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
        return at >= 0 && at < box.w && !px.empty() && px[static_cast<std::size_t>(at)] == x11test::gantt_bar_pixel;
    };
    int at = -1;
    for (int dx = 0; dx < box.w && at < 0; ++dx)
        at = bar(x + dx) ? x + dx : bar(x - dx) ? x - dx : -1;
    if (at < 0)
        return {-1, -1};
    int left = at, right = at;
    while (bar(left - 1))
        --left;
    while (bar(right + 1))
        ++right;
    return {left, right};
}

// How far down a bar's colour runs at x from its top row y (its inside height).
int bar_depth(Display* d, const x11test::Box& box, int x, int y) {
    const std::vector<unsigned long> px = x11test::screen_pixels(d, x11test::Box{box.x + x, box.y + y, 1, 30});
    int depth = 0;
    while (depth < static_cast<int>(px.size()) && px[static_cast<std::size_t>(depth)] == x11test::gantt_bar_pixel)
        ++depth;
    return depth;
}

void BM_GanttToolsOn10kActivities(benchmark::State& state) {
    bench::Opened_project open("vq-gantt-tools-bench", VQ_BENCH_PROGRAM);
    std::string why = open.make(VQ_BENCH_GENERATOR, 10000, "tools10k.qvp");
    if (why.empty())
        why = open.open(true);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["goal_median_ms"] = 30;
    state.counters["goal_grown_mb"] = 2;
    Display* d = open.display();
    x11test::Input& input = open.input();
    const x11test::Box& c = open.client;
    const long pid = static_cast<long>(open.program().pid());

    // The sheet takes the focus and goes to its last column, the Gantt chart.
    input.click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input.key("End");
    std::vector<std::pair<int, int>> tops;
    if (!x11test::wait_bars_still(d, c, 12, tops)) {
        state.SkipWithError("no bars in view");
        return;
    }
    bench::rest(1000ms);
    const double resident_before = resident_mb(pid);
    std::vector<double> link_ms, insert_ms;
    int made_links = 0, made_activities = 0;
    const std::size_t usable = std::min<std::size_t>(tops.size() - 5, 40);

    for (auto _ : state) {
        // 100 links: bar k to the bar 2, 3 or 4 rows down (pairs the project has not linked yet).
        for (int k = 0; k < 100; ++k) {
            const std::pair<int, int> from = tops[static_cast<std::size_t>(k) % usable];
            const std::pair<int, int> to = tops[static_cast<std::size_t>(k) % usable + 2 + static_cast<std::size_t>(k) / usable];
            const std::pair<int, int> run = bar_run(d, c, from.first, from.second);
            const int depth = bar_depth(d, c, (run.first + run.second) / 2, from.second);
            if (run.first < 0 || depth < 2) {
                state.SkipWithError("a bar to link from was not found");
                return;
            }
            // Selected, the bar shows its link handles; the one of its finish stands 12 pixels past it,
            // half way down. (A rest after the click: a press so soon would be a double click.)
            input.click(c.x + (run.first + run.second) / 2, c.y + from.second + depth / 2);
            bench::rest(700ms);
            const int hx = run.second + 14, hy = from.second + depth / 2;
            input.press(c.x + hx, c.y + hy);
            input.move(c.x + hx + 4, c.y + hy + 1);
            input.move(c.x + to.first + 2, c.y + to.second + 3);
            bench::rest(150ms);
            const std::vector<unsigned long> before = x11test::screen_pixels(d, c);
            const Clock::time_point release = release_now(d);
            const double took = bench::ms_to_last_change(
                d, c, release, [&] { return x11test::screen_pixels(d, c) != before; }, 5s);
            link_ms.push_back(took);
            made_links += took < 5000 ? 1 : 0;
            bench::rest(200ms);
        }
        // "Insert activity", the second entry of the column's menu on its ground right of the bars;
        // the tool stays until Escape.
        const int ground_x = c.w - 120;
        const int ground_y = tops[usable / 2].second + 2;
        std::optional<x11test::Top_window> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            std::set<Window> known;
            for (const x11test::Top_window& w : x11test::shown_windows(d, pid))
                known.insert(w.id);
            input.click(c.x + ground_x, c.y + ground_y, 3);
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
        input.click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 2);
        bench::rest(500ms);
        // 100 activities, each drawn along the same stretch of ground (each comes as a new row at the
        // top of the sheet, which is sorted by code and the new ones have none).
        for (int k = 0; k < 100; ++k) {
            const int y = tops[(static_cast<std::size_t>(k) % usable)].second + 2;
            input.press(c.x + ground_x - 60, c.y + y);
            input.move(c.x + ground_x - 56, c.y + y);
            input.move(c.x + ground_x - 20, c.y + y);
            bench::rest(150ms);
            const std::vector<unsigned long> before = x11test::screen_pixels(d, c);
            const Clock::time_point release = release_now(d);
            const double took = bench::ms_to_last_change(
                d, c, release, [&] { return x11test::screen_pixels(d, c) != before; }, 5s);
            insert_ms.push_back(took);
            made_activities += took < 5000 ? 1 : 0;
            bench::rest(200ms);
        }
        input.key("Escape");
        std::vector<double> both = link_ms;
        both.insert(both.end(), insert_ms.begin(), insert_ms.end());
        std::sort(both.begin(), both.end());
        state.SetIterationTime(both[both.size() / 2] / 1000.0);
    }
    bench::rest(1000ms);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<double> both = link_ms;
    both.insert(both.end(), insert_ms.begin(), insert_ms.end());
    state.counters["release_to_painted_median_ms"] = median(both);
    state.counters["link_median_ms"] = median(link_ms);
    state.counters["insert_median_ms"] = median(insert_ms);
    state.counters["links_repainted"] = made_links;
    state.counters["inserts_repainted"] = made_activities;
    state.counters["grown_mb"] = resident_mb(pid) - resident_before;
    state.counters["peak_mb"] = bench::peak_mb(pid);
    open.program().stop();
}
BENCHMARK(BM_GanttToolsOn10kActivities)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
