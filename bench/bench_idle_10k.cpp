// The program at rest on a real X server with a project of 10,000 activities open: once its sheet is
// painted and it has settled, the wake-ups of all its threads (context switches, voluntary or not, read
// from /proc) over a minute in which nothing happens. Goal: none. Needs Xvfb; without it the benchmark
// says so and skips.
#include "bench_x11.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

// The context switches of every thread of the process so far.
long long context_switches(long pid) {
    long long total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stoll(line.substr(line.find(':') + 1));
    }
    return total;
}

void BM_RestWithTenThousandActivitiesOpen(benchmark::State& state) {
    bench::Opened_project open("vq-idle-bench", bench::program_under_test(VQ_BENCH_PROGRAM));
    if (!open.ready(state, VQ_BENCH_GENERATOR, 10000, "site10k.qvp", false))
        return;
    const long pid = static_cast<long>(open.program().pid());
    // What the opening set going (the first idle passes, the process monitor's last looks) ends first.
    bench::rest(5s);
    const auto span = std::chrono::seconds(60);
    long long wakeups = 0;
    for (auto _ : state) {
        const long long before = context_switches(pid);
        bench::rest(span);
        wakeups = context_switches(pid) - before;
        state.SetIterationTime(std::chrono::duration<double>(span).count());
    }
    state.counters["wakeups"] = static_cast<double>(wakeups);
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / static_cast<double>(span.count());
    open.program().stop();
}
BENCHMARK(BM_RestWithTenThousandActivitiesOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
