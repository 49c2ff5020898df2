// The activities spreadsheet as a user meets it: a saved project of 10k activities opened up to its
// painted sheet (goal: under 0.2 s and 150 MB), and one page of a sheet of a million rows scrolled and
// painted again (goal: under 5 ms). The heap the 10k sheet grows by while paged through with its Gantt
// column's bars, drawing a link on each page or not, is reported too.
#include "VorelGantt/gantt_creators.h"
#include "bench_offscreen.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Sheet_key_commands.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/Data_window.h"

#include "collected_sheet.h"

#include "document/CRureVevDoc.h"
#include "document/schedule.h"

#include "mfc/afx_app.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include "bench_planning.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int width = 1600, height = 900;

// A saved project of 10k activities on the planning model; with `linked`, each linked to the one before.
struct Saved_project {
    bench::Quiet_app app;
    qThread* thread = nullptr;
    std::string folder, file;

    explicit Saved_project(bool linked = false) {
        thread = bench::fresh_calling_thread();
        folder = bench::new_scratch_folder("bench_sheet_");
        file = folder + "/site.qvp";
        auto* doc = bench::new_planning_document();
        auto& engine = qEngine_resources::instance();
        qItem* project = engine.create_item(thread, engine.get_qtype("tl_Project"));
        qCollection* list = project->get_collection("Activities");
        qItem* before = nullptr;
        for (int i = 0; i < 10000; ++i) {
            qItem* a = list->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Progress", variant(vq_number(i % 100)));
            // Dated, so that the sheet's Gantt column draws a bar for every row.
            const vq_date start = vq_date(2027, 1, 4) + (i % 700) * 24 * 60;
            a->SetProperty(thread, "Start", variant(start));
            a->SetProperty(thread, "End", variant(start + (1 + i % 20) * 24 * 60));
            if (linked && before) {
                qItem* l = project->get_collection("Links")->CreateNewElement(thread);
                l->SetProperty(thread, "Predecessor", variant(before));
                l->SetProperty(thread, "Successor", variant(a));
            }
            before = a;
        }
        thread->commit_transaction();
        if (!doc->DoSave(file.c_str()))
            std::abort();
        doc->OnCloseDocument();
        delete doc;
    }
    ~Saved_project() {
        bench::release_calling_thread(thread);
        std::filesystem::remove_all(folder);
    }
};

// The project's activities opened in a sheet frame of the benchmark's size, in a window of its own
// (shown when `style` says so), as the program opens them; `run` gets the frame and whether the sheet
// opened, then the windows go. The document stays the caller's.
template <class Run> void in_sheet_frame(CRureVevDoc& doc, DWORD style, Run run) {
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "bench", style, 0, 0, width, height, nullptr, nullptr);
    Spreadsheet_frame frame;
    frame.CreateFrame(&parent, RECT{0, 0, width, height}, 1);
    run(frame, frame.open(doc.GetProjectItem()->get_collection("Activities"), "Activities"));
    frame.DestroyWindow();
    parent.DestroyWindow();
}

void BM_open_10k_project_to_painted_sheet(benchmark::State& state) {
    Saved_project p;
    const Offscreen_picture screen{width, height};
    for (auto _ : state) {
        auto* doc = new CRureVevDoc;
        if (!doc->OnOpenDocument(p.file.c_str())) {
            state.SkipWithError("open failed");
            delete doc;
            break;
        }
        in_sheet_frame(*doc, WS_OVERLAPPEDWINDOW, [&](Spreadsheet_frame& frame, bool opened) {
            if (!opened)
                state.SkipWithError("no sheet");
            frame.draw(screen.dc());
        });
        doc->OnCloseDocument();
        delete doc;
    }
    state.counters["peak_MB"] = bench::peak_rss_mb();
}
BENCHMARK(BM_open_10k_project_to_painted_sheet)->Unit(benchmark::kMillisecond);

