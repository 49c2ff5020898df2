// The full build of a project's script modules, as the Build menu and "-b" run it: compiled and linked
// into a namespace of their own, the calls checked, the invariants scanned. Over the default
// repository's modules, and over fifty copies of each (a model fifty times its size).
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_build.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kernel::script;

struct Repository {
    qThread* thread = nullptr;
    std::vector<Build_module> modules;

    Repository() {
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        if (qarta_archive::instance().open_repository(thread, "Vorel20.qvr", folder,
                                                      qarta_archive::repository_default) ==
            qarta_archive::result_loaded)
            modules = project_modules();
    }
    ~Repository() {
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
};

void BM_FullBuild(benchmark::State& state) {
    Repository repository;
    if (repository.modules.empty()) {
        state.SkipWithError("the default repository did not load");
        return;
    }
    std::vector<Build_module> modules;
    std::size_t bytes = 0;
    for (int copy = 0; copy < state.range(0); ++copy)
        for (const Build_module& m : repository.modules) {
            modules.push_back({m.name + "_" + std::to_string(copy), m.source, m.origin});
            bytes += m.source.size();
        }
    for (auto _ : state) {
        auto ns = std::make_shared<Script_namespace>();
        Script_machine machine(ns);
        Build_report report = build_modules(*ns, modules);
        scan_invariants(machine, report);
        benchmark::DoNotOptimize(report.compiled);
    }
    state.counters["modules"] = static_cast<double>(modules.size());
    state.counters["source_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_FullBuild)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
