// The link rows of a Gantt sheet as its knob keeps them: each link's two rows (under its start task,
// kind 100, and under its end task, kind 200) are found through the data set's link index, share the
// stamp of the link's pair, and the pair knows the stamps of its tasks' rows; the rows of a link are
// found again by those stamps, and a side whose row went is no longer shown.
#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "presented_sheet_fixture.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/dataset/tree_link_info.h"
#include "vqkernel/qEngine_resources.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/tests/linked_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class Gantt_link_pairs : public Presented_sheet_fixture {
public:
    // Tasks A, B, C of a project, every one opened; links A -> B and C -> A.
    void make() {
        project.emplace(thread, activity_code, name, std::initializer_list<const char*>{"A", "B", "C"});
        CE_Lookup open;
        for (qItem* t : project->tasks) {
            open.set_item_expanded(t->get_type_code(), t->get_id_lo(), true);
            tasks[t->getQString("Name").str()] = t;
        }
        ab = project->add_link(tasks["A"], tasks["B"])->get_handle();
        ca = project->add_link(tasks["C"], tasks["A"])->get_handle();
        project->set_up(new_collector(), activity);
        Collector_context context;
        context.expansion = &open;
        present(context);
    }

    std::optional<Linked_tasks> project;
    std::map<std::string, qItem*> tasks;
    std::uint32_t ab = 0, ca = 0;
};

TEST_F(Gantt_link_pairs, ALinksTwoRowsShareItsStampAndAreFoundByTheStampsOfTheirTasksRows) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    ASSERT_EQ(knob.presenter(), presenter);
    ASSERT_NE(knob.link_index(), nullptr);
    // Before the rows show, nothing has a stamp.
    EXPECT_EQ(knob.stamp_of_entry(position(0)), 0u);
    std::int32_t rows = 0;
    for (; entry(rows); ++rows)
        knob.row_refilled(position(rows), rows, 0);
    // The rows as the sheet shows them, and the link each link row stands for.
    const struct {
        std::uint8_t kind;
        const char* task; // a task's row: its name; a link row: the task it lies under
        const char* link; // "ab", "ca"; null for a task's row
    } want[] = {
        {0, "A", nullptr}, {100, "A", "ab"},  {200, "A", "ca"}, {0, "B", nullptr},
        {200, "B", "ab"},  {0, "C", nullptr}, {100, "C", "ca"},
    };
    ASSERT_EQ(rows, static_cast<std::int32_t>(std::size(want)));
    std::map<std::string, std::uint32_t> task_stamps;
    std::map<std::string, const Tree_graphic_item_memo*> task_memos;
    std::map<std::uint32_t, std::vector<std::int32_t>> rows_of_link;
    for (std::int32_t r = 0; r < rows; ++r) {
        const auto& w = want[r];
        const Tree_data_item* e = entry(r);
        ASSERT_EQ(e->row_kind, w.kind) << r;
        const std::uint32_t stamp = knob.stamp_of_entry(position(r));
        EXPECT_GE(stamp, 2u) << r;
        if (!w.link) {
            EXPECT_EQ(e->item, tasks[w.task]->get_handle()) << r;
            task_stamps[w.task] = stamp;
            task_memos[w.task] = knob.graphics_info(position(r))->memo;
            continue;
        }
        const std::uint32_t link = std::string(w.link) == "ab" ? ab : ca;
        EXPECT_EQ(e->item, link) << r;
        const Link_info_pair* pair = knob.find_link(link);
        ASSERT_NE(pair, nullptr) << r;
        EXPECT_EQ(stamp, link_graphics_of(*pair).stamp) << r << ": both rows of a link have its stamp";
        rows_of_link[link].push_back(r);
    }
    const struct {
        std::uint32_t link;
        const char *start, *end;
    } links[] = {{ab, "A", "B"}, {ca, "C", "A"}};
    for (const auto& l : links) {
        const Link_info_pair& pair = *knob.find_link(l.link);
        EXPECT_TRUE(pair.can_be_visible());
        EXPECT_EQ(link_graphics_of(pair).row_stamp, task_stamps[l.start]);
        EXPECT_EQ(link_graphics_of(pair).end_stamp, task_stamps[l.end]);
        EXPECT_EQ(pair.start, task_memos[l.start]) << "the memo of its start task's row";
        EXPECT_EQ(pair.end, task_memos[l.end]);
        EXPECT_EQ(link_graphics_of(pair).memo, nullptr);
        EXPECT_EQ(knob.item_of_stamp(link_graphics_of(pair).stamp), l.link);
        // Start side first: C -> A's row under C comes after its row under A in the sheet.
        const std::vector<std::int32_t> sheet_order = rows_of_link[l.link];
        const std::vector<std::int32_t> start_first =
            l.link == ca ? std::vector<std::int32_t>{sheet_order[1], sheet_order[0]} : sheet_order;
        EXPECT_EQ(knob.link_rows(l.link), start_first);
    }
    // The row of A -> B under B goes: that side no longer shows, and its row is no longer the link's.
    knob.row_removed(position(4), 4, 0);
    EXPECT_FALSE(knob.find_link(ab)->can_be_visible());
    EXPECT_EQ(knob.link_rows(ab), std::vector<std::int32_t>{1});
    knob.row_refilled(position(4), 4, 0);
    EXPECT_TRUE(knob.find_link(ab)->can_be_visible());
    EXPECT_TRUE(knob.link_rows(0).empty());

    // A's rows below changed: its memo goes, and the links no longer name it; its rows shown again,
    // they name A's new memo, which lists them.
    const std::uint32_t a_stamp = task_stamps["A"];
    knob.sub_rows_changed(position(0), 1);
    EXPECT_EQ(entry(0)->memo, 0u);
    EXPECT_EQ(knob.find_link(ab)->start, nullptr);
    EXPECT_EQ(knob.find_link(ca)->end, nullptr);
    EXPECT_EQ(knob.find_link(ab)->end, task_memos["B"]) << "the other end stays";
    for (std::int32_t r = 0; r < 3; ++r)
        knob.row_refilled(position(r), r, 0);
    const Tree_activity_graphics_info* a = knob.graphics_info(position(0));
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->stamp, a_stamp) << "a new record, a new stamp";
    EXPECT_EQ(knob.find_link(ab)->start, a->memo);
    EXPECT_EQ(knob.find_link(ca)->end, a->memo);
    EXPECT_EQ(link_graphics_of(*knob.find_link(ab)).row_stamp, a->stamp);
    EXPECT_EQ(a->memo->link_pairs.size(), 2u);
    EXPECT_EQ(knob.link_rows(ab), (std::vector<std::int32_t>{1, 4}));
}