// The opened sheet painted again, its Gantt column reading the dates of all 10k activities.
void BM_repaint_10k_sheet_with_its_gantt_column(benchmark::State& state) {
    Saved_project p;
    const Offscreen_picture screen{width, height};
    auto* doc = new CRureVevDoc;
    if (!doc->OnOpenDocument(p.file.c_str()))
        std::abort();
    in_sheet_frame(*doc, WS_OVERLAPPEDWINDOW, [&](Spreadsheet_frame& frame, bool opened) {
        if (!opened || frame.table().graphics_cells().count() != 1)
            state.SkipWithError("no Gantt column");
        for (auto _ : state)
            frame.draw(screen.dc());
    });
    doc->OnCloseDocument();
    delete doc;
}
BENCHMARK(BM_repaint_10k_sheet_with_its_gantt_column)->Unit(benchmark::kMillisecond);

// An edit that moves the first of 10k activities linked one after the other: the project scheduled
// again (every successor moves), the sheet's idle pass takes the changes and the sheet is painted
// (goal: under 100 ms).
void BM_reschedule_10k_after_an_edit_to_painted_sheet(benchmark::State& state) {
    Saved_project p(true);
    const Offscreen_picture screen{width, height};
    auto* doc = new CRureVevDoc;
    if (!doc->OnOpenDocument(p.file.c_str()))
        std::abort();
    qItem* project = doc->GetProjectItem();
    qItem* first = project->get_collection("Activities")->GetAt(0);
    in_sheet_frame(*doc, WS_OVERLAPPEDWINDOW, [&](Spreadsheet_frame& frame, bool opened) {
        if (!opened)
            state.SkipWithError("no sheet");
        frame.draw(screen.dc());
        int moved = 0;
        long edits = 0;
        for (auto _ : state) {
            // A day later, then back: every round moves the whole chain.
            const vq_date start = vq_date(2027, 1, 4) + ((edits++ % 2) ? 0 : 24 * 60);
            first->SetProperty(p.thread, "Start", variant(start));
            first->SetProperty(p.thread, "End", variant(start + 24 * 60));
            const std::string refused = planning::schedule_project(project, &moved);
            p.thread->commit_transaction();
            if (!refused.empty()) {
                state.SkipWithError(refused.c_str());
                break;
            }
            CTimerManager::instance().OnIdle();
            frame.draw(screen.dc());
        }
        state.counters["moved"] = moved;
    });
    doc->OnCloseDocument();
    delete doc;
}
BENCHMARK(BM_reschedule_10k_after_an_edit_to_painted_sheet)->Unit(benchmark::kMillisecond);

// What a dragged bar asks of the window many times a second: a strip of its Gantt column painted
// again through the window's own paint, back buffer and all.
void BM_paint_a_strip_of_the_10k_sheet_through_its_window(benchmark::State& state) {
    Saved_project p;
    auto* doc = new CRureVevDoc;
    if (!doc->OnOpenDocument(p.file.c_str()))
        std::abort();
    in_sheet_frame(*doc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, [&](Spreadsheet_frame& frame, bool opened) {
        if (!opened)
            state.SkipWithError("no sheet");
        frame.UpdateWindow();
        const RECT strip{width - 400, height / 2, width - 100, height / 2 + 40};
        for (auto _ : state) {
            frame.InvalidateRect(&strip, FALSE);
            frame.UpdateWindow();
        }
    });
    doc->OnCloseDocument();
    delete doc;
}
BENCHMARK(BM_paint_a_strip_of_the_10k_sheet_through_its_window)->Unit(benchmark::kMicrosecond);

// The heap in use now, in KB.
double heap_kb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1024.0;
}

