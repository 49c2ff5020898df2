// The whole program over a saved project of 100 000 activities: started as a user starts it, unattended,
// with the project named on its command line; the project's activities collected into a data set; then,
// timed, the time-location chart's collection tool (1000) made through the graphics manager and built
// over that data set: every activity an element, in the element index and in the quad index. Goals: 80 ms
// and 40 MB beyond the open.
//
// Then, on that built chart of 100 000 lines, what a planner's hand does to it: a 1920 x 1080 repaint
// into an offscreen bitmap (goal 8 ms), a hit test under the mouse (10 us), one activity placed again
// after its dates moved (20 us), selecting every line (50 ms) and a full rebuild as the update command
// 20482 asks (120 ms). An activity's line is made only while it is hit, chosen or dragged, and the chart
// paints the others without one: the repaint tells how many lines there are and what the program holds
// with the chart shown (the 1920 x 1080 bitmap, 8 MB, included).
//
// The project is made first by the program itself, from bench/whole_process/make_project.vqs; set
// VQ_CHART_BENCH_PROJECT to a saved project of that kind to skip that step.
#include "bench_offscreen.h"
#include "shell/CRureVevApp.h"

#include "charts/Activity_line_shape.h"
#include "charts/XY_chart_collection_tool.h"
#include "charts/XY_selector.h"
#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqcore/update_request.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_gdi.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string program_path() {
    return (fs::read_symlink("/proc/self/exe").parent_path() / "vqQARTA1").string();
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Runs the program to its end; its exit code, or -1 when it could not be started.
int run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program and everything it needs, for the whole run: a private home, the saved project, the started
// application with the project open and its activities collected.
class Opened_project {
public:
    bool start(std::string& error) {
        m_home = fs::temp_directory_path() / ("vq-chart-bench-" + std::to_string(getpid()));
        fs::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_exe = program_path();
        if (const char* given = std::getenv("VQ_CHART_BENCH_PROJECT")) {
            m_project = given;
        } else {
            m_project = (m_home / "site100k.qvp").string();
            const int code =
                run_program({m_exe, "-e", "n = 100000", "-ef", VQ_PROJECT_GENERATOR, "-sa", m_project, "-q"});
            if (code != 0 || !fs::exists(m_project)) {
                error = "the program could not make the project (exit " + std::to_string(code) + ")";
                return false;
            }
        }

        // Started as a user starts it on a project; the script switch makes the run unattended.
        const std::vector<const char*> argv = {m_exe.c_str(), m_project.c_str(), "-e", "n = 0"};
        m_app = std::make_unique<CRureVevApp>();
        m_app->SetExecutablePathForRun(vq_string(m_exe.c_str()));
        m_app->SetQuietMode(true);
        m_app->SetArgs(static_cast<int>(argv.size()), argv.data());
        const auto opening = std::chrono::steady_clock::now();
        if (!m_app->InitInstance()) {
            error = "the program did not start: " + m_app->GetStartupFailureText();
            return false;
        }
        m_app->OnIdle(0);
        open_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        opened_mb = resident_mb();

        // The project's activities, collected as the program collects a sheet's rows.
        qThread* thread = Qarta_server::get_current_calling_thread();
        qType* activity = qEngine_resources::instance().get_qtype("Activity");
        if (!thread || !activity) {
            error = "no kernel thread or no Activity type after the open";
            return false;
        }
        const auto collecting = std::chrono::steady_clock::now();
        auto code =
            build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
        m_collector = new Auto_data_collector();
        m_collector->set_auto_code(*code);
        m_collector->set_source_collection(activity->GetQAllItemCollection());
        m_set = new iData_set();
        m_collector->attach_to_set(m_set.get());
        m_collector->collect_data(thread, Collector_context());
        collect_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - collecting).count();
        rows = m_set->get_active_set();
        if (!rows || rows->size() < 100000) {
            error = "the data set holds " + std::to_string(rows ? rows->size() : 0) + " rows, not 100 000";
            return false;
        }

