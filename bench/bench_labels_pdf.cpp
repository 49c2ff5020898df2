// A label layout of 1,000 bar codes printed to PDF, timed on a real X server: a project whose layout
// holds 1,000 Code 128 labels is made by the program unattended and opened; its "Labels" page is
// chosen, "Print" is taken from the drawing's context menu, and the time from the confirmation of the
// PDF's place to the written file is measured (goal: 2 s). Needs Xvfb; without it the benchmark says so
// and skips.
#include "bench_x11.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace x11test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void BM_PrintALayoutOfAThousandLabelsToPdf(benchmark::State& state) {
    bench::Opened_project open("vq-labels-bench", VQ_BENCH_PROGRAM);
    if (!open.ready(state, VQ_BENCH_GENERATOR, 1000, "labels-1000.qvp", false))
        return;
    const std::filesystem::path pdf = open.scratch_root() / "labels-1000-LabelsLayout.pdf";
    Display* d = open.display();
    Input& input = open.input();
    Child_process& program = open.program();
    const Box& page = open.page;
    // "Labels" is the tenth entry of the project's tree.
    input.click(open.tree.x + 30, open.entry_y(9));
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
    bench::Timings times;
    for (auto _ : state) {
        std::error_code ignored;
        std::filesystem::remove(pdf, ignored);
        std::set<Window> known;
        for (const Top_window& w : shown_windows(d, program.pid()))
            known.insert(w.id);
        // The context menu of the drawing, "Print", and the place proposed beside the project.
        input.click(ruler.left + 40, ruler.bottom + 120, 3);
        bench::rest(200ms);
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
        bench::rest(200ms);
        const Clock::time_point confirmed = Clock::now();
        input.key("Return");
        // The PDF is written beside and renamed over: it is whole once it is there.
        if (!wait_until([&] { return std::filesystem::exists(pdf); }, 60s)) {
            state.SkipWithError("no PDF was written");
            break;
        }
        times.add(state, bench::ms(Clock::now() - confirmed));
        state.counters["pdf_kb"] = static_cast<double>(std::filesystem::file_size(pdf, ignored)) / 1024.0;
        bench::rest(300ms);
    }
    times.report_median(state, "confirm_to_pdf_median_ms");
    program.stop();
}
BENCHMARK(BM_PrintALayoutOfAThousandLabelsToPdf)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