// A task's bar as the Gantt plug-in's answers its dates and its places along the site.
struct Dated_bar : CEntityDrawObject {
    Dated_bar(CShapeManager* chart, vq_date start, vq_date end, double from, double to)
        : CEntityDrawObject(nullptr, 10, chart), start(start), end(end), from(from), to(to) {}
    bool getProperty(long id, variant& out, const POINT*, CDrawArea*) override {
        if (id == gantt_property::task_start_date || id == gantt_property::task_end_date)
            out = variant(id == gantt_property::task_start_date ? start : end);
        else if (id == gantt_property::start_location || id == gantt_property::end_location)
            out = variant(vq_number(id == gantt_property::start_location ? from : to));
        else
            return false;
        return true;
    }
    vq_date start, end;
    double from, to;
};

// A chart whose bars take the dates and places the test set for their items.
struct Dated_chart : CShapeManager, Gantt_row_chart {
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        const Dated_bar& d = dates.at(item);
        return std::make_unique<Dated_bar>(this, d.start, d.end, d.from, d.to);
    }
    void show_selected(std::uint32_t) override {}
    std::map<std::uint32_t, Dated_bar> dates;
};

struct No_scroll_holder : Graphics_container_holder {
    void invalidate_container_scroll_bar(Graphics_container&) override {}
};