// The opened sheet paged down 100 times from the top, painted after each page, with its Gantt column
// drawn by the chart's bars (with Arg 1, a link drawn between two activities of each page first, as the
// link tool leaves it: the link made and its two tasks opened on their rows). Measured: the heap grown
// over the pages, and over paging down the same way once more. What a page brings into view is let go
// when it leaves, but for caches of a bounded size: the bars of the last rows, texts' widths and shapes.
void BM_page_through_the_10k_sheet_heap_grown(benchmark::State& state) {
    install_gantt_tools();
    vorel_gantt::register_draw_manager();
    vorel_gantt::register_task();
    vorel_gantt::register_link();
    const bool links = state.range(0) != 0;
    Saved_project p(true);
    const Offscreen_picture screen{width, height};
    auto* doc = new CRureVevDoc;
    if (!doc->OnOpenDocument(p.file.c_str()))
        std::abort();
    in_sheet_frame(*doc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, [&](Spreadsheet_frame& frame, bool opened) {
        auto* knob = opened ? dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(
                                  frame.table().graphics_cells().get_row_keeper())
                            : nullptr;
        if (!knob)
            state.SkipWithError("no Gantt column with its knob");
        frame.UpdateWindow();
        qCollection* made_links = doc->GetProjectItem()->get_collection("Links");
        const auto task_at = [&](std::int32_t r) -> qItem* {
            const Data_window_row* row = frame.table_presenter()->window()->get_row(r);
            const auto* e =
                row && row->is_filled() ? static_cast<const Tree_data_item*>(row->position.entry()) : nullptr;
            return e && e->item && !Data_spreadsheet_vorel_gantt_knob::is_link_row(*e)
                       ? qItem::from_handle(e->item)
                       : nullptr;
        };
        const auto page_down = [&] {
            qItem* from = links ? task_at(2) : nullptr;
            qItem* to = links ? task_at(5) : nullptr;
            if (from && to) {
                qItem* l = made_links->CreateNewElement(p.thread);
                l->SetProperty(p.thread, "Predecessor", variant(from));
                l->SetProperty(p.thread, "Successor", variant(to));
                p.thread->commit_transaction(0, 0, 0);
                knob->show_new_link(l, from, to);
                frame.UpdateWindow();
            }
            frame.table().on_key_down(VK_NEXT, Sheet_key_state{});
            frame.UpdateWindow();
        };
        Sheet_key_state ctrl;
        ctrl.ctrl = true;
        for (auto _ : state) {
            for (const char* pass : {"grown_kb", "grown_again_kb"}) {
                const double before = heap_kb();
                for (int k = 0; k < 100; ++k)
                    page_down();
                state.counters[pass] = heap_kb() - before;
                frame.table().on_key_down(VK_HOME, ctrl);
                frame.UpdateWindow();
            }
        }
    });
    doc->OnCloseDocument();
    delete doc;
}
BENCHMARK(BM_page_through_the_10k_sheet_heap_grown)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A sheet of a million items of a small type, shown by the table over its presenter.
struct Million_rows : Collected_sheet {
    std::unique_ptr<Data_sheet_paint_source> source;
    Spreadsheet_table table;

    Million_rows()
        : Collected_sheet(0x40480E31, "BenchMillionRow",
                          {{"Name", variant::vt_string}, {"Days", variant::vt_long}}, 1000000,
                          [](int i, int p) {
                              return p == 0 ? variant(("Row " + std::to_string(i)).c_str()) : variant(i % 30);
                          },
                          {{"Name", 4000, 1, "self.Name"}, {"Days", 1500, 1, "self.Days"}}) {
        source = std::make_unique<Data_sheet_paint_source>(sheet.get(), presenter->window(), &preset);
        table.attach(source.get(), presenter);
        table.set_view_origin(RECT{0, 0, width, height});
        table.on_view_resized(0, 0, 0);
        table.scroll_bar(Spreadsheet_table::vertical_bar, 1, 5000);
    }
    ~Million_rows() {
        table.detach();
        source.reset();
    }
};

void BM_scroll_one_page_of_a_million_rows(benchmark::State& state) {
    Million_rows m;
    const Offscreen_picture screen{width, height};
    const RECT all{0, 0, width, height};
    m.table.paint(screen.dc(), m.table.client(), all);
    bool down = true;
    for (auto _ : state) {
        m.table.scroll_bar(Spreadsheet_table::vertical_bar, 0, down ? height : -height);
        m.table.paint(screen.dc(), m.table.client(), all);
        down = !down;
    }
    state.counters["rows"] = m.source->row_count();
    state.counters["peak_MB"] = bench::peak_rss_mb();
}
BENCHMARK(BM_scroll_one_page_of_a_million_rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
