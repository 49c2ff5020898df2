// Start of the program, from the application object to the end of its first idle pass, with the
// default repository beside the program and a new project (goal: under 150 ms).
#include "shell/CRureVevApp.h"

#include "vqkernel/qarta_archive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string program_path() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vqQARTA1").string();
}

void BM_StartToFirstIdle(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string exe = program_path();
    const char* argv[] = {exe.c_str()};
    for (auto _ : state) {
        CRureVevApp app;
        app.SetExecutablePathForRun(vq_string(exe.c_str()));
        app.SetQuietMode(true);
        app.SetArgs(1, argv);
        if (!app.InitInstance()) {
            state.SkipWithError(app.GetStartupFailureText().c_str());
            break;
        }
        app.OnIdle(0);
        state.PauseTiming();
        app.CloseAllDocuments(TRUE);
        if (CWnd* main = app.m_pMainWnd) {
            main->DestroyWindow();
            app.m_pMainWnd = nullptr;
        }
        app.ExitInstance();
        qarta_archive::instance().close_repositories();
        qarta_archive::instance().m_nStartupFlags = 0;
        qarta_archive::instance().m_nDocumentState = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstIdle)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