// Each record of a link row in the link index carries the dates and the places along the site of the
// bar of the task it lies under, whether the bar or the row showed first, and follows the bar each time
// the chart has laid its rows out; a task without a bar leaves its records empty.
TEST_F(Gantt_link_pairs, ALinkRowsRecordTakesTheDatesAndPlacesOfItsTasksBar) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    No_scroll_holder holder;
    Graphics_container container(&holder);
    Dated_chart chart;
    const std::uint32_t a = tasks["A"]->get_handle(), b = tasks["B"]->get_handle(),
                        c = tasks["C"]->get_handle();
    chart.dates.emplace(a, Dated_bar(nullptr, vq_date(2027, 3, 1), vq_date(2027, 3, 5), 1.5, 4.25));
    chart.dates.emplace(b, Dated_bar(nullptr, vq_date(2027, 3, 8), vq_date(2027, 3, 9), 0.0, 12.0));
    chart.dates.emplace(c, Dated_bar(nullptr, vq_date(2027, 2, 20), vq_date(2027, 2, 27), -3.0, 2.0));
    const auto place = [&](std::uint32_t item) { return knob.place_row_shape(container, chart, item, item); };
    const auto check = [&](const char* when, std::uint32_t link, std::uint8_t kind, std::uint32_t task,
                           bool shown) {
        const Tree_link_info* record = knob.link_index()->find(link, kind);
        ASSERT_NE(record, nullptr) << when;
        ASSERT_EQ(record->task, task) << when;
        const Dated_bar none(nullptr, vq_date(), vq_date(), 0.0, 0.0);
        const Dated_bar& want = shown ? chart.dates.at(task) : none;
        EXPECT_EQ(record->task_start, want.start) << when << ", link row of kind " << int(kind);
        EXPECT_EQ(record->task_end, want.end) << when << ", link row of kind " << int(kind);
        EXPECT_EQ(record->start_location, want.from) << when << ", link row of kind " << int(kind);
        EXPECT_EQ(record->end_location, want.to) << when << ", link row of kind " << int(kind);
    };
    // A's and B's bars before the rows show: the link rows take them as they come.
    ASSERT_NE(place(a), nullptr);
    ASSERT_NE(place(b), nullptr);
    for (std::int32_t r = 0; entry(r); ++r)
        knob.row_refilled(position(r), r, 0);
    check("rows after the bars", ab, 100, a, true);
    check("rows after the bars", ca, 200, a, true);
    check("rows after the bars", ab, 200, b, true);
    check("C has no bar", ca, 100, c, false);
    // C's bar after its rows, once the chart has laid its rows out; A's bar laid out again with other
    // dates.
    const auto laid = [&] { knob.rows_laid(chart, {a, b, c}); };
    ASSERT_NE(place(c), nullptr);
    laid();
    check("bar after the rows", ca, 100, c, true);
    Dated_bar& moved = chart.dates.at(a);
    moved.start = vq_date(2027, 4, 1);
    moved.from = 7.0;
    auto* bar_of_a = dynamic_cast<Dated_bar*>(knob.graphics_info(position(0))->shape);
    ASSERT_NE(bar_of_a, nullptr);
    bar_of_a->start = moved.start;
    bar_of_a->from = moved.from;
    ASSERT_EQ(place(a), bar_of_a);
    laid();
    check("bar laid out again", ab, 100, a, true);
    check("bar laid out again", ca, 200, a, true);
    check("other tasks stay", ab, 200, b, true);
}

// A link drawn shows its rows in the index the sheet reads; collecting again after its undoing gives a
// new index: the sheet and the knob read only the index collected last, and the ones before are freed.
TEST_F(Gantt_link_pairs, LinksDrawnAndUndoneCollectTheRowsAgainAndFreeTheIndexesBefore) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    const std::weak_ptr<Data_set_index> first = set->share_active_set();
    const auto check = [&](const std::string& when, std::size_t kept) {
        EXPECT_EQ(presenter->active_set(), set->get_active_set()) << when;
        EXPECT_EQ(knob.link_index(), set->get_link_index()) << when;
        EXPECT_EQ(set->get_inactive_count(), kept) << when;
        presenter->scroll_rows(0, 450);
        presenter->scroll_rows(0, -450);
        for (std::int32_t r = 0; entry(r); ++r)
            knob.row_refilled(position(r), r, 0);
    };
    for (int round = 0; round < 5; ++round) {
        const Tree_data_index_set* shown = set->get_active_set();
        const std::size_t kept = set->get_inactive_count();
        qItem* bc = project->add_link(tasks["B"], tasks["C"]);
        thread->commit_transaction();
        knob.show_new_link(bc, tasks["B"], tasks["C"]);
        EXPECT_EQ(set->get_active_set(), shown) << "drawn in place, round " << round;
        check("drawn, round " + std::to_string(round), kept);
        ASSERT_TRUE(thread->undo());
        knob.collect_changed_links();
        presenter->collect_again();
        check("undone, round " + std::to_string(round), 0u);
    }
    EXPECT_TRUE(first.expired());
}

} // namespace

