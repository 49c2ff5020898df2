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

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Answers every message box at once, as an unattended run does.
class Quiet_app : public CWinApp {
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return 0; }
};

struct Project {
    Quiet_app app;
    qThread* thread = nullptr;
    CRureVevDoc* doc = nullptr;
    std::string folder;
    std::string file;

    explicit Project(int activities) {
        auto& archive = qarta_archive::instance();
        archive.close_document(nullptr);
        archive.close_repositories();
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        std::string templ = (std::filesystem::temp_directory_path() / "bench_document_XXXXXX").string();
        folder = ::mkdtemp(templ.data());
        file = folder + "/site.qvp";
        doc = new CRureVevDoc;
        if (!doc->OnNewDocument() ||
            doc->LoadRepositoryDocument(doc->GetExecutableDirectory().str() + "/Vorel20.qvr") !=
                qarta_archive::result_loaded)
            std::abort();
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
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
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