        // Two years from the generator's first day: a day is 8 pixels, a pixel 10 m of chainage.
        CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
        manager = PrepareTLShapeManager(time_location_manager_name, gm);
        if (!manager) {
            error = "no time-location manager";
            return false;
        }
        vq_date first;
        first.SetDate(2027, 1, 4);
        manager->SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
        manager->SetDateRange(first, first + 730 * 1440);
        manager->SetDensities(1, 1, 180.0 * 96 / 2540, 10.0 * 96 / 2540);
        area.SetShapeManager(manager.get(), true);
        area.SetLogicalRect(RECT{0, 0, 730 * 8, 1200});
        return true;
    }

    // The chart's tool, made and built as a window showing the chart makes and builds it.
    std::unique_ptr<Shapes_collection_tool> build_chart() {
        CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
        std::unique_ptr<Shapes_collection_tool> tool = gm->create_collection_tool(1000);
        auto* chart = dynamic_cast<XY_chart_tool_base*>(tool.get());
        if (!chart)
            return nullptr;
        chart->set_shape_manager(manager.get());
        chart->set_draw_area(&area);
        chart->set_row_source(rows);
        chart->collect_shapes(0);
        return tool;
    }

    ~Opened_project() {
        if (m_app) {
            m_set = nullptr;
            m_collector = nullptr;
            area.SetShapeManager(nullptr, false);
            manager.reset();
            m_app->CloseAllDocuments(TRUE);
            if (CWnd* main = m_app->m_pMainWnd) {
                main->DestroyWindow();
                m_app->m_pMainWnd = nullptr;
            }
            m_app->ExitInstance();
            qarta_archive::instance().close_repositories();
            m_app.reset();
        }
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    Tree_data_index_set* rows = nullptr;
    std::unique_ptr<CTimeLocShapeManager> manager;
    CDrawArea area;
    double open_seconds = 0, collect_seconds = 0, opened_mb = 0;

private:
    fs::path m_home;
    std::string m_exe, m_project;
    std::unique_ptr<CRureVevApp> m_app;
    ipointer<Auto_data_collector> m_collector;
    ipointer<iData_set> m_set;
};

// One opened project for every benchmark of the run: opening it takes seconds.
Opened_project* g_project = nullptr;
std::string g_open_error;

Opened_project* opened_project() {
    if (!g_project && g_open_error.empty()) {
        g_project = new Opened_project();
        if (!g_project->start(g_open_error)) {
            delete g_project;
            g_project = nullptr;
        }
    }
    return g_project;
}