// A row refilled looks at the rows below it: one whose other end was deleted, or that was marked, has
// its side closed and says it was retired; one waiting for its graphics waits no more; a row without
// graphics only closes its side when marked.
TEST_F(Gantt_link_pairs, ARefilledRowRetiresTheMarkedRowsBelowItAndBuildsTheWaitingOnes) {
    make();
    Data_spreadsheet_vorel_gantt_knob knob(sheet.get(), vq_string("Gantt"), vq_string());
    const Knob_drawing drawing(knob);
    std::int32_t rows = 0;
    for (; entry(rows); ++rows)
        knob.row_refilled(position(rows), rows, 0);
    // Row 0 is A; rows 1 (A -> B, start side) and 2 (C -> A, end side) lie below it.
    ASSERT_GE(rows, 3);
    ASSERT_GT(entry(1)->level, entry(0)->level);
    ASSERT_EQ(entry(1)->linked_entries[0], tasks["B"]->get_handle());
    constexpr std::uint16_t mark = Tree_data_item::flag_pending_mark,
                            build = Tree_data_item::flag_pending_expand,
                            retired = Tree_data_item::flag_pending_consumed;
    const struct {
        const char* what;
        std::int32_t row;
        std::uint16_t flags, display;
        bool b_deleted;
        std::uint16_t want; // of mark, build and retired after the refill
        std::uint32_t link;
        bool visible;
        bool side_kept; // the side's task memo still names the pair and lists it
    } cases[] = {
        {"nothing to do", 1, 0, 0, false, 0, ab, true, true},
        {"its other end deleted", 1, 0, 0, true, mark | retired, ab, false, true},
        {"marked", 2, mark, 0, false, mark | retired, ca, false, true},
        {"waiting for its graphics", 2, build, 0, false, 0, ca, true, true},
        {"without graphics, marked", 2, mark, gantt_entry::display_no_graphics, false, mark | retired, ca,
         false, false},
        {"without graphics, waiting", 1, build, gantt_entry::display_no_graphics, true, 0, ab, true, true},
    };
    const Tree_graphic_item_memo* a_memo = knob.graphics_info(position(0))->memo;
    ASSERT_NE(a_memo, nullptr);
    for (const auto& c : cases) {
        for (std::int32_t r = 1; r < 3; ++r) {
            Tree_data_item* e = const_cast<Tree_data_item*>(entry(r));
            e->flags = static_cast<std::uint16_t>(e->flags & ~(mark | build | retired));
            e->display_flags =
                static_cast<std::uint16_t>(e->display_flags & ~gantt_entry::display_no_graphics);
            knob.row_refilled(position(r), r, 0);
        }
        ASSERT_TRUE(knob.find_link(c.link)->can_be_visible()) << c.what;
        Tree_data_item* e = const_cast<Tree_data_item*>(entry(c.row));
        e->flags |= c.flags;
        e->display_flags |= c.display;
        tasks["B"]->set_state(qItem::state_deleted, c.b_deleted);
        knob.begin_change_scan();
        knob.row_refilled(position(0), 0, 0);
        tasks["B"]->set_state(qItem::state_deleted, false);
        EXPECT_EQ(e->flags & (mark | build | retired), c.want) << c.what;
        EXPECT_EQ(knob.find_link(c.link)->can_be_visible(), c.visible) << c.what;
        EXPECT_EQ(knob.shapes_changed(), (c.want & retired) && !c.display) << c.what;
        // Row 1 is A -> B's start side, row 2 C -> A's end side: both lie in A's memo.
        const Link_info_pair* pair = knob.find_link(c.link);
        EXPECT_EQ((c.row == 1 ? pair->start : pair->end) == a_memo, c.side_kept) << c.what;
        const bool listed = std::find(a_memo->link_pairs.begin(), a_memo->link_pairs.end(),
                                      static_cast<const void*>(pair)) != a_memo->link_pairs.end();
        EXPECT_EQ(listed, c.side_kept) << c.what;
    }
}

namespace link_lines {

// A link's line as the Gantt plug-in's: it notes what it is told, takes its pair, and answers whether
// one of its ends is being dragged.
struct Recording_line : CEntityDrawObject {
    explicit Recording_line(CShapeManager* chart) : CEntityDrawObject(nullptr, 20, chart) {}
    bool OnEvent(long code, long a, long) override {
        if (code == gantt_event::link_pair)
            pair = gantt_event::record_of<Link_info_pair>(a);
        heard.push_back(code);
        return true;
    }
    bool getProperty(long id, variant& out, const POINT*, CDrawArea*) override {
        if (id != gantt_property::link_tracked)
            return false;
        out = variant(static_cast<long>(tracked));
        return true;
    }
    // What it heard since the last look.
    std::vector<long> since() { return std::exchange(heard, {}); }
    Link_info_pair* pair = nullptr;
    bool tracked = false;
    std::vector<long> heard;
};

// A chart that makes plain bars, has its own template for a link, and notes the line marked at placing.
struct Line_chart : CShapeManager, Gantt_row_chart {
    using CShapeManager::CShapeManager;
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item ? std::make_unique<CEntityDrawObject>(nullptr, 10, this) : nullptr;
    }
    void show_selected(std::uint32_t) override {}
    std::uint32_t item_template_id(std::uint32_t) const noexcept override { return 77; }
    bool mark_placed_link_selected(std::uint32_t link) override {
        marked = link;
        return true;
    }
    std::uint32_t marked = 0;
};

