// The Gantt column's mouse tools on a sheet of 10k activities, each gesture through the tools as the
// sheet hands them the mouse (press, moves, release): a new activity drawn on the ground with the
// insert tool (goal: 1 ms), a link drawn from a bar's link handle to another bar (goal: 1 ms), one
// step of the mover while 100 bars are selected, with the strip it leaves painted again (goal: 0.5 ms),
// and one step of the autoscroll pacing with the 1920x1080 sheet scrolled and painted again (goal: 8 ms).
// Each made activity or link is undone, untimed, before the next gesture, so that every gesture meets
// the same sheet.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/gantt_creators.h"

#include "knobs_gantt_tools/Autoscroll_tool.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "presentation/Spreadsheet_holder.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Spreadsheet_table.h"
#include "sheet_view/tests/sheet_fixture.h"

#include "figura/gantt_codes.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "vqkernel/tests/linked_tasks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int width = 1920, height = 1080;
constexpr int activity_count = 10000;
constexpr std::int32_t loaded_rows = 160; // more than a page of the smallest rows holds

// The sheet's rows as a paging presenter loads them: the rows of one page over the 10k activities,
// loaded again as the sheet scrolls.
class Paging_presenter : public sheet_test::Read_only_presenter {
public:
    Paging_presenter(sheet_test::Memory_sheet& sheet, std::vector<qItem*>& items, std::int32_t row_height,
                     std::size_t selected_rows)
        : selected(selected_rows), m_sheet(sheet), m_items(items), m_row_height(row_height) {
        load();
    }
    State state() const override { return State{-1, 0, m_position % m_row_height, 0}; }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t) override { return true; }
    std::int32_t scroll_rows(int mode, std::int32_t amount) override {
        const std::int32_t most = extent() - page();
        const std::int32_t before = m_position;
        const std::int64_t to = mode == 0 ? static_cast<std::int64_t>(m_position) + amount
                                          : static_cast<std::int64_t>(most) * amount / 10000;
        m_position = static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, most));
        if (m_position / m_row_height != before / m_row_height)
            load();
        return m_position - before;
    }
    std::int32_t row_bar_position() const override {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(m_position) * 10000 / extent());
    }
    std::int32_t row_bar_page() const override {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(page()) * 10000 / extent());
    }
    std::vector<Graphics_cell_want> graphics_cells() override { return {want}; }
    void rewind() {
        m_position = 0;
        load();
    }

    Graphics_cell_want want;
    std::size_t selected; // the first rows are selected

private:
    std::int32_t extent() const { return static_cast<std::int32_t>(m_items.size()) * m_row_height; }
    std::int32_t page() const { return height * 2540 / 96; }
    void load() {
        m_sheet.rows.clear();
        const std::size_t first = static_cast<std::size_t>(m_position / m_row_height);
        for (std::size_t i = first; i < m_items.size() && i < first + loaded_rows; ++i) {
            sheet_test::Row& row = m_sheet.add_row();
            row.height = m_row_height;
            row.record.item = m_items[i]->get_handle();
            if (i < selected)
                row.record.flags |= Tree_data_item::flag_selected;
        }
    }

    sheet_test::Memory_sheet& m_sheet;
    std::vector<qItem*>& m_items;
    std::int32_t m_row_height;
    std::int32_t m_position = 0;
};

