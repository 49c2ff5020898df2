// The default repository's pages over a project of 500 activities: building the activities page (goal
// 20 ms) and switching between two pages that are built already (goal 5 ms). The icon set over 10,000
// activities: building it, building it again, and following an added and a removed activity (also with
// the control painted after each).
#include "forms/CDynPropertyPage.h"
#include "forms/CFormsExplorer.h"
#include "forms/CIconSetCtrl.h"

#include "entity_grids/CFitEntityGrid.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_user.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Windows are drawn offscreen.
const int offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0);

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Planning {
public:
    explicit Planning(int activityCount = 500) {
        (void)offscreen;
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        std::vector<kernel::repository::Source> sources;
        for (const char* file :
             {"10_calendars.qvrs", "20_planning.qvrs", "50_forms.qvrs", "../system/10_system.qvrs"})
            sources.push_back({file, read_text(std::string(VQ_SOURCE_ROOT) + "/repository/Vorel20/" + file)});
        std::vector<std::string> errors;
        if (!kernel::repository::compile(sources, 1, errors))
            std::abort();
        project = engine.create_item(thread, engine.get_qtype("tl_Project"));
        project->SetProperty(thread, "Name", variant("Ring road"));
        qCollection* activities = project->get_collection("Activities");
        for (int i = 0; i < activityCount; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Activity " + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Code", variant(("A" + std::to_string(i)).c_str()));
            a->SetProperty(thread, "Start", variant(vq_date(2025, 3, 1 + i % 28)));
        }
        thread->commit_transaction();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "VQFormsBenchHost";
        ::RegisterClassA(&wc);
        host = ::CreateWindowExA(0, "VQFormsBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 420, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    ~Planning() {
        ::DestroyWindow(host);
        CVQDocItem::ReleaseItemCommunicators();
        CUIStorage::instance().Reset();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    qThread* thread = nullptr;
    qItem* project = nullptr;
    HWND host = nullptr;
};

// Paints the window and every window inside it now, as the screen would show them.
void paint_all(HWND hwnd) {
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Builds the activities page, its rows loaded, and paints it, as the first showing does.
void BM_BuildActivitiesPage(benchmark::State& state) {
    Planning p;
    CPageTemplate t;
    t.name = "Activities";
    t.dialog_id = 110;
    // The page built and painted: the rows its grid has loaded, -1 without a grid.
    const auto build = [&] {
        CDynPropertyPage page;
        page.SetPageTemplate(t);
        page.Create(CWnd::FromHandle(p.host), RECT{0, 0, 740, 400}, 1);
        page.SetItem(p.project);
        page.OnSetActive();
        paint_all(page.GetSafeHwnd());
        const CFitEntityGrid* grid = page.GetGrid("Activities");
        return grid != nullptr ? grid->GetLoadedRowsNo() : -1;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(build());
    state.counters["rows_loaded"] = build();
}
BENCHMARK(BM_BuildActivitiesPage)->Unit(benchmark::kMillisecond);

// Switches the explorer between the project page and the activities page, both built, with painting.
void BM_SwitchBuiltPages(benchmark::State& state) {
    Planning p;
    CFormsExplorer explorer(nullptr);
    explorer.Create(CWnd::FromHandle(p.host), RECT{0, 0, 900, 420}, 1);
    explorer.SetProject(p.project);
    explorer.ShowPage(1);
    explorer.ShowPage(0);
    int next = 1;
    for (auto _ : state) {
        explorer.ShowPage(next, nullptr, false);
        paint_all(explorer.GetActivePage()->GetSafeHwnd());
        next = 1 - next;
    }
}
BENCHMARK(BM_SwitchBuiltPages)->Unit(benchmark::kMillisecond);

// The project page's icon set over the planning's activities, shown in a child of its host (400 x 80
// unless told) and built; it lets go of its item when it goes.
class Shown_icon_set {
public:
    explicit Shown_icon_set(Planning& p, SIZE size = SIZE{400, 80}) : m_shown(1, -1, 0, 0, 0) {
        m_shown.SetServerItem(p.project);
        icons.Setup(nullptr, "self.Activities", CIconSetCtrl::style_no_border, Icon_set_settings{});
        icons.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, size.cx, size.cy}, CWnd::FromHandle(p.host), 3);
        icons.link(&m_shown, 0, 0);
        icons.RebuildItems();
    }
    ~Shown_icon_set() { icons.link(nullptr, 0, 0); }
    Shown_icon_set(const Shown_icon_set&) = delete;
    Shown_icon_set& operator=(const Shown_icon_set&) = delete;

private:
    CFitServer m_shown; // before the control: it outlives the control's link to it

public:
    CIconSetCtrl icons;
};

// The project page's icon set over 10,000 activities, built and painted: only the cells in view are made.
void BM_IconSetOverManyActivities(benchmark::State& state) {
    Planning p(10000);
    int built = 0;
    long measured = 0;
    for (auto _ : state) {
        Shown_icon_set set(p);
        paint_all(set.icons.GetSafeHwnd());
        built = set.icons.GetBuiltItemCount();
        measured = set.icons.GetMeasuredLabelCount();
    }
    state.counters["cells_built"] = built;
    state.counters["labels_measured"] = static_cast<double>(measured);
}
BENCHMARK(BM_IconSetOverManyActivities)->Unit(benchmark::kMillisecond);

// The same icon set rebuilt, as when its page is shown again: the labels are known by then.
void BM_IconSetShownAgain(benchmark::State& state) {
    Planning p(10000);
    Shown_icon_set set(p);
    for (auto _ : state) {
        set.icons.RebuildItems();
        paint_all(set.icons.GetSafeHwnd());
    }
}
BENCHMARK(BM_IconSetShownAgain)->Unit(benchmark::kMillisecond);

// One activity added to and one taken from the 10,000 the icon set shows, followed each time.
void BM_IconSetFollowsItsCollection(benchmark::State& state) {
    Planning p(10000);
    Shown_icon_set set(p);
    qCollection* activities = p.project->get_collection("Activities");
    for (auto _ : state) {
        qItem* added = activities->CreateNewElement(p.thread);
        set.icons.FollowCollection();
        activities->DeleteElement(p.thread, added);
        set.icons.FollowCollection();
    }
    p.thread->commit_transaction();
}
BENCHMARK(BM_IconSetFollowsItsCollection)->Unit(benchmark::kMicrosecond);

// The same with the control painted after each follow, as the program does next: with the view at the
// start (the change out of view: only the bar may change) and at the end (the new place in view), at
// the size the program's explorer gives it (about a hundred cells in view).
void BM_IconSetFollowsItsCollectionPainted(benchmark::State& state) {
    Planning p(10000);
    Shown_icon_set set(p, SIZE{340, 360});
    const HWND hwnd = set.icons.GetSafeHwnd();
    if (state.range(0) != 0)
        set.icons.SetFirstColumn(set.icons.GetColumnCount() - 1);
    paint_all(hwnd);
    qCollection* activities = p.project->get_collection("Activities");
    for (auto _ : state) {
        // Named as the others are: no wider than the widest label, the cells keep their size.
        qItem* added = activities->CreateNewElement(p.thread);
        added->SetProperty(p.thread, "Name", variant("Activity 42"));
        set.icons.FollowCollection();
        ::UpdateWindow(hwnd);
        activities->DeleteElement(p.thread, added);
        set.icons.FollowCollection();
        ::UpdateWindow(hwnd);
    }
    p.thread->commit_transaction();
}
BENCHMARK(BM_IconSetFollowsItsCollectionPainted)
    ->ArgName("end_in_view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
