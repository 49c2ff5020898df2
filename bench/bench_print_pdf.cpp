// A project of 1,000 dated activities printed to a PDF file as File > Stampa prints it: the activities
// sheet with its Gantt column, page by page as vectors, each page with its header and "pagina N di M"
// (goal: under 3 s; memory flat, one page held at a time). The pages, the file's size and the peak
// memory are reported.
#include "sheet_grids/Sheet_print_commands.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "document/CRureVevDoc.h"

#include "mfc/afx_app.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_print_1000_activities_to_pdf(benchmark::State& state) {
    bench::Quiet_app app;
    qThread* thread = bench::fresh_calling_thread();
    const std::string folder = bench::new_scratch_folder("bench_print_");
    auto* doc = bench::new_planning_document();
    auto& engine = qEngine_resources::instance();
    qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
    qCollection* list = project->get_collection("Activities");
    for (int i = 0; i < 1000; ++i) {
        qItem* a = list->CreateNewElement(thread);
        a->SetProperty(thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
        a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
        a->SetProperty(thread, "Progress", variant(vq_number(i % 100)));
        const vq_date start = vq_date(2027, 1, 4) + (i % 200) * 24 * 60;
        a->SetProperty(thread, "Start", variant(start));
        a->SetProperty(thread, "End", variant(start + (1 + i % 20) * 24 * 60));
    }
    thread->commit_transaction();
    {
        CWnd parent;
        parent.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_OVERLAPPEDWINDOW, 0, 0, 1600, 900, nullptr,
                        nullptr);
        Spreadsheet_frame frame;
        frame.CreateFrame(&parent, RECT{0, 0, 1600, 900}, 1);
        if (!frame.open(list, "Activities"))
            state.SkipWithError("no sheet");
        Printout_setup setup;
        setup.title = "bench";
        setup.date = "29/12/2026";
        const std::string pdf = folder + "/print.pdf";
        int pages = 0;
        for (auto _ : state) {
            std::string error;
            pages = print_sheet_to_pdf(frame, nullptr, pdf, error, setup);
            if (pages == 0) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        state.counters["pages"] = pages;
        std::error_code ec;
        state.counters["pdf_KB"] = static_cast<double>(std::filesystem::file_size(pdf, ec)) / 1024.0;
        frame.DestroyWindow();
        parent.DestroyWindow();
    }
    state.counters["peak_MB"] = bench::peak_rss_mb();
    doc->OnCloseDocument();
    delete doc;
    bench::release_calling_thread(thread);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_print_1000_activities_to_pdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
