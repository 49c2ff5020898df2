// Goals: a worker's StepProgress <= 1 us; the balloon's layout of ten messages <= 20 us; the tray
// window's layout of ten messages <= 20 us; the status bar's 100 desktop buttons planned and laid out
// <= 20 us.
#include "desktop/CSystemTrayNotifier.h"
#include "desktop/Desktop_layout.h"
#include "desktop/System_tray_notifier.h"
#include "desktop/User_informer_win32.h"

#include "vqcore/vq_string.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A worker steps a started bar; the frame's own thread carries the steps out.
void BM_worker_step_progress(benchmark::State& state) {
    static User_informer_win32 screen(true);
    if (state.thread_index() == 0)
        screen.StartProgress(vq_string("Saving"), vq_string("big.qvp"), 0, 1 << 30, 0, 0xD77800, 0, 0);
    const vq_string text("step");
    for (auto _ : state)
        screen.StepProgress(1, text);
    if (state.thread_index() == 0)
        screen.StopProgress();
}
BENCHMARK(BM_worker_step_progress)->Threads(1)->Threads(4)->UseRealTime();

int measure(const std::string& text, bool, int width) {
    const int per_line = std::max(1, width / 6);
    return (static_cast<int>(text.size()) + per_line - 1) / per_line * 15;
}

void BM_balloon_layout(benchmark::State& state) {
    System_tray_notifier n;
    for (int i = 0; i < 10; ++i)
        n.add_message(
            "", "Title " + std::to_string(i) + "\nModifiche confermate nel progetto " + std::to_string(i),
            i % 2 ? "go()" : "", -1, -1);
    for (auto _ : state) {
        auto shown = n.shown();
        benchmark::DoNotOptimize(Tray_balloon_layout::measure(shown, measure));
    }
}
BENCHMARK(BM_balloon_layout);

void BM_tray_window_layout(benchmark::State& state) {
    std::vector<SIZE> sizes(10, SIZE{180, 13});
    std::vector<bool> icons(10, true);
    const RECT screen{0, 0, 1920, 1080};
    for (auto _ : state)
        benchmark::DoNotOptimize(Tray_window_layout::compute(sizes, icons, screen, screen));
}
BENCHMARK(BM_tray_window_layout);

} // namespace

// A hundred opened items of five types on a status bar too narrow for them all: the types that occur most
// are folded into one button each until the row has room, then the buttons are placed.
void BM_hundred_desktop_buttons(benchmark::State& state) {
    static const char* const types[] = {"Activity", "Resource", "Location", "Calendar", "Link"};
    std::vector<desktop_layout::Entry> entries;
    for (long i = 0; i < 100; ++i)
        entries.push_back({i + 1, types[i % 5], i + 1});
    const int pane_right = 1200;
    for (auto _ : state) {
        const std::vector<std::vector<long>> buttons =
            desktop_layout::plan_buttons(entries, pane_right - desktop_layout::band_left);
        const desktop_layout::Row row =
            desktop_layout::lay_out(static_cast<int>(buttons.size()), pane_right, 20, true);
        benchmark::DoNotOptimize(row.rects.data());
    }
}
BENCHMARK(BM_hundred_desktop_buttons);

BENCHMARK_MAIN();
