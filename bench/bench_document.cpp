// The project document saving and reopening a project of 10k activities on the planning model, through
// the same calls as File Save and File Open.
#include "document/CRureVevDoc.h"

#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqcore/vq_number.h"
#include "vqkernel/qarta_archive.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Project {
    bench::Quiet_app app;
    qThread* thread = nullptr;
    CRureVevDoc* doc = nullptr;
    std::string folder;
    std::string file;

    explicit Project(int activities) {
        thread = bench::fresh_calling_thread();
        folder = bench::new_scratch_folder("bench_document_");
        file = folder + "/site.qvp";
        doc = bench::new_planning_document();
        auto& engine = qEngine_resources::instance();
        qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
        qCollection* list = project->get_collection("Activities");
        for (int i = 0; i < activities; ++i) {
            qItem* a = list->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Progress", variant(vq_number(i % 100)));
        }
        thread->commit_transaction();
    }
    ~Project() {
        doc->OnCloseDocument();
        delete doc;
        bench::release_calling_thread(thread);
        std::filesystem::remove_all(folder);
    }
};

void BM_SaveProject10k(benchmark::State& state) {
    Project p(10000);
    for (auto _ : state) {
        if (!p.doc->DoSave(p.file.c_str()))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveProject10k)->Unit(benchmark::kMillisecond);

void BM_ReopenProject10k(benchmark::State& state) {
    Project p(10000);
    if (!p.doc->DoSave(p.file.c_str()))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        state.PauseTiming();
        p.doc->OnCloseDocument();
        state.ResumeTiming();
        if (!p.doc->OnOpenDocument(p.file.c_str()))
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_ReopenProject10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
