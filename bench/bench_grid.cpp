// An entity grid of 1,000 activities with a column of each cell kind: filling and painting it
// (goal 10 ms), and scrolling it by a page with the repaint that follows (goal 2 ms).
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"

#include "mfc/afx_gdi.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/win32_user.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Windows are drawn offscreen.
const int offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0);

CEntityFactoryColumn column(const char* name, int width, Entity_cell_kind kind, const char* value,
                            const char* dest = "") {
    CEntityFactoryColumn c;
    c.name = name;
    c.caption = name;
    c.width = width;
    c.cellKind = kind;
    c.expression = value;
    c.destExpression = dest;
    return c;
}

class Planning {
public:
    Planning() {
        (void)offscreen;
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        qType* calendar = engine.create_type(0x40480101, "Calendar");
        calendar->add_property("Name", variant::vt_string);
        activity = engine.create_type(0x40480106, "Activity");
        activity->add_property("Name", variant::vt_string);
        activity->add_property("Code", variant::vt_string);
        activity->add_property("Start", variant::vt_date);
        activity->add_property("Calendar", variant::vt_item);
        activity->add_property("Color", variant::vt_long);
        activity->add_property("Progress", variant::vt_number);
        qType* project_type = engine.create_type(0x40480108, "tl_Project");
        project_type->add_collection("Activities", 0x40480106);
        project = engine.create_item(thread, project_type);
        qItem* standard = engine.create_item(thread, calendar);
        standard->SetProperty(thread, "Name", variant("Standard"));
        activities = project->get_collection("Activities");
        for (int i = 0; i < 1000; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Start", variant(vq_date(2025, 1 + i % 12, 1 + i % 28)));
            a->SetProperty(thread, "Calendar", variant(standard));
            a->SetProperty(thread, "Color", variant(static_cast<long>(i * 2654435761u & 0xFFFFFF)));
            a->SetProperty(thread, "Progress", variant(vq_number(i % 101)));
        }
        parent = CreateWindowExA(0, "STATIC", "grid", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~Planning() {
        DestroyWindow(parent);
        CVQDocItem::ReleaseItemCommunicators();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    std::unique_ptr<CEntityGridControl> make_control() {
        auto control = std::make_unique<CEntityGridControl>(nullptr, activity, 1, 1);
        CEntityItemFactory* f = control->GetFactory();
        f->AddEntityColumn(column("Name", 140, Entity_cell_kind::tree, "self.Name"));
        f->AddEntityColumn(column("Code", 60, Entity_cell_kind::text, "self.Code"));
        f->AddEntityColumn(column("Start", 90, Entity_cell_kind::date, "self.Start"));
        f->AddEntityColumn(column("Calendar", 110, Entity_cell_kind::list, "self.Calendar"));
        f->AddEntityColumn(column("Color", 70, Entity_cell_kind::palette, "self.Color"));
        f->AddEntityColumn(column("Done", 50, Entity_cell_kind::check, "self.Progress >= 100",
                                  "if UserInput then self.Progress = 100 else self.Progress = 0 end if"));
        f->AddEntityColumn(column("Pin", 70, Entity_cell_kind::password, "self.Code"));
        control->Create("grid", WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, CWnd::FromHandle(parent), 1);
        return control;
    }

    qThread* thread = nullptr;
    qType* activity = nullptr;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    HWND parent = nullptr;
};

Planning& planning() {
    static Planning p;
    return p;
}

// A new grid control over the 1,000 activities: rows loaded, cells made and bound, painted once.
void BM_FillAndPaint1000Rows(benchmark::State& state) {
    Planning& p = planning();
    for (auto _ : state) {
        auto control = p.make_control();
        control->SetCollection(p.activities);
        CFitEntityGrid* grid = control->GetGrid();
        grid->DrawGrid(grid->get_back_buffer());
        benchmark::DoNotOptimize(grid->GetLoadedRowsNo());
        state.PauseTiming();
        control.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillAndPaint1000Rows)->Unit(benchmark::kMillisecond);

// One page down (and back up at the end), with the repaint that follows.
void BM_ScrollAPage(benchmark::State& state) {
    Planning& p = planning();
    auto control = p.make_control();
    control->SetCollection(p.activities);
    CFitEntityGrid* grid = control->GetGrid();
    CDC* back = grid->get_back_buffer();
    for (auto _ : state) {
        if (!grid->ScrollPage(true))
            grid->ScrollTo(0);
        grid->DrawGrid(back);
    }
    state.counters["rows_per_page"] = grid->GetPageRows();
}
BENCHMARK(BM_ScrollAPage)->Unit(benchmark::kMillisecond);

// The parts of a page scroll: re-binding the cells, and painting.
void BM_ScrollWithoutPaint(benchmark::State& state) {
    Planning& p = planning();
    auto control = p.make_control();
    control->SetCollection(p.activities);
    CFitEntityGrid* grid = control->GetGrid();
    for (auto _ : state)
        if (!grid->ScrollPage(true))
            grid->ScrollTo(0);
}
BENCHMARK(BM_ScrollWithoutPaint)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state) {
    Planning& p = planning();
    auto control = p.make_control();
    control->SetCollection(p.activities);
    CFitEntityGrid* grid = control->GetGrid();
    CDC* back = grid->get_back_buffer();
    for (auto _ : state)
        grid->DrawGrid(back);
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
