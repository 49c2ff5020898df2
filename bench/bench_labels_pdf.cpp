// A label layout of 1,000 bar codes printed to PDF, timed on a real X server: a project whose layout
// holds 1,000 Code 128 labels is made by the program unattended and opened; its "Labels" page is
// chosen, "Print" is taken from the drawing's context menu, and the time from the confirmation of the
// PDF's place to the written file is measured (goal: 2 s). Needs Xvfb; without it the benchmark says so
// and skips.
#include "bench_scratch.h"
#include "bench_x11.h"
#include "x_session.h"
#include "x_windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::filesystem::path program_path = VQ_BENCH_PROGRAM;
const std::filesystem::path generator_path = VQ_BENCH_GENERATOR;

void BM_PrintALayoutOfAThousandLabelsToPdf(benchmark::State& state) {
    const bench::Scratch scratch("vq-labels-bench");
    const std::filesystem::path project = scratch.root / "labels-1000.qvp";
    const std::filesystem::path pdf = scratch.root / "labels-1000-LabelsLayout.pdf";
    if (!bench::make_generated_project(program_path, generator_path, 1000, project, scratch.root)) {
        state.SkipWithError("the project of 1,000 labels could not be made");
        return;
    }
    bench::Program_on_display screen(scratch.root);
    if (const std::string why = screen.start(program_path, project, scratch.root); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Display* d = screen.session.display();
    Input input(d);
    Child_process& program = screen.program;
    std::optional<Top_window> main;
    std::optional<std::pair<int, int>> first;
    const bool opened = wait_until(
        [&] {
            main = bench::main_window(d, program, "labels-1000");
            if (!main)
                return false;
            const Box& c = main->client;
            first = highlighted_run(d, Box{c.x, c.y + 30, 140, c.h - 30}, 110);
            return first.has_value();
        },
        120s);
    if (!opened) {
        state.SkipWithError("the project did not show");
        return;
    }
    const Box& c = main->client;
    const Box tree{c.x, c.y + 30, 140, c.h - 30};
    const Box page{c.x + 150, c.y + 40, c.w - 150, c.h - 60};
    const int entry_h = first->second;
    // "Labels" is the tenth entry of the project's tree.
    input.click(tree.x + 30, tree.y + first->first + 9 * entry_h + entry_h / 2);
    // The layout's ruler (light blue, as nothing else on the window) marks the drawing.
    constexpr unsigned long ruler_colour = 0xC8E6FF;
    Extent ruler;
    if (!wait_until(
            [&] {
                ruler = colour_extent(d, page, ruler_colour);
                return ruler.count > 100;
            },
            60s)) {
        state.SkipWithError("the labels page did not show");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        std::error_code ignored;
        std::filesystem::remove(pdf, ignored);
        std::set<Window> known;
        for (const Top_window& w : shown_windows(d, program.pid()))
            known.insert(w.id);
        // The context menu of the drawing, "Print", and the place proposed beside the project.
        input.click(ruler.left + 40, ruler.bottom + 120, 3);
        wait_until([] { return false; }, 200ms);
        input.key("p");
        std::optional<Top_window> ask;
        wait_until(
            [&] {
                for (const Top_window& w : shown_windows(d, program.pid()))
                    if (known.count(w.id) == 0 && w.title == "Stampa su file PDF")
                        ask = w;
                return ask.has_value();
            },
            30s);
        if (!ask) {
            state.SkipWithError("Print did not ask where the PDF goes");
            break;
        }
        input.move(ask->client.x + ask->client.w / 2, ask->client.y + ask->client.h / 2);
        wait_until([] { return false; }, 200ms);
        const Clock::time_point confirmed = Clock::now();
        input.key("Return");
        // The PDF is written beside and renamed over: it is whole once it is there.
        if (!wait_until([&] { return std::filesystem::exists(pdf); }, 60s)) {
            state.SkipWithError("no PDF was written");
            break;
        }
        const double took = bench::ms(Clock::now() - confirmed);
        state.SetIterationTime(took / 1000.0);
        times.push_back(took);
        state.counters["pdf_kb"] = static_cast<double>(std::filesystem::file_size(pdf, ignored)) / 1024.0;
        wait_until([] { return false; }, 300ms);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["confirm_to_pdf_median_ms"] = times[times.size() / 2];
    program.stop();
}
BENCHMARK(BM_PrintALayoutOfAThousandLabelsToPdf)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