// A site of 10k activities six days long over 200 days, each linked finish to start to the one
// before, shown by a 1920x1080 sheet of a name column and the Gantt column; the program's tools take
// the presses on the column.
class Gantt_tools_bench {
public:
    explicit Gantt_tools_bench(std::int32_t row_height = 450, std::size_t selected_rows = 0) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        vorel_gantt::register_draw_manager();
        vorel_gantt::register_task();
        vorel_gantt::register_link();
        install_gantt_tools();
        qType* activity = engine.create_type(0x40400220, "Activity");
        activity->add_property("Name", variant::vt_string);
        activity->add_property("Start", variant::vt_date);
        activity->add_property("End", variant::vt_date);
        activity->add_property("Progress", variant::vt_number);
        qType* link = engine.create_type(0x40400223, "GanttLink");
        link->add_property("Predecessor", variant::vt_item);
        link->add_property("Successor", variant::vt_item);
        link->add_property("Kind", variant::vt_string);
        link->add_property("Lag", variant::vt_span);
        qType* site_type = engine.create_type(0x40400222, "Site");
        site_type->add_collection("Activities", 0x40400220);
        site_type->add_collection("Links", 0x40400223);
        site_type->add_property("StatusDate", variant::vt_date);
        site = engine.create_item(thread, site_type);
        site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 3, 1)));
        activities = site->get_collection("Activities");
        links = site->get_collection("Links");
        for (int i = 0; i < activity_count; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 1) + (i % 200) * 1440));
            a->SetProperty(thread, "End", variant(vq_date(2027, 1, 1) + (i % 200 + 6) * 1440));
            a->SetProperty(thread, "Progress", variant(vq_number(i % 3 * 50)));
            if (!items.empty()) {
                qItem* l = links->CreateNewElement(thread);
                l->SetProperty(thread, "Predecessor", variant(items.back()));
                l->SetProperty(thread, "Successor", variant(a));
                l->SetProperty(thread, "Kind", variant("FS"));
            }
            items.push_back(a);
        }
        add_link_scripts();
        thread->commit_transaction();
        sheet.add_column("Name", 2646, cell_text);
        sheet.add_column("Gantt", 45000, cell_graphics);
        presenter = std::make_unique<Paging_presenter>(sheet, items, row_height, selected_rows);
        presenter->want.column = 1;
        presenter->want.container_id = static_cast<long>(site->get_handle());
        presenter->want.item = site;
        presenter->want.name = CGanttDrawManager::manager_name;
        table.set_view_origin(RECT{0, 0, width, height});
        table.on_view_resized(0, 0, 0);
        table.attach(&sheet, presenter.get());
        paint();
    }
    ~Gantt_tools_bench() {
        table.detach();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    Gantt_tools_bench(const Gantt_tools_bench&) = delete;
    Gantt_tools_bench& operator=(const Gantt_tools_bench&) = delete;

    // The link template's scripts that make a link: the shortest the link tool takes (the project's
    // create script and the link's end script).
    void add_link_scripts() {
        auto& engine = qEngine_resources::instance();
        qType* field_type = engine.create_type(0x40400224, "TemplateField");
        field_type->add_property("Key", variant::vt_string);
        field_type->add_property("Expression", variant::vt_string);
        qType* template_type = engine.create_type(0x40400225, "SensorTemplate");
        template_type->add_property("Name", variant::vt_string);
        template_type->add_collection("Fields", 0x40400224);
        qItem* tmpl = engine.create_item(thread, template_type);
        tmpl->SetProperty(thread, "Name", variant(CGanttDrawManager::link_template));
        for (const auto& [key, text] : {
                 std::pair{"CreateEndLink", "dim l\nl = self.Links.CreateNewElement()\nl.Predecessor = choice\n"
                                            "l.Kind = \"FS\"\nl\n"},
                 std::pair{"EndLink", "self.Successor = choice\n"}}) {
            qItem* f = tmpl->get_collection("Fields")->CreateNewElement(thread);
            f->SetProperty(thread, "Key", variant(key));
            f->SetProperty(thread, "Expression", variant(text));
        }
    }
    void paint() { table.paint(screen.dc, table.client(), RECT{0, 0, width, height}); }
    Graphics_container& container() { return *table.graphics_cells().at(0).container; }
    CGanttDrawManager* manager() { return dynamic_cast<CGanttDrawManager*>(container().get_shape_manager()); }
    // The bar of the loaded row (its rectangle; empty when the row shows none).
    RECT bar(std::int32_t row) {
        CGanttTaskDo* task = manager() ? manager()->find_task(sheet.rows.at(row).record.item) : nullptr;
        return task ? task->GetRect() : RECT{0, 0, 0, 0};
    }
    // The middle of a row at a point of the drawing's width (0 its left, 1 its right).
    POINT ground(double fraction, std::int32_t row) {
        const RECT r = container().get_rect();
        const Sheet_rect cell = table.cell_rect(0, row);
        return POINT{r.left + 4 + static_cast<LONG>(fraction * (r.right - r.left - 8)),
                     (cell.top + cell.bottom) / 2};
    }
    void click(POINT at, Sheet_key_state keys = {}) {
        table.on_left_button_down(at, keys);
        table.on_left_button_up(at);
    }

    qThread* thread = nullptr;
    qItem* site = nullptr;
    qCollection* activities = nullptr;
    qCollection* links = nullptr;
    std::vector<qItem*> items;
    sheet_test::Memory_sheet sheet;
    std::unique_ptr<Paging_presenter> presenter;
    Spreadsheet_table table;
    sheet_test::Offscreen screen{width, height};
};

