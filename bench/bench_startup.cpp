// Start of the program, from the application object to the end of its first idle pass, with the
// default repository beside the program and a new project (goal: under 150 ms).
#include "shell/tests/program_in_process.h"

#include "vqkernel/qarta_archive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_StartToFirstIdle(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string exe = Program_in_process::program_beside();
    const char* argv[] = {exe.c_str()};
    for (auto _ : state) {
        CRureVevApp app;
        Program_in_process::prepare(app, exe, argv);
        if (!app.InitInstance()) {
            state.SkipWithError(app.GetStartupFailureText().c_str());
            break;
        }
        app.OnIdle(0);
        state.PauseTiming();
        Program_in_process::end_run(app);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstIdle)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