void chart_base_100k(benchmark::State& state) {
    Opened_project* opened = opened_project();
    if (!opened) {
        state.SkipWithError(g_open_error.c_str());
        return;
    }
    Opened_project& project = *opened;
    std::unique_ptr<Shapes_collection_tool> tool;
    double built_mb = 0, before_mb = 0;
    std::size_t elements = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        tool.reset();
        if (first)
            before_mb = resident_mb();
        state.ResumeTiming();
        tool = project.build_chart();
        state.PauseTiming();
        if (!tool) {
            state.SkipWithError("tool 1000 is no chart tool");
            break;
        }
        if (first) {
            built_mb = resident_mb();
            first = false;
        }
        elements = static_cast<const XY_chart_tool_base*>(dynamic_cast<XY_chart_tool_base*>(tool.get()))
                       ->pool()
                       .size();
        state.ResumeTiming();
    }
    tool.reset();
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["chart_MB"] = built_mb - before_mb;
    state.counters["beyond_open_MB"] = built_mb - project.opened_mb;
    state.counters["open_s"] = project.open_seconds;
    state.counters["collect_ms"] = project.collect_seconds * 1000;
}
BENCHMARK(chart_base_100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The chart built once over the project, shown in a 1920 x 1080 view two months into the project that
// paints into an offscreen bitmap.
struct Shown_chart {
    explicit Shown_chart(Opened_project& project) : project(project) {
        tool = project.build_chart();
        chart = dynamic_cast<XY_chart_tool_base*>(tool.get());
        project.area.SetPhysicalRect(RECT{0, 0, 1920, 1080}, false);
        project.area.SetLogTopLeft(POINT{60 * 8, 0});
        project.area.SetOutputDC(dc);
    }
    ~Shown_chart() { project.area.SetOutputDC(nullptr); }
    Opened_project& project;
    std::unique_ptr<Shapes_collection_tool> tool;
    XY_chart_tool_base* chart = nullptr;
    Offscreen_picture picture{1920, 1080};
    HDC dc = picture.dc();
};

Shown_chart* g_shown = nullptr;

Shown_chart* shown_chart(benchmark::State& state) {
    if (!g_shown) {
        Opened_project* opened = opened_project();
        if (!opened) {
            state.SkipWithError(g_open_error.c_str());
            return nullptr;
        }
        g_shown = new Shown_chart(*opened);
    }
    if (!g_shown->chart) {
        state.SkipWithError("tool 1000 is no chart tool");
        return nullptr;
    }
    return g_shown;
}

void tl_chart_100k_repaint_1920x1080(benchmark::State& state) {
    Shown_chart* shown = shown_chart(state);
    if (!shown)
        return;
    for (auto _ : state)
        shown->project.area.Draw(0);
    // The lines made, and what the program holds beyond the open with the chart shown.
    state.counters["lines"] = static_cast<double>(Activity_line_shape::arena_objects());
    state.counters["shown_beyond_open_MB"] = resident_mb() - shown->project.opened_mb;
}
BENCHMARK(tl_chart_100k_repaint_1920x1080)->Unit(benchmark::kMillisecond);

void tl_chart_100k_hit_test(benchmark::State& state) {
    Shown_chart* shown = shown_chart(state);
    if (!shown)
        return;
    CDrawArea& area = shown->project.area;
    int i = 0;
    for (auto _ : state) {
        // Along a diagonal of the view, as the mouse crosses the lines.
        const int step = i++ % 1000;
        const POINT p = area.Medium2AreaLP(POINT{step * 1920 / 1000, step * 1080 / 1000});
        HitTestInfo info;
        benchmark::DoNotOptimize(area.HitTest(p.x, p.y, 0, 2, &info));
    }
}
BENCHMARK(tl_chart_100k_hit_test)->Unit(benchmark::kMicrosecond);

void tl_chart_100k_replace_one_activity(benchmark::State& state) {
    Shown_chart* shown = shown_chart(state);
    if (!shown)
        return;
    const Chart_element_pool& pool = shown->chart->pool();
    std::vector<qItem*> items;
    for (std::size_t i = 0; i < pool.size() && items.size() < 1000; i += 97)
        if (qItem* item = pool.at(i)->info.item.get())
            items.push_back(item);
    if (items.empty()) {
        state.SkipWithError("no elements");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state)
        shown->chart->replace_item_element(items[i++ % items.size()]);
}
BENCHMARK(tl_chart_100k_replace_one_activity)->Unit(benchmark::kMicrosecond);

void tl_chart_100k_select_all(benchmark::State& state) {
    Shown_chart* shown = shown_chart(state);
    if (!shown)
        return;
    CDrawArea& area = shown->project.area;
    area.set_selector(shown->chart->selector_tool_id());
    Area_shapes_selector* selector = area.get_selector();
    if (!selector) {
        state.SkipWithError("no chart selector");
        return;
    }
    std::size_t selected = 0;
    for (auto _ : state) {
        selector->select_all(area, 0);
        state.PauseTiming();
        selected = iSelection_set::instance().items().size() + 1;
        selector->unselect_all(area, 0);
        state.ResumeTiming();
    }
    state.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(tl_chart_100k_select_all)->Unit(benchmark::kMillisecond);

void tl_chart_100k_rebuild_20482(benchmark::State& state) {
    Shown_chart* shown = shown_chart(state);
    if (!shown)
        return;
    for (auto _ : state) {
        Update_content_commands commands(shown->chart);
        commands.add_command(chart_update::refresh_full);
        shown->chart->update_content(chart_update::refresh_full, &commands);
    }
    state.counters["elements"] = static_cast<double>(shown->chart->pool().size());
}
BENCHMARK(tl_chart_100k_rebuild_20482)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The chart goes before the program that shows it.
    delete g_shown;
    delete g_project;
    benchmark::Shutdown();
    return 0;
}