POINT middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void goal(benchmark::State& state, double goal_ms) {
    state.counters["goal_ms"] = goal_ms;
}

// "Insert activity" from the column's menu, then a drag of ten days along an empty stretch of a row.
void BM_InsertGestureOn10kRows(benchmark::State& state) {
    goal(state, 1.0);
    Gantt_tools_bench b;
    CGanttDrawManager* m = b.manager();
    if (!m) {
        state.SkipWithError("no Gantt column");
        return;
    }
    CGanttDrawManager::set_menu_chooser(
        [](HMENU, POINT, HWND) { return static_cast<int>(CGanttDrawManager::menu_insert_activity); });
    // Right of every bar of row 20 (the dates run over 200 days, the bars of the loaded rows over the
    // first ~170).
    const POINT from = b.ground(0.93, 20), to = b.ground(0.98, 20);
    b.table.on_right_button_down(from);
    CGanttDrawManager::set_menu_chooser(nullptr);
    if (m->current_tool() != gantt_tool::insert_activity) {
        state.SkipWithError("the menu gave no insert tool");
        return;
    }
    const int before = b.activities->GetElementsNo();
    for (auto _ : state) {
        b.table.on_left_button_down(from, {});
        b.table.on_mouse_move(POINT{from.x + 3, from.y}, true);
        b.table.on_mouse_move(POINT{(from.x + to.x) / 2, from.y}, true);
        b.table.on_mouse_move(to, true);
        b.table.on_left_button_up(to);
        state.PauseTiming();
        if (b.activities->GetElementsNo() != before + 1) {
            state.SkipWithError("the gesture made no activity");
            break;
        }
        b.thread->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertGestureOn10kRows)->Unit(benchmark::kMicrosecond);

// From the finish handle of a selected bar to the start of the bar three rows down.
void BM_LinkGestureOn10kRows(benchmark::State& state) {
    goal(state, 1.0);
    Gantt_tools_bench b;
    CGanttDrawManager* m = b.manager();
    const RECT from_bar = b.bar(10), to_bar = b.bar(13);
    if (!m || from_bar.right <= from_bar.left || to_bar.right <= to_bar.left) {
        state.SkipWithError("no bars");
        return;
    }
    const POINT release{to_bar.left + 2, (to_bar.top + to_bar.bottom) / 2};
    const int before = b.links->GetElementsNo();
    for (auto _ : state) {
        state.PauseTiming();
        // Selected, the bar shows its link handles.
        b.click(middle(from_bar));
        b.paint();
        auto* tracker = dynamic_cast<CWFTaskTracker*>(m->find_task(b.items[10]->get_handle())->GetTracker(nullptr));
        if (!tracker || !tracker->has_link_handles()) {
            state.SkipWithError("the selected bar shows no link handles");
            break;
        }
        const POINT handle = tracker->GetTrackItemPos(1, nullptr); // beside the finish end
        state.ResumeTiming();
        b.table.on_left_button_down(handle, {});
        b.table.on_mouse_move(POINT{handle.x + 4, handle.y + 1}, true);
        b.table.on_mouse_move(POINT{(handle.x + release.x) / 2, (handle.y + release.y) / 2}, true);
        b.table.on_mouse_move(release, true);
        b.table.on_left_button_up(release);
        state.PauseTiming();
        if (b.links->GetElementsNo() != before + 1) {
            state.SkipWithError("the gesture made no link");
            break;
        }
        b.thread->undo();
        b.paint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkGestureOn10kRows)->Unit(benchmark::kMicrosecond);

// The rows a drawn link shows on the sheet its tool works on: 10k tasks sorted by name, each linked to
// the one before, collected into a data set with their link rows and shown through the sheet's
// presenter (30 rows in view), the Gantt knob bridging them. A link between rows 10 and 13 is made
// untimed, then its rows are shown, in place, or by collecting the sheet again for comparison; its
// making is undone, untimed, before the next.
class Link_rows_bench {
public:
    using P = Data_set_spreadsheet_presenter_with_sensors;
    Link_rows_bench() {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        qType* task = engine.create_type(0x40400220, "Task");
        const int name = task->add_property("Name", variant::vt_string);
        thread->set_journaling(false);
        project.emplace(thread, task->get_type_code(), name, std::initializer_list<const char*>{});
        for (int i = 0; i < activity_count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "T%05d", i);
            qItem* t = project->owner->get_collection("Tasks")->CreateNewElement(thread);
            t->set_property(thread, name, variant(text));
            if (!project->tasks.empty())
                project->add_link(project->tasks.back(), t);
            project->tasks.push_back(t);
        }
        thread->commit_transaction(0, 0, 0);
        thread->clear_undo_history();
        thread->set_journaling(true);
        collector = new Auto_data_collector();
        project->set_up(*collector.get(), task);
        set = new iData_set();
        collector->attach_to_set(set.get());
        collector->collect_data(thread, Collector_context());
        Column_definition column(1, vq_string("Name"), 3000, 1);
        column.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(column);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_layout(9000, 30 * 450);
        presenter->refresh();
        knob.emplace(sheet.get(), vq_string("Gantt"), vq_string());
    }
    ~Link_rows_bench() {
        knob.reset();
        sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        project.reset();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    Link_rows_bench(const Link_rows_bench&) = delete;
    Link_rows_bench& operator=(const Link_rows_bench&) = delete;

    // The timed part shows the rows of a link from task 10 to task 13 made before it.
    template <class Show> void run(benchmark::State& state, Show show) {
        qItem* from = project->tasks[10];
        qItem* to = project->tasks[13];
        const Data_set_index* rows = set->get_active_index();
        for (auto _ : state) {
            state.PauseTiming();
            qItem* link = project->add_link(from, to);
            thread->commit_transaction(0, 0, 0);
            state.ResumeTiming();
            show(link, from, to);
            state.PauseTiming();
            if (set->get_active_index()->links.records_of(link->get_handle()).size() != 2) {
                state.SkipWithError("the link's rows did not come");
                break;
            }
            thread->undo();
            knob->collect_changed_links();
            state.ResumeTiming();
        }
        state.counters["collected_again"] = set->get_active_index() != rows ? 1 : 0;
    }

    qThread* thread = nullptr;
    std::optional<Linked_tasks> project;
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;
    std::optional<Data_spreadsheet_vorel_gantt_knob> knob;
};

void BM_LinkRowsShownInPlaceOn10kRows(benchmark::State& state) {
    goal(state, 1.0);
    Link_rows_bench b;
    b.run(state, [&](qItem* link, qItem* from, qItem* to) { b.knob->show_new_link(link, from, to); });
}
BENCHMARK(BM_LinkRowsShownInPlaceOn10kRows)->Unit(benchmark::kMicrosecond);

// The same rows by a whole collection of the sheet, the road a link took before.
void BM_LinkRowsCollectedAgainOn10kRows(benchmark::State& state) {
    Link_rows_bench b;
    b.run(state, [&](qItem*, qItem* from, qItem* to) { b.presenter->collect_again({from, to}); });
}
BENCHMARK(BM_LinkRowsCollectedAgainOn10kRows)->Unit(benchmark::kMicrosecond);

// A bar dragged along time while 100 bars are selected: each step moves it a day on or back, and the
// strip the step leaves behind is painted again.
void BM_MoverStepWith100Selected(benchmark::State& state) {
    goal(state, 0.5);
    Gantt_tools_bench b(250, 100); // rows low enough for 100 bars on the screen
    CGanttDrawManager* m = b.manager();
    if (!m) {
        state.SkipWithError("no Gantt column");
        return;
    }
    // The sheet's selection is its rows': the first 100 rows, with the pressed bar's among them.
    std::int32_t selected = 0;
    for (std::int32_t row = 0; row < b.sheet.row_count(); ++row)
        selected += (b.sheet.rows[static_cast<std::size_t>(row)].record.flags & Tree_data_item::flag_selected) &&
                            b.bar(row).right > b.bar(row).left
                        ? 1
                        : 0;
    state.counters["selected_bars"] = selected;
    if (selected < 100) {
        state.SkipWithError("fewer than 100 selected bars in view");
        return;
    }
    const RECT bar = b.bar(50);
    const POINT at = middle(bar);
    const LONG day = std::max<LONG>(1, (b.container().get_rect().right - b.container().get_rect().left) / 206);
    b.table.on_left_button_down(at, {});
    b.table.on_mouse_move(POINT{at.x + 4, at.y}, true); // along time: the mover takes the bar
    if (!m->is_dragging()) {
        state.SkipWithError("the press started no drag");
        return;
    }
    bool on = true;
    for (auto _ : state) {
        b.table.on_mouse_move(POINT{at.x + 4 + (on ? day : 0), at.y}, true);
        RECT pending;
        if (b.container().get_rect_to_update_at_next_redrawing(pending))
            b.table.paint(b.screen.dc, b.table.client(), pending);
        on = !on;
    }
    b.table.on_left_button_up(POINT{at.x + 4, at.y});
}
BENCHMARK(BM_MoverStepWith100Selected)->Unit(benchmark::kMicrosecond);

// The sheet's side of the scrolling, as the frame has it: the bottom band of the rows scrolls down; a
// step scrolls the rows and paints the window.
class Sheet_autoscroll_holder : public Spreadsheet_holder {
public:
    explicit Sheet_autoscroll_holder(Gantt_tools_bench& b) : m_b(b) {}
    int get_autoscroll_zone(long, long y) override { return y > height - 24 ? zone_down : zone_none; }
    void autoscroll_by(const int&, long amount) override {
        std::int32_t pixels = m_b.table.to_pixels(static_cast<std::int32_t>(amount));
        if (pixels == 0 && amount != 0)
            pixels = amount < 0 ? -1 : 1;
        m_b.table.scroll_bar(Spreadsheet_table::vertical_bar, 0, pixels);
        m_b.paint();
    }

private:
    Gantt_tools_bench& m_b;
};

// A bar's drag held in the bottom band: each iteration is one step of a run as a 41 ms repaint
// gives it (164 units), found through the drag's draw area, which scrolls the 1920x1080 sheet and
// paints it again.
void BM_AutoscrollStepWithRepaint1920x1080(benchmark::State& state) {
    goal(state, 8.0);
    Gantt_tools_bench b;
    if (!b.manager()) {
        state.SkipWithError("no Gantt column");
        return;
    }
    Sheet_autoscroll_holder holder(b);
    b.table.set_spreadsheet_holder(&holder);
    Autoscroll_tool tool;
    tool.area = &b.container().get_area();
    const POINT at = middle(b.bar(5));
    b.table.on_left_button_down(at, {});
    b.table.on_mouse_move(POINT{at.x + 4, at.y}, true);
    if (tool.get_autoscroll_zone(at.x + 4, height - 10) != Spreadsheet_holder::zone_down) {
        state.SkipWithError("no band at the bottom of the rows");
        return;
    }
    const long amount = Autoscroll_tool::speed * (Autoscroll_tool::step_ms + 1) / 1000;
    std::int64_t steps = 0;
    for (auto _ : state) {
        tool.scroll_by(Spreadsheet_holder::zone_down, amount);
        ++steps;
        if (steps % 2000 == 0) { // near the end of the rows: back to the top, untimed
            state.PauseTiming();
            b.presenter->rewind();
            b.paint();
            state.ResumeTiming();
        }
    }
    b.table.on_left_button_up(at);
    b.table.set_spreadsheet_holder(nullptr);
}
BENCHMARK(BM_AutoscrollStepWithRepaint1920x1080)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