constexpr const char* chart_name = "KnobLinkLinesTestChart";

// Draw object 62 is the recording line while one of these lives.
struct Line_maker {
    static CShape* make(CShapeManager* m) { return new Recording_line(m); }
    Line_maker() {
        RegisterDrawObjectCreator(&make, gantt_draw_object::link);
        RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new Line_chart(g); },
                                 chart_name);
    }
    ~Line_maker() { RegisterDrawObjectCreator(nullptr, gantt_draw_object::link); }
    Line_maker(const Line_maker&) = delete;
    Line_maker& operator=(const Line_maker&) = delete;
};

} // namespace link_lines

// A link whose rows show under both its tasks gets its line in the knob's chart: made once, placed,
// told to follow its ends while it stays, put to sleep and kept as one of its rows goes (unless the
// rows going keep their links), placed again, marked when its row is selected; a side collapsed takes
// it out unless one of its ends is being dragged; the lines go with the knob.
TEST_F(Gantt_link_pairs, ALinkWhoseRowsShowUnderBothTasksHasItsLineInTheChart) {
    using namespace link_lines;
    const Line_maker maker;
    make();
    // The drawing outlives the knob here, to see the knob's lines go.
    Sheet_graphics_cells cells;
    cells.find_or_create_column(0, 1, nullptr, chart_name, "", false, false, 0, 10000);
    auto knob =
        std::make_unique<Data_spreadsheet_vorel_gantt_knob>(sheet.get(), vq_string("Gantt"), vq_string());
    knob->set_graphics_cells(&cells);
    Graphics_container* container = knob->current_container();
    ASSERT_NE(container, nullptr);
    auto* chart = dynamic_cast<Line_chart*>(container->get_shape_manager());
    ASSERT_NE(chart, nullptr);
    const auto line_of = [&](std::uint32_t link) {
        const Link_info_pair* pair = knob->find_link(link);
        return pair ? dynamic_cast<Recording_line*>(link_graphics_of(*pair).shape) : nullptr;
    };
    const auto placed = [&](std::uint32_t link) {
        const Link_info_pair* pair = knob->find_link(link);
        Recording_line* line = line_of(link);
        const bool in_chart = line && chart->HoldsShape(line);
        EXPECT_EQ(in_chart, pair && (pair->flags & Link_info_pair::flag_shape_placed) != 0) << link;
        EXPECT_EQ(knob->link_shape_in(*chart, link), in_chart ? line : nullptr) << link;
        return in_chart;
    };
    // Rows 0-2: A with A -> B (start side) and C -> A (end side); row 3 B with A -> B's end side at row
    // 4; C at row 5 with C -> A's start side at row 6. Until both sides show, a link has no line.
    for (std::int32_t r = 0; r < 4; ++r)
        knob->row_refilled(position(r), r, 0);
    EXPECT_FALSE(placed(ab));
    EXPECT_FALSE(placed(ca));
    knob->row_refilled(position(4), 4, 0);
    ASSERT_TRUE(placed(ab));
    EXPECT_FALSE(placed(ca));
    for (std::int32_t r = 5; entry(r); ++r)
        knob->row_refilled(position(r), r, 0);
    ASSERT_TRUE(placed(ca));
    Recording_line* line = line_of(ab);
    EXPECT_EQ(line->pair, knob->find_link(ab)) << "the line takes its pair (10506)";
    EXPECT_EQ(line->get_owner_record(), &link_graphics_of(*knob->find_link(ab)));
    ASSERT_NE(line->GetDocumentItem(), nullptr);
    EXPECT_EQ(line->GetDocumentItem()->get_handle(), ab);
    EXPECT_FALSE(line->GetShapeFlags() & shape_flags::unbound);
    const bool kept_key = qEngine_resources::instance().get_templates().is_template(0x07D60003L);
    EXPECT_EQ(line->GetTemplateKey(), kept_key ? 0x07D60003u : 77u);
    EXPECT_EQ(line->since(), std::vector<long>{gantt_event::link_pair});

    // Shown again, or its task's row shifted: it follows its ends.
    knob->row_refilled(position(1), 1, 0);
    EXPECT_EQ(line->since(), std::vector<long>{gantt_event::link_follow});
    const std::uint32_t b = tasks["B"]->get_handle();
    ASSERT_NE(knob->place_row_shape(*container, *chart, b, b), nullptr);
    knob->row_refreshed(position(3), 3, 120);
    EXPECT_EQ(line->since(), std::vector<long>{gantt_event::link_follow}) << "B's row moved";

    // Its row under B goes: asleep and out of the chart, kept; back with the row, marked as the row is
    // selected.
    knob->row_removed(position(4), 4, 0);
    EXPECT_FALSE(placed(ab));
    EXPECT_EQ(line_of(ab), line) << "kept for the row's return";
    const std::vector<long> out{gantt_event::link_connector, gantt_event::sleep};
    EXPECT_EQ(line->since(), out);
    const_cast<Tree_data_item*>(entry(4))->flags |= Tree_data_item::flag_selected;
    knob->row_refilled(position(4), 4, 0);
    EXPECT_TRUE(placed(ab));
    EXPECT_EQ(line_of(ab), line) << "the same line";
    EXPECT_EQ(line->since(), std::vector<long>{gantt_event::wake});
    EXPECT_EQ(chart->marked, ab);
    const_cast<Tree_data_item*>(entry(4))->flags &=
        static_cast<std::uint16_t>(~Tree_data_item::flag_selected);

    // Rows that go while the knob keeps their links leave the line in place, following.
    knob->lock_refresh(Data_spreadsheet_vorel_gantt_knob::refresh_lock_keep_links);
    knob->row_removed(position(4), 4, 0);
    knob->unlock_refresh(Data_spreadsheet_vorel_gantt_knob::refresh_lock_keep_links);
    EXPECT_TRUE(placed(ab));
    EXPECT_EQ(line->since(), std::vector<long>{gantt_event::link_follow});

    // Its row under A skipped and marked (A's rows refilled): the side collapses and the line goes,
    // unless an end of it is being dragged.
    const struct {
        const char* what;
        bool tracked, stays;
    } collapsing[] = {{"an end dragged", true, true}, {"none dragged", false, false}};
    for (const auto& c : collapsing) {
        for (std::int32_t r = 0; entry(r); ++r) {
            auto* e = const_cast<Tree_data_item*>(entry(r));
            e->flags = static_cast<std::uint16_t>(
                e->flags & ~(Tree_data_item::flag_pending_mark | Tree_data_item::flag_pending_consumed));
            e->display_flags =
                static_cast<std::uint16_t>(e->display_flags & ~gantt_entry::display_no_graphics);
            knob->row_refilled(position(r), r, 0);
        }
        ASSERT_TRUE(placed(ab)) << c.what;
        line->tracked = c.tracked;
        auto* e = const_cast<Tree_data_item*>(entry(1));
        e->flags |= Tree_data_item::flag_pending_mark;
        e->display_flags |= gantt_entry::display_no_graphics;
        knob->begin_change_scan();
        knob->row_refilled(position(0), 0, 0);
        EXPECT_FALSE(knob->find_link(ab)->can_be_visible()) << c.what;
        EXPECT_EQ(placed(ab), c.stays) << c.what;
        line->since();
    }

    // The chart about to go: its lines are its own to delete, and name their pairs no more; shown
    // again, the links get new lines.
    knob->row_refilled(position(3), 3, 0);
    ASSERT_TRUE(placed(ca));
    Recording_line* chart_owned = line_of(ca);
    knob->manager_going(*chart);
    EXPECT_TRUE(chart->HoldsShape(chart_owned));
    EXPECT_EQ(chart_owned->pair, nullptr);
    EXPECT_FALSE(placed(ca));
    for (std::int32_t r = 0; entry(r); ++r)
        knob->row_refilled(position(r), r, 0);
    ASSERT_TRUE(placed(ca));
    Recording_line* other = line_of(ca);
    EXPECT_NE(other, chart_owned);

    // The knob goes: its lines leave the chart with it.
    knob.reset();
    EXPECT_FALSE(chart->HoldsShape(other));
    EXPECT_TRUE(chart->HoldsShape(chart_owned));
}
