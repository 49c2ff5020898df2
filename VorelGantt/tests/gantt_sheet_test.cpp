// The Gantt column of a sheet: a bar per row from its activity's start to its end over the dates of
// the whole collection, links between the bars, the mouse and keys that reach the drawing before the
// sheet, and a bar dragged to new dates (one undo step, Escape takes it back).
#include "VorelGantt/CCalendarDo.h"
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CProgressLineDo.h"
#include "VorelGantt/CTaskDescription.h"
#include "VorelGantt/CTimeGanttLinkAdapter.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/CXBreaksNew.h"
#include "VorelGantt/Gantt_description_shape.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"
#include "VorelGantt/tests/link_items.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CSuperLineInfo.h"
#include "figura/Gantt_lanes.h"
#include "figura/TaskStepContainer.h"
#include "figura/gantt_codes.h"
#include "knobs_gantt_tools/Between_rows_shape.h"
#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "vqcore/date_time_span.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "VorelGantt/gantt_tree.h"
#include "figura/Vorel_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr COLORREF gantt_test_bar_colour = RGB(70, 120, 200);

// A site whose collection holds four dated activities over 1 January to 10 February 2027; the sheet
// shows three of them and a group row without an item.
class Sheet_gantt : public gantt_test::Gantt_sheet_fixture {
protected:
    Sheet_gantt() : Gantt_sheet_fixture(220) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qType* site_type = add_site_type();
        add_link_type(0x40400223);
        site_type->add_collection("Links", 0x40400223);
        site_type->add_property("StatusDate", variant::vt_date);
        activity->add_property("Progress", variant::vt_number);
        qCollection* activities = add_site(site_type);
        ASSERT_NE(activities, nullptr);
        const auto dated = [&](const char* text, int start_day, int end_day) {
            return add_dated(activities, text, vq_date(2027, 1, 1), start_day, end_day);
        };
        // Each End is the activity's last day: its bar runs to the end of it.
        a = dated("A", 0, 9);
        b = dated("B", 20, 29);
        c = dated("C", 30, 29); // no day at all: a milestone
        dated("Not shown", 10, 39);
        show(site, {a, b, c, nullptr}); // the last row a group's, without an item
        made = thread->undo_steps();
    }
    // A link of the kind from one activity to another, in the site's "Links".
    qItem* link(qItem* from, qItem* to, const char* kind) {
        return gantt_test::add_link(thread, site->get_collection("Links"), from, to, kind);
    }
    // Commits the test's edits, paints the sheet and answers its draw manager.
    CGanttDrawManager* commit_and_paint() {
        thread->commit_transaction();
        paint();
        return manager();
    }
    // The link template's scripts as the repository gives them: the project's create script makes a
    // link from the pressed task, the end script gives it its successor and its kind by the part of the
    // bar let go on; a relink moves one end and the program sets the type through "TypeTarget".
    std::map<std::string, qItem*> add_link_scripts() {
        qItem* t = add_template(CGanttDrawManager::link_template);
        std::map<std::string, qItem*> fields;
        for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"25", "g_nLinkHit "},
                 {"CreateStartLink", "dim l\nl = self.Links.CreateNewElement()\nl.Predecessor = choice\n"
                                     "l.Kind = \"SS\"\nl\n"},
                 {"CreateEndLink", "dim l\nl = self.Links.CreateNewElement()\nl.Predecessor = choice\n"
                                   "l.Kind = \"FS\"\nl\n"},
                 {"EndLink",
                  "self.Successor = choice\nif g_nLinkHit = 36 then\n  if self.Kind = \"SS\" then\n"
                  "    self.Kind = \"SF\"\n  else\n    self.Kind = \"FF\"\n  end if\nend if\n"},
                 {"StartLink", "g_nLinkHit = 0\n"},
                 {"RelinkStart", "self.Predecessor = choice\n"},
                 {"RelinkEnd", "self.Successor = choice\n"},
                 {"TypeTarget", "self.Kind"}})
            fields[key] = add_field(t, key, text);
        thread->commit_transaction();
        return fields;
    }
    // The chart's descriptions as the repository gives them: a type whose items are the settings,
    // and the chart template naming it and reading an item's settings and font.
    qType* add_description_type() {
        qType* t = qEngine_resources::instance().create_type(0x40400226, "TaskDescription");
        t->add_property("Settings", variant::vt_string);
        t->add_property("Font", variant::vt_string);
        qItem* chart = add_template(Gantt_settings::chart_template);
        add_field(chart, "9506", "\"TaskDescription\"");
        add_field(chart, "9507", "self.Settings");
        add_field(chart, "9508", "self.Font");
        return t;
    }
    qItem* add_description(qType* type, const std::string& settings, const char* font = "") {
        qItem* d = qEngine_resources::instance().create_item(thread, type);
        d->SetProperty(thread, "Settings", variant(settings.c_str()));
        d->SetProperty(thread, "Font", variant(font));
        return d;
    }
    // A point of the drawing: a fraction of the time axis, in the middle of a row.
    // A link of the site from a to b.
    qItem* link_a_to_b() {
        qItem* ab = site->get_collection("Links")->CreateNewElement(thread);
        ab->SetProperty(thread, "Predecessor", variant(a));
        ab->SetProperty(thread, "Successor", variant(b));
        return ab;
    }
    POINT at(double fraction, std::int32_t row) {
        const RECT& r = container().get_rect();
        const Sheet_rect cell = table.cell_rect(0, row);
        return POINT{r.left + 4 + static_cast<LONG>(fraction * (r.right - r.left - 8)),
                     (cell.top + cell.bottom) / 2};
    }
    COLORREF pixel(POINT p) const { return shot.pixel(p.x, p.y); }
    // B 40% done and the status date on day 25: the progress line bends back to B's progress. Painted.
    void bend_at_b() {
        b->SetProperty(thread, "Progress", variant(vq_number(40)));
        site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 1) + 25 * 24 * 60));
        thread->commit_transaction();
        paint();
    }

    std::size_t made = 0; // undo steps of the set-up
    qItem *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Sheet_gantt, EachRowShowsItsActivitysBarOverTheDatesOfTheWholeCollection) {
    ASSERT_EQ(table.graphics_cells().count(), 1);
    ASSERT_NE(manager(), nullptr) << "the column's drawing comes by its name";
    paint();
    const vorel_gantt::Time_range range = vorel_gantt::range_of(table.graphics_cells().rows());
    EXPECT_EQ(range.first, vq_date(2027, 1, 1));
    EXPECT_EQ(range.last, vq_date(2027, 2, 10)) << "an activity the sheet does not show widens the axis";

    // Over 40 days: A takes 0 to 1/4, B 1/2 to 3/4, the milestone C stands at 3/4.
    struct Case {
        const char* what;
        double fraction;
        std::int32_t row;
        bool bar;
    } cases[] = {
        {"A inside", 0.125, 0, true},
        {"A after its end", 0.375, 0, false},
        {"B before its start", 0.375, 1, false},
        {"B inside", 0.625, 1, true},
        {"C on its date: a diamond", 0.75, 2, false},
        {"C before its date", 0.6, 2, false},
        {"a group row", 0.125, 3, false},
        {"a group row later", 0.625, 3, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(pixel(at(k.fraction, k.row)) == gantt_test_bar_colour, k.bar) << k.what;

    // The header band of the column carries the months.
    const RECT& r = container().get_rect();
    int lettering = 0, ground = 0;
    for (LONG x = r.left; x < r.right; ++x)
        for (LONG y = r.top; y < table.cell_rect(0, 0).top; ++y) {
            lettering += GetRValue(shot.pixel(x, y)) < 120 ? 1 : 0;
            ground += shot.pixel(x, y) == RGB(240, 240, 240) ? 1 : 0;
        }
    EXPECT_GT(lettering, 10) << "month names in the header";
    EXPECT_GT(ground, (r.right - r.left) * 4) << "the header has its own ground";
}

TEST_F(Sheet_gantt, TheMouseAndKeysReachTheDrawingBeforeTheSheet) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    // The top-left corner of B's bar carries a handle once B is selected.
    const auto corner = [&] {
        const RECT r = m->find_task(b->get_handle())->GetRect();
        return pixel(POINT{r.left - 1, r.top - 1});
    };
    EXPECT_NE(corner(), RGB(0, 0, 0));

    table.on_left_button_down(at(0.625, 1), {});
    table.on_left_button_up(at(0.625, 1));
    EXPECT_EQ(m->selected(), b->get_handle());
    EXPECT_EQ(thread->undo_steps(), made) << "a click without a move changes nothing";
    EXPECT_TRUE(presenter.selected.empty()) << "the sheet's cell under the bar is not selected";
    EXPECT_EQ(presenter.cleared, 1) << "turning to the drawing drops the rows' selection";
    paint();
    EXPECT_EQ(corner(), RGB(0, 0, 0)) << "the selected bar shows its handles";

    table.on_left_button_down(at(0.375, 0), {});
    EXPECT_EQ(m->selected(), 0u) << "a press beside the bars drops the selection";
    EXPECT_EQ(presenter.cleared, 1) << "the drawing had the focus already";

    // Keys walk the bars in view while the drawing has the focus; typing stays out of the sheet.
    struct Step {
        unsigned key;
        qItem* selected;
    } steps[] = {{VK_DOWN, a}, {VK_DOWN, b}, {VK_DOWN, c}, {VK_DOWN, c}, {VK_UP, b}, {VK_ESCAPE, nullptr}};
    for (const Step& s : steps) {
        EXPECT_TRUE(table.on_key_down(s.key, {})) << s.key;
        EXPECT_EQ(m->selected(), s.selected ? s.selected->get_handle() : 0u) << s.key;
    }
    EXPECT_FALSE(table.on_char(U'x', {}));
    EXPECT_FALSE(table.is_editing());
    EXPECT_TRUE(presenter.navigations.empty());

    // A press on the column edge in the header resizes the column even where the drawing lies.
    const Sheet_rect name = table.cell_rect(0, 0);
    const POINT edge{name.right, name.top / 2};
    ASSERT_TRUE(container().contains(POINT{edge.x + 1, edge.y}));
    table.on_left_button_down(POINT{edge.x + 1, edge.y}, {});
    EXPECT_TRUE(table.is_resizing_column());
    table.on_left_button_up(edge);

    // The right button on a bar selects it in the drawing; the sheet's menu is not for it.
    EXPECT_TRUE(table.on_right_button_down(at(0.625, 1)));
    EXPECT_EQ(m->selected(), b->get_handle());
    EXPECT_TRUE(presenter.selected.empty());

    // A press on a cell of the sheet takes the focus from the drawing: the keys are the sheet's again.
    EXPECT_FALSE(table.on_right_button_down(POINT{name.left + 5, (name.top + name.bottom) / 2}));
    EXPECT_EQ(presenter.selected.size(), 1u);
    EXPECT_FALSE(table.graphics_cells().has_focus());
    table.on_key_down(VK_DOWN, {});
    EXPECT_EQ(presenter.navigations.size(), 1u);
}

// The dates of an item as days from 1 January 2027.
std::pair<int, int> days_of(const qItem* item, int start_no, int end_no) {
    const vq_date origin(2027, 1, 1);
    return {(item->get_property(start_no).GetDate() - origin) / (24 * 60),
            (item->get_property(end_no).GetDate() - origin) / (24 * 60)};
}

TEST_F(Sheet_gantt, DraggingABarOrItsEndsMovesTheDatesByWholeDays) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const double day = 1.0 / 40; // of the time axis
    const RECT bar = m->find_task(b->get_handle())->GetRect();
    const std::int32_t mid = (bar.top + bar.bottom) / 2;
    struct Case {
        const char* what;
        POINT press;
        double days; // how far the mouse goes
        std::pair<int, int> want;
    } cases[] = {
        {"the body: both dates", at(0.625, 1), 3, {23, 32}},
        {"the finish end: End only", POINT{bar.right, mid}, 2, {20, 31}},
        {"the start end: Start only", POINT{bar.left, mid}, -4, {16, 29}},
        {"the start end past the finish stops a day before it", POINT{bar.left, mid}, 15, {29, 29}},
        {"the finish end past the start stops a day after it", POINT{bar.right, mid}, -15, {20, 20}},
        {"less than half a day: nothing", at(0.625, 1), 0.3, {20, 29}},
    };
    for (const Case& k : cases) {
        const std::size_t steps = thread->undo_steps();
        // Selected first, so that the ends carry their handles.
        table.on_left_button_down(at(0.625, 1), {});
        table.on_left_button_up(at(0.625, 1));
        paint();
        const LONG dx = static_cast<LONG>(k.days * day *
                                          (container().get_rect().right - container().get_rect().left - 8));
        table.on_left_button_down(k.press, {});
        ASSERT_NE(m->active_tool(), nullptr) << k.what << ": the press went to a tool";
        EXPECT_EQ(m->active_tool()->GetToolId(),
                  k.press.x == at(0.625, 1).x ? gantt_tool::mover : gantt_tool::sizer)
            << k.what;
        table.on_mouse_move(POINT{k.press.x + dx / 2, k.press.y}, true);
        table.on_mouse_move(POINT{k.press.x + dx, k.press.y}, true);
        EXPECT_EQ(days_of(b, start, end), k.want) << k.what << ": written as the mouse goes";
        table.on_left_button_up(POINT{k.press.x + dx, k.press.y});
        EXPECT_EQ(m->active_tool(), nullptr) << k.what << ": the release ends the tool's work";
        EXPECT_EQ(days_of(b, start, end), k.want) << k.what;
        const bool moved = k.want != std::pair<int, int>{20, 29};
        EXPECT_EQ(thread->undo_steps(), steps + (moved ? 1 : 0)) << k.what << ": one undo step";
        if (moved) {
            ASSERT_TRUE(thread->undo());
        }
        EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << k.what << ": undone";
        paint();
    }
}

TEST_F(Sheet_gantt, EscapeDuringADragPutsTheDatesBack) {
    paint();
    const POINT p = at(0.625, 1);
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const LONG left = m->find_task(b->get_handle())->GetRect().left;
    table.on_left_button_down(p, {});
    table.on_mouse_move(POINT{p.x + 60, p.y}, true);
    paint();
    EXPECT_GT(m->find_task(b->get_handle())->GetRect().left, left + 40) << "the bar follows the mouse";
    EXPECT_GT(m->drag_days(), 0);
    EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
    paint();
    EXPECT_EQ(m->find_task(b->get_handle())->GetRect().left, left);
    EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29}));
    table.on_mouse_move(POINT{p.x + 90, p.y}, true);
    table.on_left_button_up(POINT{p.x + 90, p.y});
    EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << "the drag is over";
    EXPECT_FALSE(thread->has_open_transaction());
    EXPECT_EQ(thread->undo_steps(), made);
}

// Behind the bars the drawing shows the sheet's lines between the rows, as its cells do.
TEST_F(Sheet_gantt, TheSheetsRowLinesRunBehindTheBars) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->row_band(), nullptr) << "the program's row band (draw object 63)";
    const LONG x = at(0.95, 0).x; // right of every bar
    const Sheet_rect second = table.cell_rect(0, 1);
    const auto line_near = [&](LONG y) {
        for (LONG d = -1; d <= 1; ++d)
            if (pixel(POINT{x, y + d}) == GetSysColor(COLOR_BTNSHADOW))
                return true;
        return false;
    };
    EXPECT_TRUE(line_near(second.top)) << "the line between the first two rows";
    EXPECT_TRUE(line_near(second.bottom)) << "the line under the second row";
    EXPECT_EQ(pixel(POINT{x, (second.top + second.bottom) / 2}), RGB(255, 255, 255)) << "the row's ground";
}

// Behind the rows the project calendar's days off are shaded: a project without a calendar of its own
// works Monday to Friday. The row band leaves them shaded when the repository's template asks it to.
// The progress line at the site's status date (day 25): A (days 0-10) is done and lies behind, B (20-30)
// at 40 per cent stands at day 24, behind the date, and the milestone C (day 30) has not begun. The line
// bends back to B's row only, in red, and stands at the date over the other rows.
TEST_F(Sheet_gantt, TheProgressLineBendsBackToTheRowsBehindTheStatusDate) {
    a->SetProperty(thread, "Progress", variant(vq_number(100)));
    bend_at_b();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CProgressLineDo* line = m->progress_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->entries().size(), 3u) << "every bar shown is on the line";
    const std::int32_t s = m->axis().at(vq_date(2027, 1, 1) + 25 * 24 * 60);
    const std::int32_t t20 = m->axis().at(vq_date(2027, 1, 21)), t30 = m->axis().at(vq_date(2027, 1, 31));
    const std::int32_t tb = t20 + static_cast<std::int32_t>(std::lround((t30 - t20) * 0.4));
    const Graphics_row& row_b = m->laid_rows().rows.at(1);
    const std::vector<POINT> points = line->points();
    std::vector<LONG> xs;
    for (const POINT& p : points)
        if (std::find(xs.begin(), xs.end(), p.x) == xs.end())
            xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<LONG>{s, tb})) << "one bend, to B's progress";
    EXPECT_NE(std::find_if(points.begin(), points.end(),
                           [&](const POINT& p) { return p.x == tb && p.y == row_b.start; }),
              points.end());
    EXPECT_NE(std::find_if(points.begin(), points.end(),
                           [&](const POINT& p) { return p.x == tb && p.y == row_b.end; }),
              points.end());
    EXPECT_EQ(pixel(POINT{tb, (row_b.start + row_b.end) / 2}), RGB(220, 0, 0)) << "the bend is drawn";
    EXPECT_EQ(pixel(POINT{s, at(0.1, 0).y}), RGB(220, 0, 0)) << "over A's row the line stands at the date";

    // A status date moved back to day 22 moves the line: B, under way, is now ahead of it, so the line
    // bends forward to B's progress.
    site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 1) + 22 * 24 * 60));
    thread->commit_transaction();
    paint();
    EXPECT_EQ(line->status_date(), vq_date(2027, 1, 1) + 22 * 24 * 60);
    const std::int32_t s22 = m->axis().at(vq_date(2027, 1, 1) + 22 * 24 * 60);
    std::set<LONG> now;
    for (const POINT& p : line->points())
        now.insert(p.x);
    EXPECT_EQ(now, (std::set<LONG>{s22, tb}));
    EXPECT_EQ(pixel(POINT{s22, at(0.1, 0).y}), RGB(220, 0, 0)) << "drawn at the new date";

    // A bar that goes leaves the line.
    sheet.rows.erase(sheet.rows.begin() + 1);
    paint();
    EXPECT_EQ(line->entries().size(), 2u);

    // A bar put to sleep (its row taken away for a while, the rows collected again) leaves the line
    // and is on it again once woken.
    CGanttTaskDo* sleeper = m->find_task(a->get_handle());
    ASSERT_NE(sleeper, nullptr);
    sleeper->OnEvent(gantt_event::sleep, 0, 0);
    EXPECT_EQ(line->entries().size(), 1u);
    sleeper->OnEvent(gantt_event::wake, 0, 0);
    EXPECT_EQ(line->entries().size(), 2u) << "the woken bar is back on the line";
    // Told again of a bar it has, or told twice that one went, the line keeps each bar once.
    const auto handle = static_cast<long>(sleeper->get_fit_handle());
    line->OnEvent(gantt_event::task_refreshed, handle, 0);
    EXPECT_EQ(line->entries().size(), 2u);
    line->OnEvent(gantt_event::task_removed, handle, 0);
    line->OnEvent(gantt_event::task_removed, handle, 0);
    EXPECT_EQ(line->entries().size(), 1u);
    line->OnEvent(gantt_event::task_refreshed, handle, 0);
    EXPECT_EQ(line->entries().size(), 2u) << "a bar announced after it went is taken in again";
}

// The line's values are read as the column is laid out for a paint, and that paint draws it: nothing
// of the line is left to repaint after it. Values told again unchanged (the project's other data
// changed) ask no repaint of the whole column; a moved status date asks one.
TEST_F(Sheet_gantt, TheProgressLineAsksARepaintOnlyWhenItsValuesChange) {
    b->SetProperty(thread, "Progress", variant(vq_number(40)));
    site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 1) + 25 * 24 * 60));
    add_field(add_template(CProgressLineDo::line_template), "8000", "self.StatusDate");
    thread->commit_transaction();
    paint();
    paint();
    CProgressLineDo* line = manager()->progress_line();
    ASSERT_NE(line, nullptr);
    const std::int32_t s = manager()->axis().at(vq_date(2027, 1, 1) + 25 * 24 * 60);
    EXPECT_EQ(pixel(POINT{s, at(0.1, 0).y}), RGB(220, 0, 0));
    RECT pending{};
    ASSERT_FALSE(container().get_rect_to_update_at_next_redrawing(pending)) << "the paint left nothing to do";
    line->read_values();
    EXPECT_FALSE(container().get_rect_to_update_at_next_redrawing(pending)) << "nothing changed";
    site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 1) + 22 * 24 * 60));
    thread->commit_transaction();
    line->read_values();
    EXPECT_TRUE(container().get_rect_to_update_at_next_redrawing(pending)) << "the date moved";
}

// The repository's templates: the line's colour and width come from "GanttProgressLine", and a faded
// task (the task template's 9100) stays off it, so the line stands straight; 8001 at 0 hides it.
TEST_F(Sheet_gantt, TheProgressLineTakesItsLookFromItsTemplateAndLeavesFadedTasksOut) {
    a->SetProperty(thread, "Progress", variant(vq_number(100)));
    b->SetProperty(thread, "Progress", variant(vq_number(40)));
    site->SetProperty(thread, "StatusDate", variant(vq_date(2027, 1, 1) + 25 * 24 * 60));
    qItem* look = add_template(CProgressLineDo::line_template);
    add_field(look, "8000", "self.StatusDate");
    add_field(look, "8002", "16711680"); // blue
    add_field(look, "8003", "3");
    qItem* shown = add_field(look, "8001", "1");
    qItem* layer = add_field(look, "8005", "3");
    add_field(add_template(CGanttDrawManager::task_template), "9100", "self.Name = \"B\"");
    thread->commit_transaction();
    paint();
    CProgressLineDo* line = manager()->progress_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->colour(), RGB(0, 0, 255));
    EXPECT_EQ(line->width_pixels(), 4);
    EXPECT_EQ(line->entries().size(), 2u) << "B is faded";
    EXPECT_EQ(line->GetDrawLayerId(), 3) << "the manager puts the line in the layer it names";
    const std::int32_t s = manager()->axis().at(vq_date(2027, 1, 1) + 25 * 24 * 60);
    for (const POINT& p : line->points())
        EXPECT_EQ(p.x, s) << "nothing left to bend to";
    EXPECT_EQ(pixel(POINT{s, at(0.6, 1).y}), RGB(0, 0, 255));

    shown->SetProperty(thread, "Expression", variant("0"));
    thread->commit_transaction();
    line->SetDocumentItem(nullptr); // bound again from the template as it is now
    paint();
    EXPECT_FALSE(line->is_visible());
    EXPECT_NE(line->GetShapeFlags() & shape_flags::hidden, 0u) << "hidden as a shape of the chart too";
    EXPECT_NE(pixel(POINT{s, at(0.6, 1).y}), RGB(0, 0, 255));

    // A new layer moves the line there, the manager's one line still.
    layer->SetProperty(thread, "Expression", variant("4"));
    thread->commit_transaction();
    line->SetDocumentItem(nullptr);
    paint();
    line->OnLayerSensor(8005, 0, 0, nullptr);
    EXPECT_EQ(line->GetDrawLayerId(), 4);
    EXPECT_EQ(manager()->progress_line(), line);
    EXPECT_TRUE(manager()->HoldsShape(line));
}

TEST_F(Sheet_gantt, TheProjectCalendarsDaysOffAreShadedBehindTheRows) {
    qItem* band_template = add_template(CGanttDrawManager::row_band_template);
    add_field(band_template, "2", "1");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->calendar_shape(), nullptr);
    EXPECT_EQ(m->calendar_shape()->GetShapeKind(), Calendar_shape::shape_kind);
    // 1 January 2027 is a Friday; the range runs to 10 February, so 40 days wide. Row 1 ("B", from
    // day 20) leaves the first days clear of bars.
    const auto day = [&](double d) { return at(d / 40.0, 1); };
    EXPECT_NE(pixel(day(1.5)), RGB(255, 255, 255)) << "Saturday 2 January";
    EXPECT_NE(pixel(day(2.5)), RGB(255, 255, 255)) << "Sunday 3 January";
    EXPECT_EQ(pixel(day(3.5)), RGB(255, 255, 255)) << "Monday 4 January";
    EXPECT_EQ(pixel(day(7.5)), RGB(255, 255, 255)) << "Friday 8 January";
    auto* band = dynamic_cast<Between_rows_shape*>(m->row_band());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->calendar_shape(), static_cast<Calendar_shape*>(m->calendar_shape()))
        << "the band paints the rows' grounds through the calendar";
}

// A bar dragged across the rows gives the gesture to the sheet, which drags its row: the press is
// taken back whole, the selection included, so that the bars stand as they did before it.
TEST_F(Sheet_gantt, ABarDraggedAcrossTheRowsHandsItsRowToTheSheetAndKeepsTheSelectionItHad) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    std::vector<std::int32_t> dragged;
    table.hooks().row_drag = [&](Spreadsheet_table&, std::int32_t row, POINT) { dragged.push_back(row); };
    const POINT p = at(0.625, 1);
    struct Case {
        const char* what;
        qItem* before; // selected before the press
    } cases[] = {{"nothing selected", nullptr}, {"another bar selected", a}, {"the bar itself", b}};
    for (const Case& k : cases) {
        dragged.clear();
        table.on_key_down(VK_ESCAPE, {}); // nothing selected
        if (k.before) {
            const RECT r = m->find_task(k.before->get_handle())->GetRect();
            const POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            table.on_left_button_down(on, {});
            table.on_left_button_up(on);
        }
        const std::uint32_t before = k.before ? k.before->get_handle() : 0u;
        ASSERT_EQ(m->selected(), before) << k.what;
        table.on_left_button_down(p, {});
        EXPECT_EQ(m->selected(), b->get_handle()) << k.what << ": the press selects the bar";
        table.on_mouse_move(POINT{p.x + 1, p.y + 2}, true); // not yet known
        EXPECT_TRUE(dragged.empty()) << k.what;
        table.on_mouse_move(POINT{p.x + 1, p.y + 8}, true);
        EXPECT_EQ(dragged, std::vector<std::int32_t>{1}) << k.what << ": the sheet drags B's row";
        EXPECT_EQ(m->active_tool(), nullptr) << k.what << ": the drawing gave the press up";
        EXPECT_EQ(m->selected(), before) << k.what << ": the selection is as before the press";
        table.on_left_button_up(POINT{p.x + 1, p.y + 8});
        EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << k.what;
        EXPECT_EQ(thread->undo_steps(), made) << k.what;
    }
    // A press that moved the bar before Escape took it back keeps the bar selected.
    table.on_key_down(VK_ESCAPE, {});
    table.on_left_button_down(p, {});
    table.on_mouse_move(POINT{p.x + 40, p.y}, true);
    EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
    table.on_left_button_up(POINT{p.x + 40, p.y});
    EXPECT_EQ(m->selected(), b->get_handle());
    EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29}));
}

// The pointer's keys on a press: plain and Shift select the bar and drag it, Ctrl keeps the selection
// when the press misses and toggles the bar with Alt, and Alt selects without starting a drag.
TEST_F(Sheet_gantt, ThePointerSelectsByTheKeysHeldAndAltNeverStartsADrag) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const POINT on_b = at(0.625, 1), ground = at(0.375, 0);
    // The keys held reach the thread through a window with the focus.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "GanttPointerKeys";
    ::RegisterClassA(&wc);
    HWND keys_window = ::CreateWindowExA(0, "GanttPointerKeys", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                         nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(keys_window, nullptr);
    ::SetFocus(keys_window);
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        qItem* before; // selected before the press
        POINT press;
        qItem* after;
        bool drags; // the press went to a tool
    } cases[] = {
        {"plain on a bar", {}, a, on_b, b, true},
        {"plain on the selected bar", {}, b, on_b, b, true},
        {"plain beside the bars", {}, b, ground, nullptr, false},
        {"Shift on a bar", {VK_SHIFT}, a, on_b, b, true},
        {"Ctrl on a bar", {VK_CONTROL}, a, on_b, b, true},
        {"Ctrl on the selected bar drags it", {VK_CONTROL}, b, on_b, b, true},
        {"Ctrl beside the bars keeps the selection", {VK_CONTROL}, b, ground, b, false},
        {"Alt on a bar selects it only", {VK_MENU}, a, on_b, b, false},
        {"Alt on the selected bar", {VK_MENU}, b, on_b, b, false},
        {"Alt beside the bars", {VK_MENU}, b, ground, nullptr, false},
        {"Alt and Ctrl on the selected bar unselect it", {VK_MENU, VK_CONTROL}, b, on_b, nullptr, false},
        {"Alt and Ctrl on another bar select it", {VK_MENU, VK_CONTROL}, a, on_b, b, false},
    };
    for (const Case& k : cases) {
        const RECT r = m->find_task(k.before->get_handle())->GetRect();
        const POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        table.on_left_button_down(on, {});
        table.on_left_button_up(on);
        ASSERT_EQ(m->selected(), k.before->get_handle()) << k.what;
        for (UINT key : k.keys)
            win32::inject_key(key, true);
        win32::pump_messages();
        table.on_left_button_down(k.press, {});
        EXPECT_EQ(m->active_tool() != nullptr, k.drags) << k.what;
        EXPECT_EQ(m->selected(), k.after ? k.after->get_handle() : 0u) << k.what;
        table.on_left_button_up(k.press);
        for (UINT key : k.keys)
            win32::inject_key(key, false);
        win32::pump_messages();
        EXPECT_EQ(m->active_tool(), nullptr) << k.what;
        EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << k.what;
        EXPECT_EQ(thread->undo_steps(), made) << k.what << ": a click changes nothing";
        paint();
    }
    ::DestroyWindow(keys_window);
}

// The repository's task template gives the drag's scripts: each step hands the dates and the
// duration flag to the date-change script, the end of the drag tells the end script whether the
// duration changed, and its tip tells of the bar under the mouse. The scripts here note what they
// were given in the activity's name.
TEST_F(Sheet_gantt, ADragRunsTheTaskTemplatesScriptsWithTheDatesAndTheDurationFlag) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    const auto field = [&](const char* key, const char* text) { return add_field(tmpl, key, text); };
    qItem* date_change =
        field("8005", "self.Start = g_dtDate1\nself.End = g_dtDate2\n"
                      "self.Name = self.Name & \"|\" & if g_bChangeDuration then \"d\" else \"m\" end if");
    field("8006", "self.Name = \"\"");
    field("8007", "self.Name = self.Name & \"/\" & if g_bChangeDuration then \"d\" else \"m\" end if");
    thread->commit_transaction();
    const std::size_t steps = thread->undo_steps();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    table.on_left_button_down(at(0.625, 1), {});
    table.on_left_button_up(at(0.625, 1));
    paint();
    const RECT bar = m->find_task(b->get_handle())->GetRect();
    const std::int32_t mid = (bar.top + bar.bottom) / 2;
    const LONG day = (container().get_rect().right - container().get_rect().left - 8) / 40;
    struct Case {
        const char* what;
        POINT press;
        std::pair<int, int> want;
        const char* noted;
    } cases[] = {
        {"the body", at(0.625, 1), {22, 31}, "|m|m/m"},
        {"the start end", POINT{bar.left, mid}, {22, 29}, "|d|d/m"},
        {"the finish end", POINT{bar.right, mid}, {20, 31}, "|d|d/d"},
    };
    for (const Case& k : cases) {
        table.on_left_button_down(k.press, {});
        table.on_mouse_move(POINT{k.press.x + day, k.press.y}, true);
        table.on_mouse_move(POINT{k.press.x + 2 * day, k.press.y}, true);
        table.on_left_button_up(POINT{k.press.x + 2 * day, k.press.y});
        EXPECT_EQ(days_of(b, start, end), k.want) << k.what;
        EXPECT_EQ(b->get_property(name).GetString().str(), k.noted) << k.what;
        EXPECT_EQ(thread->undo_steps(), steps + 1) << k.what << ": one undo step for the steps and scripts";
        ASSERT_TRUE(thread->undo());
        EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << k.what;
        paint();
    }

    // The template's tip tells of the activity under the mouse; one that fails tells nothing.
    EXPECT_EQ(m->find_task(b->get_handle())->GetTip(), "") << "no tip in the template";
    qItem* tip = field("Tip", "self.Name & \" is tipped\"");
    m->load_task_scripts();
    EXPECT_EQ(m->find_task(b->get_handle())->GetTip(), "B is tipped");
    CGanttTaskDo* tipped = m->find_task(b->get_handle());
    tipped->SetShapeFlags(0x20000, true);
    EXPECT_EQ(tipped->GetTip(), "") << "a shape that serves no item tells nothing";
    tipped->SetShapeFlags(0x20000, false);
    tip->SetProperty(thread, "Expression", variant("self.NoSuchThing"));
    m->load_task_scripts();
    EXPECT_EQ(m->find_task(b->get_handle())->GetTip(), "");
    thread->commit_transaction();

    // A script that fails stops the writing; the release takes back what the drag wrote and says why.
    date_change->SetProperty(thread, "Expression", variant("self.Start = g_dtDate1\nself.NoSuchThing = 1"));
    thread->commit_transaction();
    const std::size_t before = thread->undo_steps();
    const POINT p = at(0.625, 1);
    table.on_left_button_down(p, {});
    table.on_mouse_move(POINT{p.x + 2 * day, p.y}, true);
    table.on_mouse_move(POINT{p.x + 3 * day, p.y}, true);
    table.on_left_button_up(POINT{p.x + 3 * day, p.y});
    EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29}));
    EXPECT_NE(m->script_error().find("NoSuchThing"), std::string::npos) << m->script_error();
    EXPECT_EQ(thread->undo_steps(), before);
    EXPECT_FALSE(thread->has_open_transaction());
}

// The repository's chart template sets the bars' look: each field an expression read as a whole
// number, clamped where it has a range; one that fails leaves the setting alone.
TEST_F(Sheet_gantt, TheChartTemplateSetsTheBarsLook) {
    qItem* chart = add_template(Gantt_settings::chart_template);
    qItem* f = add_field(chart, "9500", "");
    struct Case {
        const char* key;
        const char* text;
        int Gantt_settings::*number;
        bool Gantt_settings::*flag;
        int want;
    } cases[] = {
        {"9500", "40", &Gantt_settings::corner_radius, nullptr, 40},
        {"9500", "250", &Gantt_settings::corner_radius, nullptr, 100},
        {"9500", "-3", &Gantt_settings::corner_radius, nullptr, 0},
        {"9504", "50", &Gantt_settings::fade_alpha, nullptr, 63},
        {"9504", "\"100\"", &Gantt_settings::fade_alpha, nullptr, 126},
        {"9504", "self.NoSuchThing", &Gantt_settings::fade_alpha, nullptr, 0},
        {"9501", "1", nullptr, &Gantt_settings::gradient, 1},
        {"9502", "2 - 1", nullptr, &Gantt_settings::shadow, 1},
        {"9505", "1", nullptr, &Gantt_settings::straight_progress_line, 1},
        {"9505", "0", nullptr, &Gantt_settings::straight_progress_line, 0},
    };
    for (const Case& k : cases) {
        f->SetProperty(thread, "Key", variant(k.key));
        f->SetProperty(thread, "Expression", variant(k.text));
        CGanttDrawManager probe(nullptr, nullptr);
        probe.read_settings();
        const Gantt_settings& settings = probe.settings();
        EXPECT_EQ(k.number ? settings.*k.number : static_cast<int>(settings.*k.flag), k.want)
            << k.key << " = " << k.text;
    }

    // Round corners and a shadow as the column draws them.
    f->SetProperty(thread, "Key", variant("9500"));
    f->SetProperty(thread, "Expression", variant("100"));
    add_field(chart, "9502", "1");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->settings().corner_radius, 100);
    const RECT r = m->find_task(b->get_handle())->GetRect();
    EXPECT_NE(pixel(POINT{r.left, r.top}), m->settings().frame_colour) << "the corner is cut round";
    EXPECT_EQ(pixel(POINT{(r.left + r.right) / 2, r.top}), m->settings().frame_colour);
    // The shadow: a grey blended over the ground, three pixels down and right of the bar.
    const COLORREF shade = pixel(POINT{(r.left + r.right) / 2, r.bottom + 2});
    EXPECT_TRUE(GetRValue(shade) == GetGValue(shade) && GetGValue(shade) == GetBValue(shade) &&
                GetRValue(shade) > 200 && GetRValue(shade) < 250)
        << "the shadow " << std::hex << shade;
}

// The axis and the links are read from the whole project once and kept while only the view moves;
// a change of the data between two paints shows at the second.
TEST_F(Sheet_gantt, TheAxisAndTheLinksFollowChangesMadeBetweenPaints) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->range().last, vq_date(2027, 2, 10));
    EXPECT_EQ(m->link_count(), 0u);
    b->set_property(thread, end, variant(vq_date(2027, 3, 2)));
    qItem* ab = link_a_to_b();
    paint();
    EXPECT_EQ(m->range().last, vq_date(2027, 3, 3)) << "a later end widens the axis to the end of its day";
    EXPECT_EQ(m->link_count(), 1u) << "a new link shows";
    ab->SetProperty(thread, "Successor", variant(c));
    paint();
    EXPECT_EQ(m->link_count(), 1u);
    ASSERT_NE(m->find_link(ab->get_handle()), nullptr);
    const RECT rc = m->find_task(c->get_handle())->GetRect();
    EXPECT_EQ(pixel(POINT{rc.left - 6, (rc.top + rc.bottom) / 2 - CGanttLinkDo::approach}),
              m->settings().link_colour)
        << "the link now ends at C (a milestone: at its middle)";
}

// While a bar is dragged the links are not read again at each step; those made before the press
// (unpainted) show during the drag, one made during it shows once the drag ends.
TEST_F(Sheet_gantt, TheLinksDuringADragAreThoseMadeBeforeItAndALaterOneShowsAfterIt) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    qCollection* links = site->get_collection("Links");
    qItem* ab = links->CreateNewElement(thread);
    ab->SetProperty(thread, "Predecessor", variant(a));
    ab->SetProperty(thread, "Successor", variant(b));
    thread->commit_transaction();
    const POINT p = at(0.625, 1);
    table.on_left_button_down(p, {});
    table.on_mouse_move(POINT{p.x + 30, p.y}, true);
    paint();
    ASSERT_TRUE(m->is_dragging());
    EXPECT_EQ(m->link_count(), 1u) << "the link made before the press";
    ASSERT_NE(m->find_link(ab->get_handle()), nullptr);
    qItem* bc = links->CreateNewElement(thread);
    bc->SetProperty(thread, "Predecessor", variant(b));
    bc->SetProperty(thread, "Successor", variant(c));
    table.on_mouse_move(POINT{p.x + 60, p.y}, true);
    paint();
    table.on_left_button_up(POINT{p.x + 60, p.y});
    paint();
    EXPECT_FALSE(m->is_dragging());
    EXPECT_EQ(m->link_count(), 2u) << "the link made during the drag";
    EXPECT_NE(m->find_link(bc->get_handle()), nullptr);
}

// The task template's numbered expressions are the bars' bound values: the dates, the progress and the
// critical switch come from them, and a change of what they read shows at the next paint.
// The schedule's floats round a bar that starts as early as it may: the total float a line from the
// bar's end to a stroke across the bar's height, the free float a thin white box from the bar's end; a
// bar whose switches are off has neither.
TEST_F(Sheet_gantt, TheFloatsTheTemplateGivesAreDrawnAfterTheBar) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "8301", "self.Name = \"A\"");
    add_field(tmpl, "8051", "self.Start");
    add_field(tmpl, "8052", "self.End + 5 * 1440");
    add_field(tmpl, "8302", "self.Name = \"A\"");
    add_field(tmpl, "8053", "self.Start");
    add_field(tmpl, "8054", "self.End + 3 * 1440");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const CGanttTaskDo* ta = m->find_task(a->get_handle());
    ASSERT_NE(ta, nullptr);
    const RECT r = ta->GetRect();
    const LONG mid = (r.top + r.bottom) / 2;
    const LONG total_end = m->axis().at(vq_date(2027, 1, 15));
    const LONG free_end = m->axis().at(vq_date(2027, 1, 13));
    ASSERT_GT(free_end, r.right + 4) << "the floats' days are wide enough to look at";
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    EXPECT_EQ(pixel(POINT{(r.right + free_end) / 2, mid}), white) << "inside the free float's box";
    EXPECT_EQ(pixel(POINT{(free_end + total_end) / 2, mid}), black) << "the total float's line";
    EXPECT_EQ(pixel(POINT{total_end, r.top + 1}), black) << "the stroke at the total float's end";
    EXPECT_NE(pixel(POINT{total_end + 3, mid}), black) << "nothing past the total float";

    // B's switches are off: its bar has no floats after it.
    const CGanttTaskDo* tb = m->find_task(b->get_handle());
    ASSERT_NE(tb, nullptr);
    const RECT rb = tb->GetRect();
    const LONG b_mid = (rb.top + rb.bottom) / 2;
    for (LONG x = rb.right + 2; x < rb.right + 12; ++x) {
        EXPECT_NE(pixel(POINT{x, b_mid}), black) << x;
    }
}

TEST_F(Sheet_gantt, TheTaskTemplatesExpressionsAreTheBarsValues) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "8010", "50");
    add_field(tmpl, "8061", "self.Name = \"B\"");
    add_field(tmpl, "9201", "self.Name = \"A\"");
    add_field(tmpl, "8050", "self.Name = \"B2\"");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const CGanttTaskDo* ta = m->find_task(a->get_handle());
    const CGanttTaskDo* tb = m->find_task(b->get_handle());
    ASSERT_TRUE(ta && tb);
    EXPECT_TRUE(ta->IsMilestone()) << "9201 makes A a milestone though its dates differ";
    EXPECT_FALSE(tb->IsMilestone());
    EXPECT_TRUE(tb->IsCritical());
    EXPECT_FALSE(ta->IsCritical());
    EXPECT_DOUBLE_EQ(tb->data().progress, 50.0);
    const RECT r = tb->GetRect();
    EXPECT_EQ(pixel(POINT{r.left + 3, r.bottom - 2}), m->settings().critical_colour);
    EXPECT_EQ(pixel(POINT{r.left + (r.right - r.left) / 4, r.top + 1}), m->settings().progress_colour)
        << "half done: the strip along the top";
    EXPECT_EQ(pixel(POINT{r.left + (r.right - r.left) * 3 / 4, r.top + 1}), m->settings().critical_colour)
        << "the strip stops where the work stands";

    // A bar put to sleep (its row off the sheet, the bar kept for its return) holds none of its
    // values; woken, the template's expressions give them again.
    CGanttTaskDo* sleeper = m->find_task(b->get_handle());
    sleeper->OnEvent(gantt_event::sleep, 0, 0);
    EXPECT_EQ(sleeper->get_sensors_container(), nullptr);
    EXPECT_FALSE(sleeper->has_sensor_expression(8010));
    EXPECT_EQ(sleeper->task_steps(), nullptr);
    sleeper->OnEvent(gantt_event::wake, 0, 0);
    ASSERT_NE(sleeper->get_sensors_container(), nullptr);
    EXPECT_TRUE(sleeper->has_sensor_expression(8010));
    EXPECT_TRUE(sleeper->IsCritical());
    EXPECT_DOUBLE_EQ(sleeper->data().progress, 50.0);

    b->set_property(thread, name, variant("B2"));
    thread->commit_transaction();
    paint();
    EXPECT_FALSE(m->find_task(b->get_handle())->IsCritical()) << "the switch follows the name";
    // Now a summary: its lower half is cut away between slanting ends.
    const RECT rs = m->find_task(b->get_handle())->GetRect();
    const LONG mid_x = (rs.left + rs.right) / 2;
    EXPECT_EQ(pixel(POINT{mid_x, rs.top + 2}), m->settings().bar_colour);
    EXPECT_NE(pixel(POINT{mid_x, rs.bottom - 2}), m->settings().bar_colour) << "the summary's lower half";
    // Without the template, the activity's own dates and no progress.
    EXPECT_EQ(CWFTaskDo::sensor_class().rows().size() - CEntityDrawObject::base_sensor_class().rows().size(),
              static_cast<std::size_t>(CWFTaskDo::own_sensor_count));
    EXPECT_EQ(CGanttTaskDo::sensor_class().rows().size() - CWFTaskDo::sensor_class().rows().size(),
              static_cast<std::size_t>(CGanttTaskDo::own_sensor_count));
    EXPECT_EQ(CGanttDrawManager::sensor_class().rows().size() -
                  CGanttDrawManager::base_sensor_class().rows().size(),
              static_cast<std::size_t>(CGanttDrawManager::own_sensor_count));
}

// What the program's knobs and tools ask of a task through numbers: its rows, keys, dates and owner,
// and the events that place it across the rows. Its links follow it.
TEST_F(Sheet_gantt, ATaskAnswersTheKnobsPropertiesAndEvents) {
    add_description(add_description_type(), "self.Name;2;1;0;0;0;100;0;1;0;0;0;0"); // the name after the bar
    qItem* ab = link_a_to_b();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* tb = m->find_task(b->get_handle());
    ASSERT_NE(tb, nullptr);
    const RECT r = tb->GetRect();
    struct Case {
        long id;
        long want;
    } properties[] = {
        {gantt_property::row_top, r.top},
        {gantt_property::row_bottom, r.bottom},
        {gantt_property::horizontal, 1},
        {gantt_property::is_gantt_task, 1},
        {gantt_property::start_key, tb->data().start.GetData()},
        {gantt_property::end_key, tb->data().end.GetData()},
        {gantt_property::owner_key, static_cast<long>(site->get_handle())},
    };
    for (const Case& k : properties) {
        variant v;
        ASSERT_TRUE(tb->getProperty(k.id, v, nullptr, nullptr)) << k.id;
        EXPECT_EQ(v.ToLong(), k.want) << k.id;
    }
    variant date;
    ASSERT_TRUE(tb->getProperty(gantt_property::task_start_date, date, nullptr, nullptr));
    EXPECT_EQ(date.GetDate(), vq_date(2027, 1, 21));
    EXPECT_FALSE(tb->getProperty(29999, date, nullptr, nullptr)) << "an unknown number is not answered";

    const LONG entered = m->find_link(ab->get_handle())->get_route().back().y;
    ASSERT_TRUE(tb->OnEvent(gantt_event::set_row_extent, 150, 12));
    EXPECT_EQ(tb->GetRect().top, 150);
    EXPECT_EQ(tb->GetRect().bottom, 162);
    EXPECT_EQ(tb->GetRect().left, r.left) << "along time it stays";
    ASSERT_TRUE(tb->OnEvent(gantt_event::shift_across_rows, -10, 0));
    EXPECT_EQ(tb->GetRect().top, 140);
    EXPECT_NE(entered, 140);
    EXPECT_EQ(m->find_link(ab->get_handle())->get_route().back().y, 140)
        << "the link follows its end: into its upper edge";
    // Placed elsewhere by other means, the task tells its links with event 103.
    RECT lower = tb->GetRect();
    ::OffsetRect(&lower, 0, -20);
    tb->place(lower);
    EXPECT_EQ(m->find_link(ab->get_handle())->get_route().back().y, 140) << "not told yet";
    ASSERT_TRUE(tb->OnEvent(gantt_event::notify_links, 0, 0));
    EXPECT_EQ(m->find_link(ab->get_handle())->get_route().back().y, 120);

    EXPECT_TRUE(tb->OnEvent(gantt_event::add_represented_item, static_cast<long>(c->get_handle()), 0));
    EXPECT_TRUE(tb->ContainsItem(c->get_handle()));
    EXPECT_FALSE(tb->OnEvent(gantt_event::add_represented_item, 0x7ffffff0, 0)) << "no item has that handle";
    ASSERT_TRUE(tb->OnEvent(gantt_event::measure_span, 0, 0));
    EXPECT_EQ(tb->span_start(), r.left);
    EXPECT_GT(tb->span_end(), r.right) << "the description stands after the bar";
}

// Dragged from a selected bar's finish link handle and let go on another bar, the program's link tool
// adds a link from the one to the other, its kind by the nearer end of the target, as one undo step;
// a release on nothing, on the bar itself, or a link made already, makes none.
TEST_F(Sheet_gantt, ALinkIsDrawnFromABarsLinkHandleToAnotherBar) {
    qCollection* links = site->get_collection("Links");
    add_link_scripts();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const RECT ra = m->find_task(a->get_handle())->GetRect(), rb = m->find_task(b->get_handle())->GetRect();
    const LONG mid_b = (rb.top + rb.bottom) / 2;
    struct Case {
        const char* what;
        POINT release;
        const char* kind; // of the new link; null for none
    } cases[] = {
        {"on B's start: finish to start", POINT{rb.left + 2, mid_b}, "FS"},
        {"on B's finish: finish to finish", POINT{rb.right - 2, mid_b}, "FF"},
        {"the same link again: none", POINT{rb.left + 3, mid_b}, nullptr},
        {"on nothing: none", POINT{rb.left + 2, (ra.top + ra.bottom) / 2 + 60}, nullptr},
        {"on A itself: none", POINT{(ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2}, nullptr},
    };
    for (const Case& k : cases) {
        const int before = links->GetElementsNo();
        const std::size_t steps = thread->undo_steps();
        // A selected bar carries its link handles.
        const POINT on_a{(ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2};
        table.on_left_button_down(on_a, {});
        table.on_left_button_up(on_a);
        paint();
        auto* tracker = dynamic_cast<CWFTaskTracker*>(m->find_task(a->get_handle())->GetTracker(nullptr));
        ASSERT_TRUE(tracker && tracker->has_link_handles()) << k.what;
        const POINT handle = tracker->GetTrackItemPos(1, nullptr); // the finish end's
        table.on_left_button_down(handle, {});
        ASSERT_NE(m->active_tool(), nullptr) << k.what;
        EXPECT_EQ(m->active_tool()->GetToolId(), gantt_tool::end_link) << k.what;
        table.on_mouse_move(POINT{(handle.x + k.release.x) / 2, (handle.y + k.release.y) / 2}, true);
        table.on_mouse_move(k.release, true);
        EXPECT_TRUE(m->has_rubber_link()) << k.what << ": the rubber line follows the mouse";
        if (&k == cases) {
            // Mid-drag the column shows the rubber line, dotted, from A's finish to the mouse.
            paint();
            const std::vector<POINT> line = m->rubber_line();
            ASSERT_EQ(line.size(), 2u);
            EXPECT_EQ(line[1].x, k.release.x);
            EXPECT_EQ(line[1].y, k.release.y);
            const auto shown = picture("gantt_link_mid_drag");
            ASSERT_NE(shown, nullptr);
            const double drawn = gantt_test::share_along(*shown, line[0], line[1], m->settings().link_colour);
            EXPECT_GT(drawn, 0.3) << "the rubber line";
            EXPECT_LT(drawn, 0.95) << "dotted";
        }
        table.on_left_button_up(k.release);
        EXPECT_FALSE(m->has_rubber_link()) << k.what;
        EXPECT_EQ(links->GetElementsNo(), before + (k.kind ? 1 : 0)) << k.what;
        EXPECT_EQ(thread->undo_steps(), steps + (k.kind ? 1 : 0)) << k.what << ": one undo step";
        EXPECT_FALSE(thread->has_open_transaction()) << k.what;
        if (k.kind) {
            qItem* made = links->GetAt(links->GetElementsNo() - 1);
            variant from, to;
            made->GetProperty(thread, "Predecessor", from);
            made->GetProperty(thread, "Successor", to);
            EXPECT_EQ(from.GetItem(), a) << k.what;
            EXPECT_EQ(to.GetItem(), b) << k.what;
            EXPECT_EQ(made->getQString("Kind").str(), k.kind) << k.what;
        }
        paint();
    }
    EXPECT_EQ(m->link_count(), 2u) << "both new links are drawn";

    // Given up while drawing, by Escape or by the sheet losing the mouse to another window: no link,
    // no rubber line. Meanwhile A tells the line (for another window's chart) from its finish to the mouse.
    const auto& across = dynamic_cast<const Link_between_windows_interface&>(*m->find_task(a->get_handle()));
    for (const bool escape : {true, false}) {
        const int before = links->GetElementsNo();
        const POINT handle = CWFTaskTracker::links().GetTrackItemPos(1, nullptr);
        table.on_left_button_down(handle, {});
        table.on_mouse_move(POINT{rb.left + 2, mid_b}, true);
        const std::vector<POINT> line = across.get_link_drag_points();
        ASSERT_EQ(line.size(), 2u) << escape;
        EXPECT_EQ(line[0].x, ra.right) << escape;
        EXPECT_EQ(line[1].x, rb.left + 2) << escape;
        EXPECT_EQ(line[1].y, mid_b) << escape;
        if (escape)
            EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
        else
            table.on_capture_lost();
        EXPECT_FALSE(m->has_rubber_link()) << escape;
        EXPECT_TRUE(across.get_link_drag_points().empty()) << escape;
        EXPECT_EQ(m->active_tool(), nullptr) << escape;
        table.on_left_button_up(POINT{rb.left + 2, mid_b});
        EXPECT_EQ(links->GetElementsNo(), before) << escape;
    }
}

// "Insert activity" from the column's right-click menu: a drag along a row adds an activity over the
// whole days it covered, as one undo step; a drag shorter than a day adds none; Escape goes back to the
// pointer, with which the ground draws nothing.
TEST_F(Sheet_gantt, TheMenusInsertToolDrawsANewActivityOverTheDaysDragged) {
    static int choice = 0, shown = 0;
    CGanttDrawManager::set_menu_chooser([](HMENU, POINT, HWND) { return ++shown, choice; });
    qCollection* activities = site->get_collection("Activities");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const double day = 1.0 / 40;
    choice = CGanttDrawManager::menu_insert_activity;
    EXPECT_TRUE(table.on_right_button_down(at(0.625, 1)));
    EXPECT_EQ(shown, 0) << "on a bar the right button selects it";
    EXPECT_EQ(m->selected(), b->get_handle());
    EXPECT_TRUE(table.on_right_button_down(at(0.5, 2)));
    EXPECT_EQ(shown, 1) << "on the ground it offers the tools";
    EXPECT_EQ(m->current_tool(), gantt_tool::insert_activity);

    struct Case {
        const char* what;
        double from, to;          // days from 1 January
        int want_start, want_end; // -1: none made
    } cases[] = {
        {"two and a half to six and a half: 3 to 7 January", 2.5, 6.5, 2, 6},
        {"dragged backwards: the same", 6.5, 2.5, 2, 6},
        {"within one day: none", 4.2, 4.7, -1, -1},
    };
    for (const Case& k : cases) {
        const int before = activities->GetElementsNo();
        const std::size_t steps = thread->undo_steps();
        table.on_left_button_down(at(k.from * day, 2), {});
        table.on_mouse_move(at((k.from + k.to) / 2 * day, 2), true);
        table.on_mouse_move(at(k.to * day, 2), true);
        EXPECT_TRUE(m->has_new_bar()) << k.what << ": the new bar follows the mouse";
        if (&k == cases) {
            // The ground the tool asks tells a row's own bar apart from bars it carries for others.
            auto* ground = dynamic_cast<Gantt_chart_ground*>(m->active_tool()->GetContext().tracker);
            ASSERT_NE(ground, nullptr);
            Gantt_ground_row on_b;
            ASSERT_TRUE(ground->row_at(at(0.625, 1), on_b));
            EXPECT_TRUE(on_b.own_bar);
            EXPECT_FALSE(on_b.hosted_bars);
            EXPECT_EQ(std::pair(on_b.own_start, on_b.own_end), std::pair(on_b.bars_start, on_b.bars_end));
            // Mid-drag the column shows the new bar as a dotted frame over the days dragged, in the
            // row pressed, with nothing inside.
            paint();
            const auto shown = picture("gantt_insert_mid_drag");
            ASSERT_NE(shown, nullptr);
            const POINT from = at(k.from * day, 2), to = at(k.to * day, 2);
            const Graphics_row* row = nullptr;
            for (const Graphics_row& r : m->laid_rows().rows)
                if (from.y >= r.start && from.y < r.end)
                    row = &r;
            ASSERT_NE(row, nullptr);
            const LONG inset = std::max(1, (row->end - row->start) / 4);
            const LONG top = row->start + inset, bottom = row->end - inset - 1;
            const COLORREF frame = m->settings().frame_colour;
            for (const LONG y : {top, bottom})
                EXPECT_GT(gantt_test::share_along(*shown, POINT{from.x, y}, POINT{to.x, y}, frame), 0.3)
                    << "the frame's edge at " << y;
            for (const LONG x : {from.x, to.x})
                EXPECT_GT(gantt_test::share_along(*shown, POINT{x, top}, POINT{x, bottom}, frame), 0.3)
                    << "the frame's end at " << x;
            const RECT inside{from.x + 2, top + 2, to.x - 2, bottom - 1};
            EXPECT_EQ(gantt_test::share_in(*shown, inside, frame), 0.0) << "an empty frame";
        }
        table.on_left_button_up(at(k.to * day, 2));
        EXPECT_FALSE(m->has_new_bar()) << k.what;
        const bool made = k.want_start >= 0;
        ASSERT_EQ(activities->GetElementsNo(), before + (made ? 1 : 0)) << k.what;
        EXPECT_EQ(thread->undo_steps(), steps + (made ? 1 : 0)) << k.what << ": one undo step";
        if (made) {
            EXPECT_EQ(days_of(activities->GetAt(before), start, end),
                      (std::pair<int, int>{k.want_start, k.want_end}))
                << k.what;
        }
        paint();
    }
    EXPECT_EQ(days_of(b, start, end), (std::pair<int, int>{20, 29})) << "the bars pressed over stay";

    EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
    EXPECT_EQ(m->current_tool(), gantt_tool::pointer) << "Escape goes back to the pointer";
    const int before = activities->GetElementsNo();
    table.on_left_button_down(at(2.5 * day, 2), {});
    table.on_mouse_move(at(6.5 * day, 2), true);
    table.on_left_button_up(at(6.5 * day, 2));
    EXPECT_EQ(activities->GetElementsNo(), before) << "the pointer draws nothing on the ground";
    CGanttDrawManager::set_menu_chooser(nullptr);
}

TEST_F(Sheet_gantt, LinksJoinTheBarsTheyName) {
    qCollection* links = site->get_collection("Links");
    ASSERT_NE(links, nullptr);
    qItem* ab = link(a, b, "FS");
    link(b, c, "ff");
    link(a, a, "FS"); // to itself: no line
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->link_count(), 2u);
    // The finish-to-start line leaves A's finish end at its lower edge, runs down the rows and along
    // just above B, and enters B's start end at its upper edge.
    const RECT ra = m->find_task(a->get_handle())->GetRect(), rb = m->find_task(b->get_handle())->GetRect();
    EXPECT_EQ(pixel(POINT{ra.right + CGanttLinkDo::route_step, (ra.bottom + rb.top) / 2}),
              m->settings().link_colour);
    EXPECT_EQ(pixel(POINT{rb.left - 6, rb.top - CGanttLinkDo::approach}), m->settings().link_colour);
    EXPECT_NE(pixel(POINT{ra.right + 2, (ra.top + ra.bottom) / 2}), m->settings().link_colour)
        << "not out of the bar's middle";

    // A lag of six working days from A's finish (Monday 11 January, midnight): the line runs on along
    // A's edge to the lag point, over the weekend of the project's Monday-to-Friday calendar to the
    // next Monday evening, and turns down there.
    const CGanttLinkDo* shape = m->find_link(ab->get_handle());
    ASSERT_NE(shape, nullptr);
    const LONG turn_without = shape->get_route().at(1).x;
    EXPECT_EQ(turn_without, ra.right + CGanttLinkDo::route_step) << "out of the bar's end first";
    ab->SetProperty(thread, "Lag", variant(date_time_span(6 * 540)));
    paint();
    shape = m->find_link(ab->get_handle());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->lag(), 6 * 540);
    ASSERT_NE(m->calendar_shape(), nullptr);
    const vq_date lagged =
        CXBreaksNew(m->calendar_shape()->calendar()).GetAreaEnd(vq_date(2027, 1, 11), 6 * 540);
    EXPECT_EQ(lagged, vq_date(2027, 1, 18) + 17 * 60);
    const CGanttLinkDo::Ends& e = shape->route_ends();
    EXPECT_EQ(e.c.x, m->axis().at(lagged));
    EXPECT_EQ(e.c.y, e.a.y) << "the lag point stands on A's line";
    EXPECT_GT(e.c.x, ra.right);
    EXPECT_EQ(shape->get_route().at(1).x, e.c.x) << "the line turns at the lag point";
    EXPECT_EQ(pixel(POINT{e.c.x, (ra.bottom + rb.top) / 2}), m->settings().link_colour);
    // A lag changed between paints shows at the next.
    ab->SetProperty(thread, "Lag", variant(date_time_span(540)));
    paint();
    shape = m->find_link(ab->get_handle());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->route_ends().c.x, m->axis().at(vq_date(2027, 1, 11) + 17 * 60));
    // The link's calculation mode: 8 and 9 draw no lag; any other draws it.
    for (const long mode : {8L, 9L, 0L}) {
        ab->SetProperty(thread, "CalcMode", variant(mode));
        paint();
        shape = m->find_link(ab->get_handle());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->calculation_mode(), mode);
        EXPECT_EQ(shape->route_ends().c.x == shape->route_ends().a.x, mode != 0) << mode;
    }
    // The link's own calendar, every day of the week from 8:00 to 17:00: six working days from A's finish
    // end on Saturday evening.
    qType* calendar_type = qEngine_resources::instance().create_type(0x40400229, "LinkCalendar");
    for (const char* n : {"WorkingDays", "WorkdayStart", "WorkdayEnd"})
        calendar_type->add_property(n, variant::vt_long);
    qItem* every_day = qEngine_resources::instance().create_item(thread, calendar_type);
    every_day->SetProperty(thread, "WorkingDays", variant(0x7FL));
    every_day->SetProperty(thread, "WorkdayStart", variant(8L * 60));
    every_day->SetProperty(thread, "WorkdayEnd", variant(17L * 60));
    ab->SetProperty(thread, "Lag", variant(date_time_span(6 * 540)));
    ab->SetProperty(thread, "Calendar", variant(every_day));
    paint();
    shape = m->find_link(ab->get_handle());
    ASSERT_NE(shape, nullptr);
    CCalendarCalculator week_round(false);
    ASSERT_TRUE(week_round.InitCalendarCalculatorFromOldCalendar(every_day));
    const vq_date on_saturday = CXBreaksNew(week_round).GetAreaEnd(vq_date(2027, 1, 11), 6 * 540);
    EXPECT_EQ(on_saturday, vq_date(2027, 1, 16) + 17 * 60);
    EXPECT_EQ(shape->route_ends().c.x, m->axis().at(on_saturday));
    ab->SetProperty(thread, "Calendar", variant());
    ab->SetProperty(thread, "Lag", variant(date_time_span(540)));

    // A kind given by its type's number; the link answers its type.
    struct Kind_case {
        variant kind;
        CGanttLinkDo::Kind want;
        LONG a_x;
    } kinds[] = {
        {variant("5"), CGanttLinkDo::start_start_at_rows, ra.left},
        {variant("2"), CGanttLinkDo::start_finish, ra.left},
        {variant("FF"), CGanttLinkDo::finish_finish, ra.right},
        {variant("FS"), CGanttLinkDo::finish_start, ra.right},
    };
    for (const Kind_case& k : kinds) {
        ab->SetProperty(thread, "Kind", k.kind);
        paint();
        CGanttLinkDo* typed = m->find_link(ab->get_handle());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->kind(), k.want) << k.want;
        variant type;
        ASSERT_TRUE(typed->getProperty(gantt_property::link_type, type, nullptr, nullptr));
        EXPECT_EQ(type.GetLong(), static_cast<long>(k.want));
        EXPECT_EQ(typed->route_ends().a.x, k.a_x) << k.want;
    }

    // The link template's tip tells of the link under the mouse.
    ASSERT_NE(m->find_link(ab->get_handle()), nullptr);
    EXPECT_EQ(m->find_link(ab->get_handle())->GetTip(), "") << "no tip in the template";
    add_field(add_template(CGanttDrawManager::link_template), "Tip",
              "self.Predecessor.Name & \" before \" & self.Successor.Name & \" \" & self.Kind");
    m->load_task_scripts();
    EXPECT_EQ(m->find_link(ab->get_handle())->GetTip(), "A before B FS");
}

// A report that gives the chart a styled line of its own has the progress line drawn with it while
// it is on; the thin line at the status date stays as it is.
TEST_F(Sheet_gantt, AReportsStyledLineDrawsTheProgressLineWhileItIsOn) {
    bend_at_b();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->progress_line(), nullptr);
    const std::int32_t s = m->axis().at(vq_date(2027, 1, 1) + 25 * 24 * 60);
    LONG bend = s;
    for (const POINT& p : m->progress_line()->points())
        if (p.x != s)
            bend = p.x;
    ASSERT_NE(bend, s);
    const Graphics_row& row_b = m->laid_rows().rows.at(1);
    const POINT on_bend{bend, (row_b.start + row_b.end) / 2};
    CSuperLineInfo styled;
    styled.SetColor(RGB(0, 128, 0));
    for (const bool on : {false, true}) {
        m->SetReportSuperLine(&styled, on);
        paint();
        EXPECT_EQ(pixel(on_bend), on ? RGB(0, 128, 0) : RGB(220, 0, 0)) << on;
        EXPECT_EQ(pixel(POINT{s, at(0.1, 0).y}), RGB(220, 0, 0)) << "the status date's own line";
    }
    m->SetReportSuperLine(nullptr, false);
}

// The task arranger finds a bar's row, in HIMETRIC, where the chart laid it; no bar, no row.
TEST_F(Sheet_gantt, TheArrangerTellsABarsRowBandWhereTheChartLaidIt) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* tc = m->find_task(c->get_handle());
    ASSERT_NE(tc, nullptr);
    ASSERT_NE(m->GetGraphManager(), nullptr);
    auto* arranger =
        dynamic_cast<Tool_action_observer*>(m->GetGraphManager()->get_custom_tool(gantt_tool::task_arranger));
    ASSERT_NE(arranger, nullptr);
    long start = 0, end = 0;
    ASSERT_TRUE(arranger->get_task_row_band(tc, start, end));
    const Graphics_row& row_c = m->laid_rows().rows.at(2);
    EXPECT_EQ(m->convHimetric2DP(static_cast<double>(start)), row_c.start);
    EXPECT_EQ(m->convHimetric2DP(static_cast<double>(end)), row_c.end);
    EXPECT_FALSE(arranger->get_task_row_band(nullptr, start, end));
}

// A part of the column painted alone (a dragged bar's strip) looks as that part of the whole painting
// does: the links, bars and progress line that reach it are all drawn there, with their joins.
TEST_F(Sheet_gantt, APartPaintedAloneLooksAsInTheWholePainting) {
    qCollection* links = site->get_collection("Links");
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{a, c}}) {
        qItem* l = links->CreateNewElement(thread);
        l->SetProperty(thread, "Predecessor", variant(from));
        l->SetProperty(thread, "Successor", variant(to));
        l->SetProperty(thread, "Kind", variant("FS"));
    }
    bend_at_b();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->progress_line(), nullptr);
    std::vector<COLORREF> whole;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            whole.push_back(shot.pixel(x, y));
    const RECT ra = m->find_task(a->get_handle())->GetRect(), rb = m->find_task(b->get_handle())->GetRect();
    const std::vector<POINT> line = m->progress_line()->points();
    ASSERT_GE(line.size(), 4u);
    const POINT bend = line[2]; // where the line turns back to B's progress
    const struct {
        const char* what;
        RECT part;
    } cases[] = {
        {"B's bar and its links", RECT{rb.left - 8, rb.top - 8, rb.right + 8, rb.bottom + 8}},
        {"the links between the bars", RECT{ra.right, ra.bottom, rb.left + 2, rb.top + 1}},
        {"the line's bend", RECT{bend.x - 3, bend.y - 3, bend.x + 4, bend.y + 4}},
        {"a thin band across the rows",
         RECT{0, (ra.top + ra.bottom) / 2, shot.width, (ra.top + ra.bottom) / 2 + 2}},
    };
    const win32::Brush smear{::CreateSolidBrush(RGB(255, 0, 255))};
    for (const auto& c : cases) {
        ::FillRect(shot.dc, &c.part, smear.get());
        table.paint(shot.dc, table.client(), c.part);
        int unlike = 0;
        for (LONG y = std::max(0L, static_cast<long>(c.part.top)); y < c.part.bottom && y < shot.height; ++y)
            for (LONG x = std::max(0L, static_cast<long>(c.part.left)); x < c.part.right && x < shot.width;
                 ++x)
                unlike += shot.pixel(x, y) != whole[static_cast<std::size_t>(y * shot.width + x)];
        EXPECT_EQ(unlike, 0) << c.what;
    }
}

// A link whose other activity has no row (filtered out of the sheet) still leaves its shown bar, at
// its date, and runs out of the view on the side the other activity lies in the project's order.
TEST_F(Sheet_gantt, ALinkToAnActivityWithoutARowRunsOutOfTheView) {
    qCollection* activities = site->get_collection("Activities");
    qItem* hidden = activities->GetAt(3); // "Not shown": days 10 to 40, after C in the order
    qItem* to_hidden = link(b, hidden, "FS");
    qItem* from_hidden = link(hidden, a, "SS");
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->link_count(), 2u);
    const RECT view = container().get_rect();
    const RECT rb = m->find_task(b->get_handle())->GetRect(), ra = m->find_task(a->get_handle())->GetRect();
    const CGanttLinkDo* out = m->find_link(to_hidden->get_handle());
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->is_hidden());
    const CGanttLinkDo::Ends& e = out->route_ends();
    EXPECT_EQ(e.a.x, rb.right) << "out of B's finish";
    EXPECT_EQ(e.a.y, rb.bottom) << "from its lower edge, the side the other end lies";
    EXPECT_EQ(e.b.x, m->axis().at(vq_date(2027, 1, 11))) << "at the start of the activity not shown";
    EXPECT_GT(e.b.y, view.bottom) << "below the view: it comes after B";
    // Into A's start from the activity after it: from below the view up to A's lower edge.
    const CGanttLinkDo* in = m->find_link(from_hidden->get_handle());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->route_ends().b.x, ra.left);
    EXPECT_NEAR(in->route_ends().b.y, ra.bottom, 1) << "A's lower edge (half its thickness twice)";
    EXPECT_GT(in->route_ends().a.y, view.bottom);
    EXPECT_EQ(in->route_ends().a.x, m->axis().at(vq_date(2027, 1, 11)));
    // The shown part is drawn: the line runs down from B's finish to the edge of the view.
    EXPECT_EQ(pixel(POINT{rb.right + CGanttLinkDo::route_step, (rb.bottom + view.bottom) / 2 + 20}),
              m->settings().link_colour);
    // A link neither of whose activities has a row is not drawn at all.
    link(hidden, activities->GetAt(3), "FS"); // to itself: never a link
    qItem* lone = activities->CreateNewElement(thread);
    link(hidden, lone, "FS");
    paint();
    EXPECT_EQ(m->link_count(), 2u);
}

// What an end not shown is placed by: its row's last seen span when that lies out of view, else the
// other end moved by its distance in rows over the rows in view, stepped out of the view on its side.
TEST(GanttLink, AnEndNotShownIsPlacedOutOfTheViewOnTheSideOfItsRow) {
    using L = CGanttLinkDo;
    const L::Band band{100, 300, 10}; // 20 pixels a row
    struct Extrapolated {
        const char* what;
        LONG other;
        long index, other_index;
        L::Band band;
        LONG want;
    } extrapolated[] = {
        {"three rows further: in view, stepped out below", 150, 5, 2, band, 710},
        {"far further: out of view already", 150, 30, 2, band, 710},
        {"two rows before: in view, stepped out above", 150, 0, 2, band, -390},
        {"on the band's far edge: one step", 300, 2, 2 - 1, L::Band{100, 300, 0}, 800},
        {"no rows in view: the other's place, stepped out", 150, 9, 2, L::Band{100, 300, 0}, 650},
        {"an empty band: left where it is", 150, 9, 2, L::Band{300, 100, 0}, 150},
    };
    for (const Extrapolated& c : extrapolated)
        EXPECT_EQ(L::extrapolate(c.other, c.index, c.other_index, c.band), c.want) << c.what;

    struct Hidden {
        const char* what;
        bool start_side, tracking;
        LONG first, last; // the span last seen; first > last for none
        long index;
        LONG other;
        LONG want, thickness;
        bool still_captured;
    } hidden[] = {
        {"end seen below the view: its middle, its thickness", false, false, 400, 420, 5, 150, 410, 20, true},
        {"end seen in the view (its row collapsed since): extrapolated", false, false, 200, 220, 5, 150, 710,
         0, false},
        {"end seen above though it comes after: the end keeps it", false, false, 0, 20, 5, 150, 10, 20, true},
        {"start seen above though it comes after: extrapolated", true, false, 0, 20, 5, 150, 710, 0, false},
        {"start seen above, while dragged: kept", true, true, 0, 20, 5, 150, 10, 20, true},
        {"start seen below as it comes after: kept", true, false, 400, 420, 5, 150, 410, 20, true},
        {"never seen: extrapolated", true, false, 1, 0, 0, 150, -390, 0, false},
    };
    for (const Hidden& c : hidden) {
        L::Side side;
        side.index = c.index;
        side.first = c.first;
        side.last = c.last;
        side.captured = c.first <= c.last;
        LONG across = 0;
        EXPECT_EQ(L::place_hidden(side, c.start_side, c.other, 2, band, c.tracking, across), c.thickness)
            << c.what;
        EXPECT_EQ(across, c.want) << c.what;
        EXPECT_EQ(side.captured, c.still_captured) << c.what;
    }
}

// A link picked in the chart shows handles on its ends; its end (or start) dragged onto another bar
// moves the link there through the link template's script, with the kind the bar's nearer end
// gives, as one undo step. Let go on nothing, on the other end's bar, or after Escape, and it stays.
TEST_F(Sheet_gantt, ALinksEndDraggedOntoAnotherBarMovesTheLink) {
    qCollection* links = site->get_collection("Links");
    const std::map<std::string, qItem*> scripts = add_link_scripts();
    qItem* l = links->CreateNewElement(thread);
    l->SetProperty(thread, "Predecessor", variant(a));
    l->SetProperty(thread, "Successor", variant(b));
    l->SetProperty(thread, "Kind", variant("FS"));
    thread->commit_transaction();
    const std::size_t start_steps = thread->undo_steps();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const RECT ra = m->find_task(a->get_handle())->GetRect(), rb = m->find_task(b->get_handle())->GetRect(),
               rc = m->find_task(c->get_handle())->GetRect();
    const auto ends_of = [&](qItem* link) {
        variant from, to;
        link->GetProperty(thread, "Predecessor", from);
        link->GetProperty(thread, "Successor", to);
        return std::tuple<qItem*, qItem*, std::string>{from.GetItem(), to.GetItem(),
                                                       link->getQString("Kind").str()};
    };
    // A press on the line between the bars picks the link.
    const POINT on_line{ra.right + CGanttLinkDo::route_step, (ra.bottom + rb.top) / 2};
    table.on_left_button_down(on_line, {});
    table.on_left_button_up(on_line);
    EXPECT_EQ(m->selected_link(), l->get_handle());
    EXPECT_EQ(m->selected(), 0u);
    paint();
    CGanttLinkDo* shape = m->find_link(l->get_handle());
    ASSERT_NE(shape, nullptr);
    const POINT end_handle = shape->route_ends().b;
    EXPECT_EQ(shape->handle_at(end_handle), CTimeGanttLinkAdapter::end_handle);
    EXPECT_EQ(shape->handle_at(shape->route_ends().a), CTimeGanttLinkAdapter::start_handle);
    EXPECT_EQ(pixel(POINT{end_handle.x - CGanttLinkDo::handle_size / 2, end_handle.y}), RGB(0, 0, 0))
        << "the end's handle is drawn";

    const LONG mid_c = (rc.top + rc.bottom) / 2;
    enum Give_up { no, escape, mouse_lost }; // the drag given up before the release
    struct Case {
        const char* what;
        bool start; // the start's handle, else the end's
        POINT release;
        Give_up give_up;
        qItem *from, *to;
        const char* kind;
    } cases[] = {
        {"the end onto C's finish: finish to finish", false, POINT{rc.right - 1, mid_c}, no, a, c, "FF"},
        {"the end onto nothing: stays", false, POINT{rc.right + 40, mid_c + 30}, no, a, b, "FS"},
        {"Escape: stays", false, POINT{rc.right - 1, mid_c}, escape, a, b, "FS"},
        {"the mouse taken by another window: stays", false, POINT{rc.right - 1, mid_c}, mouse_lost, a, b,
         "FS"},
        {"the end onto A, its own start: stays", false, POINT{ra.left + 2, (ra.top + ra.bottom) / 2}, no, a,
         b, "FS"},
        {"the start onto C's start: start to start", true, POINT{rc.left + 1, mid_c}, no, c, b, "SS"},
    };
    for (const Case& k : cases) {
        const std::size_t steps = thread->undo_steps();
        const bool changes = k.from != a || k.to != b;
        m->select_link(l->get_handle());
        paint();
        shape = m->find_link(l->get_handle());
        ASSERT_NE(shape, nullptr) << k.what;
        const POINT handle = k.start ? shape->route_ends().a : shape->route_ends().b;
        table.on_left_button_down(handle, {});
        ASSERT_NE(m->active_tool(), nullptr) << k.what;
        EXPECT_EQ(m->active_tool()->GetToolId(), k.start ? gantt_tool::start_relink : gantt_tool::end_relink)
            << k.what;
        const POINT half{(handle.x + k.release.x) / 2, (handle.y + k.release.y) / 2};
        table.on_mouse_move(half, true);
        paint();
        EXPECT_EQ(shape->tracked_end(),
                  k.start ? CTimeGanttLinkAdapter::start_handle : CTimeGanttLinkAdapter::end_handle)
            << k.what;
        const POINT held = shape->adapter().GetPoint(k.start ? CTimeGanttLinkAdapter::start_point
                                                             : CTimeGanttLinkAdapter::end_point);
        EXPECT_EQ(held.x, half.x) << k.what << ": the end follows the mouse";
        EXPECT_EQ(held.y, half.y) << k.what;
        EXPECT_EQ(k.start ? shape->get_route().front().x : shape->get_route().back().x, half.x) << k.what;
        // The line as another window's chart would show it: start, lag point, end, the moved end at the
        // mouse.
        const std::vector<POINT> across = shape->get_link_drag_points();
        ASSERT_EQ(across.size(), 3u) << k.what;
        EXPECT_EQ((k.start ? across.front() : across.back()).x, half.x) << k.what;
        EXPECT_EQ((k.start ? across.front() : across.back()).y, half.y) << k.what;
        table.on_mouse_move(k.release, true);
        if (k.give_up == escape)
            EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
        else if (k.give_up == mouse_lost)
            table.on_capture_lost();
        if (k.give_up != no) {
            EXPECT_EQ(shape->tracked_end(), 0) << k.what;
            // The line is the route again, the moved end back on its bar.
            const std::vector<POINT> back = shape->get_link_drag_points();
            ASSERT_EQ(back.size(), 3u) << k.what;
            const POINT end = k.start ? shape->route_ends().a : shape->route_ends().b;
            EXPECT_EQ((k.start ? back.front() : back.back()).x, end.x) << k.what;
            EXPECT_EQ(end.x, handle.x) << k.what;
            EXPECT_EQ(end.y, handle.y) << k.what;
        }
        table.on_left_button_up(k.release);
        EXPECT_EQ(m->active_tool(), nullptr) << k.what;
        EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{k.from, k.to, k.kind})) << k.what;
        EXPECT_EQ(thread->undo_steps(), steps + (changes ? 1 : 0)) << k.what << ": one undo step";
        EXPECT_FALSE(thread->has_open_transaction()) << k.what;
        paint();
        shape = m->find_link(l->get_handle());
        ASSERT_NE(shape, nullptr) << k.what;
        EXPECT_EQ(shape->tracked_end(), 0) << k.what;
        if (changes) {
            // The line runs to the new bar; undone, back to the old one.
            const RECT to = m->find_task(k.to->get_handle())->GetRect();
            EXPECT_EQ(shape->route_ends().b.x, std::string(k.kind)[1] == 'S' ? to.left : to.right) << k.what;
            ASSERT_TRUE(thread->undo()) << k.what;
            EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{a, b, "FS"})) << k.what;
            paint();
        }
    }
    EXPECT_EQ(thread->undo_steps(), start_steps);

    // The template's script is what moves the end, and the type then follows the part of the bar let
    // go on, whatever kind the script gave; a script that fails leaves the link and no step.
    qItem* field = scripts.at("RelinkEnd");
    field->SetProperty(thread, "Expression", variant("self.Successor = choice\nself.Kind = \"SS\""));
    thread->commit_transaction();
    // A press on the end's handle let go without moving runs the scripts onto the task the end holds:
    // the end stays on B, and the script's kind stands, as no part of a bar was hit.
    m->select_link(l->get_handle());
    paint();
    const POINT held_end = m->find_link(l->get_handle())->route_ends().b;
    table.on_left_button_down(held_end, {});
    table.on_left_button_up(held_end);
    EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{a, b, "SS"}));
    EXPECT_FALSE(thread->has_open_transaction());
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{a, b, "FS"}));
    paint();
    const std::size_t steps = thread->undo_steps();
    for (const bool failing : {false, true}) {
        if (failing) {
            field->SetProperty(thread, "Expression", variant("self.Successor = choice\nself.Nothing = 1"));
            thread->commit_transaction();
        }
        m->select_link(l->get_handle());
        paint();
        const POINT handle = m->find_link(l->get_handle())->route_ends().b;
        table.on_left_button_down(handle, {});
        table.on_mouse_move(POINT{rc.left + 1, mid_c}, true);
        table.on_left_button_up(POINT{rc.left + 1, mid_c});
        paint();
        if (!failing) {
            EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{a, c, "FS"}))
                << "the end the script moved, the type by C's start";
            ASSERT_TRUE(thread->undo());
        } else {
            EXPECT_EQ(ends_of(l), (std::tuple<qItem*, qItem*, std::string>{a, b, "FS"})) << "a failed script";
            EXPECT_FALSE(thread->has_open_transaction());
        }
    }
    EXPECT_EQ(thread->undo_steps(), steps + 1)
        << "the failed relink left no step (the template's change did)";
    // Escape with the link picked lets it go.
    EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
    EXPECT_EQ(m->selected_link(), 0u);
}

} // namespace

// The repository's descriptions stand on the bars: a text after each bar, coloured dots inside
// it, and one that only the tasks of the flag (value 9100) the setting asks for get. A change of a
// setting, or a description added, shows at the next paint.
TEST_F(Sheet_gantt, TheRepositorysDescriptionsStandOnTheBars) {
    qType* type = add_description_type();
    qItem* after = add_description(type, "self.Name & \"!\";2;1;0;0;0;100;0;1;0;0;0;0");
    // Red, green and blue dots of 2 mm inside at the bar's start, as many as its length allows.
    add_description(type, "\"255:65280:16711680\";0;1;0;0;0;0;0;0;2;200;10000;0");
    add_description(type, "\"flagged\";0;0;2;0;1;0;0;1;0;0;0;0"); // before the bar, above it
    qItem* task_template = add_template(CGanttDrawManager::task_template);
    add_field(task_template, "9100", "self.Name = \"B\"");
    CGanttDrawManager* m = commit_and_paint();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->description_infos().size(), 3u);
    CGanttTaskDo* ta = m->find_task(a->get_handle());
    CGanttTaskDo* tb = m->find_task(b->get_handle());
    ASSERT_TRUE(ta && tb);
    EXPECT_EQ(ta->description_count(), 2u) << "A's flag is not the one the third asks for";
    EXPECT_EQ(tb->description_count(), 1u) << "B's flag is only the third's";
    // Another setting at the first one's place, with offsets of its own: the same layout.
    const CGanttTaskDescriptionInfo twin(nullptr, nullptr, after, "\"x;2;1;0;0;0;300;-150;1;1;0;0;0\"", "");
    const auto& infos = m->description_infos();
    EXPECT_TRUE(twin.HasSameLayout(*infos[0]));
    EXPECT_FALSE(twin.HasSameLayout(*infos[1])) << "inside";
    EXPECT_FALSE(twin.HasSameLayout(*infos[2])) << "other anchors";
    const POINT offsets = twin.GetOffsetPx(*m);
    EXPECT_EQ(offsets.x, m->convHimetric2DP(300.0));
    EXPECT_EQ(offsets.y, m->convHimetric2DP(-150.0));
    EXPECT_NE(offsets.x, 0);

    const RECT r = ta->GetRect();
    const auto count = [&](const RECT& box, auto&& pred) {
        int n = 0;
        for (LONG x = box.left; x < box.right; ++x)
            for (LONG y = box.top; y < box.bottom; ++y)
                n += pred(shot.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto dark = [](COLORREF c) {
        return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    };
    EXPECT_GT(count(RECT{r.right + 4, r.top - 4, r.right + 40, r.bottom + 4}, dark), 8) << "the text after A";
    EXPECT_EQ(count(RECT{r.right + 1, r.top - 4, r.right + 3, r.bottom + 4}, dark), 0)
        << "a millimetre between bar and text";
    EXPECT_GT(count(r, [](COLORREF c) { return c == RGB(255, 0, 0); }), 4) << "the red dot inside A";
    EXPECT_GT(count(r, [](COLORREF c) { return c == RGB(0, 0, 255); }), 4) << "the blue dot";
    ta->MeasureSpan(0);
    EXPECT_GT(ta->span_end(), r.right + 10) << "the span takes the text after the bar";
    EXPECT_EQ(ta->span_start(), r.left) << "the dots stand inside";
    tb->MeasureSpan(0);
    EXPECT_LT(tb->span_start(), tb->GetRect().left - 10) << "the flagged one stands before B";

    // The text follows the activity; the settings follow their item.
    const std::uint64_t generation = m->description_generation();
    after->SetProperty(thread, "Settings", variant("self.Name;2;1;0;0;0;100;0;0;0;0;0;0"));
    thread->commit_transaction();
    while (CTimerManager::instance().OnIdle()) {
    }
    paint();
    EXPECT_NE(m->description_generation(), generation) << "a changed setting makes the descriptions again";
    EXPECT_EQ(count(RECT{r.right + 4, r.top - 4, r.right + 40, r.bottom + 4}, dark), 0)
        << "now inside a box of no size: nothing after the bar";
    add_description(type, "self.Name;0;1;2;0;0;100;0;1;0;0;0;0");
    thread->commit_transaction();
    paint();
    EXPECT_EQ(m->description_infos().size(), 4u) << "a description added shows at the next paint";
    EXPECT_EQ(ta->description_count(), 3u);
    const RECT rc = m->find_task(c->get_handle())->GetRect();
    EXPECT_GT(count(RECT{rc.left - 40, rc.top - 4, rc.left - 4, rc.bottom + 4}, dark), 8)
        << "the name before C";
}

// A setting naming a filter item asks the activity's "IsInFilter_Online" with that item as the
// element: only the activities it answers yes for (not 0, nor "0", nor a failure) get the description,
// and the element is as it was afterwards. A filter item that is gone filters nothing.
TEST_F(Sheet_gantt, AFilterItemTakesTheActivitiesItsFilterAnswersYesFor) {
    Qvm_interpreter probe;
    kernel::script::Script_namespace& ns = probe.machine().ns();
    ns.add_module("Filter_probe", "method Activity::IsInFilter_Online(f)\nbegin\n"
                                  "  if self.Name = \"A\" then\n    return f.Name = \"B\"\n  end if\n"
                                  "  if self.Name = \"B\" then\n    return \"0\"\n  end if\n"
                                  "  return self.NoSuchMember\nend method\n");
    qType* type = add_description_type();
    qItem* filter = b; // B is the filter item: the filter reads its name
    add_description(type,
                    "\"filtered\";2;1;0;" + std::to_string(filter->get_handle()) + ";0;100;0;1;0;0;0;0");
    thread->commit_transaction();
    const kernel::script::Value before = kernel::script::Value::from_long(77);
    probe.SetElementRef(before);
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->find_task(a->get_handle())->description_count(), 1u) << "yes for A";
    EXPECT_EQ(m->find_task(b->get_handle())->description_count(), 0u) << "\"0\" for B";
    EXPECT_EQ(m->find_task(c->get_handle())->description_count(), 0u) << "the filter fails for C";
    kernel::script::Value after;
    probe.SetElementRef(kernel::script::Value(), 0x130000, &after);
    EXPECT_EQ(kernel::script::to_long(after), 77) << "the element is put back";
    ns.add_module("Filter_probe", "");
}

// A task put to sleep keeps its descriptions, asleep, and leaves the chart's registry; woken, it reads
// everything again in its order (descriptions made again, awake) and is in the registry once, however
// often it reads again. Its order keys are its dates, or the span it measured with its descriptions
// when its range is fixed (8060).
TEST_F(Sheet_gantt, ASleepingTaskKeepsItsDescriptionsAsleepAndAWokenOneReadsEverythingAgain) {
    qType* type = add_description_type();
    add_description(type, "self.Name & \"!\";2;1;0;0;0;100;0;1;0;0;0;0"); // after the bar
    qItem* task_template = add_template(CGanttDrawManager::task_template);
    add_field(task_template, "8060", "self.Name = \"B\"");
    CGanttDrawManager* m = commit_and_paint();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* ta = m->find_task(a->get_handle());
    CGanttTaskDo* tb = m->find_task(b->get_handle());
    ASSERT_TRUE(ta && tb);
    ASSERT_EQ(tb->description_count(), 1u);

    ta->MeasureSpan(0);
    tb->MeasureSpan(0);
    EXPECT_FALSE(tb->has_cross_extent_override()) << "the override lasts while the span is measured";
    EXPECT_EQ(ta->GetStartKey(), ta->GetStartDate().GetData()) << "no fixed range: the dates";
    EXPECT_EQ(ta->GetEndKey(), ta->GetEndDate().GetData());
    EXPECT_EQ(tb->GetStartKey(), tb->GetRect().left) << "a fixed range: the measured span";
    EXPECT_GT(tb->GetEndKey(), tb->GetRect().right) << "with the description after the bar";
    // A thickness given for the measure stands for the bar's own meanwhile.
    tb->MeasureSpan(40);
    EXPECT_FALSE(tb->has_cross_extent_override());
    EXPECT_GT(tb->span_end(), tb->GetRect().right);

    CTaskDescription* kept = tb->descriptions().front().get();
    ASSERT_TRUE(tb->OnEvent(gantt_event::sleep, 0, 0));
    ASSERT_EQ(tb->descriptions().size(), 1u) << "kept while asleep";
    EXPECT_EQ(tb->descriptions().front().get(), kept);
    ASSERT_NE(kept->get_sensors_container(), nullptr);
    EXPECT_TRUE(kept->get_sensors_container()->test_flag(iSensors_container::head_asleep));
    EXPECT_EQ(m->GetTaskRegInfo(b->get_handle()), nullptr) << "a sleeping task is out of the registry";

    ASSERT_TRUE(tb->OnEvent(gantt_event::wake, 0, 0));
    ASSERT_EQ(tb->descriptions().size(), 1u);
    ASSERT_NE(tb->descriptions().front()->get_sensors_container(), nullptr);
    EXPECT_FALSE(
        tb->descriptions().front()->get_sensors_container()->test_flag(iSensors_container::head_asleep));
    EXPECT_EQ(tb->descriptions().front()->GetText(), "B!");
    tb->RefreshAll();
    tb->RefreshAll();
    const CGanttDrawManager::TasksRegInfo* info = m->GetTaskRegInfo(b->get_handle());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->shapes, (std::vector<CShape*>{tb})) << "registered once";
    EXPECT_EQ(tb->GetZOrder(), -2000);
}

// Pictures of the library stand on the bars: a description whose text is a picture's number shows that
// picture, 3 mm high after the bar with its proportions kept (and the bar's span takes it), or inside
// the bar, as thick as the bar and cut to the first half of its length. A number the library does not
// know shows nothing and takes no room.
TEST_F(Sheet_gantt, PictureDescriptionsShowTheLibrarysPicturesInsideOrAfterTheBars) {
    qType* pictures =
        qEngine_resources::instance().create_type(0x40400227, Vorel_resources_library::image_type);
    pictures->add_property("File", variant::vt_string);
    qItem* picture = qEngine_resources::instance().create_item(thread, pictures, 77);
    picture->SetProperty(thread, "File", variant(VQ_TEST_DATA_DIR "/description_picture.png"));
    qType* type = add_description_type();
    add_description(type, "\"77\";2;1;0;0;0;100;0;1;1;0;300;0");    // after the bar, 3 mm high
    add_description(type, "\"77\";0;1;0;0;0;0;0;0;1;5000;10000;0"); // inside, on the first half
    add_description(type, "\"78\";0;0;2;0;0;0;0;1;1;0;300;0");      // a number of no picture
    thread->commit_transaction();
    paint();
    CGanttTaskDo* ta = manager()->find_task(a->get_handle());
    ASSERT_NE(ta, nullptr);
    ASSERT_EQ(ta->description_count(), 3u);
    const RECT r = ta->GetRect();
    const COLORREF magenta = RGB(255, 0, 255); // the picture's colour
    const auto extent = [&](const RECT& box) {
        RECT found{box.right, box.bottom, box.left - 1, box.top - 1};
        for (LONG x = box.left; x < box.right; ++x)
            for (LONG y = box.top; y < box.bottom; ++y)
                if (shot.pixel(x, y) == magenta) {
                    found.left = std::min(found.left, x);
                    found.top = std::min(found.top, y);
                    found.right = std::max(found.right, x + 1);
                    found.bottom = std::max(found.bottom, y + 1);
                }
        return found;
    };
    // After the bar: a millimetre away, 3 mm (11 pixels) high and twice as long, centred on the bar.
    const long thick = vorel_gantt::himetric_to_px(300), gap = vorel_gantt::himetric_to_px(100);
    const RECT after = extent(RECT{r.right, r.top - 20, r.right + 60, r.bottom + 20});
    EXPECT_EQ(after.left, r.right + gap);
    EXPECT_EQ(after.bottom - after.top, thick);
    EXPECT_EQ(after.right - after.left, thick * 2) << "the picture's proportions";
    ta->MeasureSpan(0);
    EXPECT_GE(ta->span_end(), after.right) << "the span takes the picture after the bar";
    // Inside: from the bar's start, no further than half its length.
    const RECT inside = extent(r);
    EXPECT_EQ(inside.left, r.left);
    EXPECT_LE(inside.right, r.left + (r.right - r.left) / 2);
    EXPECT_GT(inside.right - inside.left, 2);
    EXPECT_EQ(inside.bottom - inside.top, r.bottom - r.top) << "as thick as the bar";
    // Nothing before the bar, where the unknown number's description would stand.
    const RECT before = extent(RECT{r.left - 60, r.top - 20, r.left, r.bottom + 20});
    EXPECT_GT(before.left, before.right) << "no picture before the bar";
    EXPECT_EQ(ta->span_start(), r.left);
}

// The description tools: "Insert description" (60509) gives the row where a dragged range ends a
// description at the range's first day; a description pressed with the pointer is carried by 60507:
// onto a bar it is pinned there (the template's field 25 runs with the part's hit code), onto a row's
// ground it stands at that day, off the rows it stays. 60506 adds one where the row is pressed. Each
// change is one undo step; a creation script that fails keeps nothing.
TEST_F(Sheet_gantt, DescriptionsAreAddedAndPinnedByTheDescriptionTools) {
    qType* description = qEngine_resources::instance().create_type(0x40400227, "Description");
    description->add_property("Text", variant::vt_string);
    description->add_property("Date", variant::vt_date);
    description->add_property("Pin", variant::vt_long);
    description->add_property("Part", variant::vt_long);
    activity->add_collection("Descriptions", 0x40400227);
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    // The rows drawn make no description collection for activities that have none.
    EXPECT_EQ(a->find_collection("Descriptions"), nullptr);
    EXPECT_EQ(b->find_collection("Descriptions"), nullptr);
    const auto of = [](qItem* item) { return item->get_collection("Descriptions"); };
    const auto day_of = [](qItem* d) {
        return static_cast<int>((vorel_gantt::item_property(d, "Date").GetDate() - vq_date(2027, 1, 1)) /
                                (24 * 60));
    };
    const auto drag = [&](POINT from, POINT to) {
        table.on_left_button_down(from, {});
        table.on_mouse_move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, true);
        table.on_mouse_move(to, true);
        table.on_left_button_up(to);
        paint();
    };

    // Without the template's "Create" script a range makes nothing.
    ASSERT_TRUE(m->request_tool(50014, 0));
    EXPECT_EQ(m->current_tool(), gantt_tool::description_delayed_insert);
    std::size_t steps = thread->undo_steps();
    drag(at(0.55, 1), at(0.7, 1));
    EXPECT_EQ(b->find_collection("Descriptions"), nullptr);
    EXPECT_EQ(thread->undo_steps(), steps) << "no script, no description";

    // A range over B's row: B's description at the range's first day, the template's text.
    qItem* descriptions = add_template(gantt_descriptions::template_name);
    qItem* create = add_field(descriptions, "Create",
                              "self.Descriptions.CreateNewElement(\"element.Text = \"\"Description\"\"\")");
    thread->commit_transaction();
    ASSERT_TRUE(m->request_tool(50014, 0));
    steps = thread->undo_steps();
    drag(at(0.55, 1), at(0.7, 1));
    ASSERT_EQ(of(b)->GetElementsNo(), 1);
    qItem* d = of(b)->GetAt(0);
    EXPECT_EQ(vorel_gantt::item_property(d, "Text").ToString(), vq_string("Description"));
    EXPECT_NEAR(day_of(d), 22, 1);
    EXPECT_EQ(thread->undo_steps(), steps + 1);
    ASSERT_EQ(m->row_descriptions().size(), 1u);
    const RECT box = m->row_descriptions()[0].box;
    const Sheet_rect row_b = table.cell_rect(0, 1);
    EXPECT_TRUE(box.top >= row_b.top && box.bottom <= row_b.bottom + 1) << "in B's row";
    const COLORREF inside = pixel(POINT{box.left + 2, (box.top + box.bottom) / 2});
    EXPECT_TRUE(GetRValue(inside) > 200 && GetBValue(inside) < GetGValue(inside) - 20) << "drawn: " << inside;
    // The description's own shape draws it: the manager's, bound to no bar, where the layout put it;
    // hidden, the description is not drawn.
    Gantt_description_shape* shape = m->find_description_shape(d->get_handle());
    qItem* const made_in_b = d;
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(m->HoldsShape(shape));
    EXPECT_EQ(m->find_directly_managed_object(d), shape);
    EXPECT_EQ(shape->GetDocumentItem(), d);
    EXPECT_EQ(shape->GetShapeFlags() & shape_flags::unbound, 0u);
    EXPECT_EQ(shape->owner(), -1);
    const RECT shape_box = shape->GetRect();
    EXPECT_TRUE(::EqualRect(&box, &shape_box));
    EXPECT_EQ(shape->text(), "Description");
    const int shapes = m->GetShapeCount();
    paint();
    EXPECT_EQ(m->GetShapeCount(), shapes) << "one shape a description, kept from paint to paint";
    shape->SetVisibilityFlag(false);
    paint();
    EXPECT_NE(pixel(POINT{box.left + 2, (box.top + box.bottom) / 2}), inside) << "drawn by its shape only";
    shape->SetVisibilityFlag(true);
    paint();

    // Carried with the pointer onto A's bar: A takes it, pinned to the bar's middle, the template's
    // field 25 run with the hit code.
    add_field(descriptions, "25", "self.Part ");
    thread->commit_transaction();
    ASSERT_TRUE(m->request_tool(50013, 0));
    steps = thread->undo_steps();
    const RECT bar_a = m->find_task(a->get_handle())->GetRect();
    drag(POINT{box.left + 3, (box.top + box.bottom) / 2},
         POINT{(bar_a.left + bar_a.right) / 2, (bar_a.top + bar_a.bottom) / 2});
    EXPECT_EQ(of(b)->GetElementsNo(), 0);
    ASSERT_EQ(of(a)->GetElementsNo(), 1);
    d = of(a)->GetAt(0);
    EXPECT_EQ(vorel_gantt::item_property(d, "Pin").ToLong(), 1);
    EXPECT_EQ(vorel_gantt::item_property(d, "Part").ToLong(), 1) << "field 25 = the hit code";
    EXPECT_EQ(vorel_gantt::item_property(d, "Text").ToString(), vq_string("Description"))
        << "the text goes with it";
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "one step for the move";
    ASSERT_EQ(m->row_descriptions().size(), 1u);
    const RECT pinned = m->row_descriptions()[0].box;
    EXPECT_EQ(pinned.left, bar_a.left + (bar_a.right - bar_a.left) / 2) << "hung from the bar's middle";
    // The shape carried stands for the description A has now, bound again to A's bar; the one that
    // went names no shape.
    EXPECT_EQ(m->find_description_shape(d->get_handle()), shape);
    EXPECT_EQ(m->find_directly_managed_object(d), shape);
    EXPECT_EQ(m->find_directly_managed_object(made_in_b), nullptr);
    EXPECT_EQ(shape->GetDocumentItem(), d);
    EXPECT_EQ(shape->owner(), reinterpret_cast<long>(static_cast<CShape*>(m->find_task(a->get_handle()))));
    EXPECT_TRUE(shape->rebound());
    EXPECT_EQ(m->GetShapeCount(), shapes);

    // Onto C's row ground: standing there at that day. Off the rows: it stays.
    drag(POINT{pinned.left + 3, (pinned.top + pinned.bottom) / 2}, at(0.2, 2));
    ASSERT_EQ(of(c)->GetElementsNo(), 1);
    d = of(c)->GetAt(0);
    EXPECT_EQ(vorel_gantt::item_property(d, "Pin").ToLong(), 0);
    EXPECT_NEAR(day_of(d), 8, 1);
    ASSERT_EQ(m->find_description_shape(d->get_handle()), shape) << "the same shape on C's row";
    EXPECT_EQ(shape->owner(), -1);
    EXPECT_TRUE(shape->rebound());
    steps = thread->undo_steps();
    const RECT free_box = m->row_descriptions()[0].box;
    drag(POINT{free_box.left + 3, (free_box.top + free_box.bottom) / 2},
         POINT{free_box.left, table.cell_rect(0, 3).bottom + 20});
    EXPECT_EQ(of(c)->GetElementsNo(), 1) << "let go off the rows: where it was";
    EXPECT_EQ(thread->undo_steps(), steps);

    // A repository's description link template takes the move over: "StartLink" on the description,
    // then "EndLink" with the activity let go on in "choice"; the description stays where its script
    // leaves it, pinned by the hit code, its template's "25" before the descriptions' one.
    qItem* relink = add_template("DescriptionLink", gantt_descriptions::link_template_id);
    add_field(relink, "StartLink", "self.Text = \"Moved\"");
    add_field(relink, "EndLink", "self.Text = self.Text & \" onto \" & choice.Name\n");
    add_field(relink, "25", "g_nDescriptionHit ");
    thread->commit_transaction();
    ASSERT_TRUE(m->request_tool(50013, 0));
    steps = thread->undo_steps();
    drag(POINT{free_box.left + 3, (free_box.top + free_box.bottom) / 2},
         POINT{(bar_a.left + bar_a.right) / 2, (bar_a.top + bar_a.bottom) / 2});
    ASSERT_EQ(of(c)->GetElementsNo(), 1) << "the script kept it with C";
    d = of(c)->GetAt(0);
    EXPECT_EQ(vorel_gantt::item_property(d, "Text").ToString(), vq_string("Moved onto A"));
    EXPECT_EQ(vorel_gantt::item_property(d, "Pin").ToLong(), 1);
    EXPECT_EQ(vorel_gantt::item_property(d, "Part").ToLong(), 0) << "the link template's 25, not the other";
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "one step, the scripts with it";
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(vorel_gantt::item_property(d, "Text").ToString(), vq_string("Description"));
    EXPECT_EQ(vorel_gantt::item_property(d, "Pin").ToLong(), 0);
    relink->SetProperty(thread, "Id", variant(0L));
    thread->commit_transaction();
    paint();

    // 60506 adds one where a row is pressed; not beyond the rows, and not when its script fails.
    ASSERT_TRUE(m->request_tool(50010, 132081));
    EXPECT_EQ(m->current_tool(), gantt_tool::description_insert);
    drag(at(0.1, 0), at(0.1, 0));
    EXPECT_EQ(of(a)->GetElementsNo(), 1);
    steps = thread->undo_steps();
    drag(POINT{at(0.1, 0).x, table.cell_rect(0, 3).bottom + 20},
         POINT{at(0.1, 0).x, table.cell_rect(0, 3).bottom + 20});
    EXPECT_EQ(thread->undo_steps(), steps) << "beyond the rows nothing";
    create->SetProperty(thread, "Expression", variant("self.NoSuchThing = 1"));
    thread->commit_transaction();
    steps = thread->undo_steps();
    drag(at(0.1, 0), at(0.1, 0));
    EXPECT_EQ(of(a)->GetElementsNo(), 1) << "a failing script keeps nothing";
    EXPECT_EQ(thread->undo_steps(), steps);
}

namespace {

// A keeper that places each activity's bar once and knows one group row: the sheet's last row, over
// the activities it is given.
class Group_keeper : public Gantt_row_keeper {
public:
    CShape* place_row_shape(Graphics_container&, CShapeManager& manager, std::uint32_t item,
                            std::uint32_t) override {
        CShape*& bar = placed[item];
        if (!bar)
            if (auto* chart = dynamic_cast<Gantt_row_chart*>(&manager)) {
                bar = manager.AddShape(chart->make_row_shape(item), -1);
                if (bar && item == selected_row)
                    chart->mark_placed_selected(item);
            }
        return bar;
    }
    void rows_laid(CShapeManager&, const std::vector<std::uint32_t>&) override {}
    void manager_going(CShapeManager&) noexcept override {
        placed.clear();
        lines.clear();
    }
    CShape* link_shape_in(const CShapeManager& manager, std::uint32_t link) const noexcept override {
        const auto it = lines.find(link);
        return it != lines.end() && manager.HoldsShape(it->second) ? it->second : nullptr;
    }
    bool group_row(std::int32_t row, Gantt_group_row& out) override {
        if (row != 3 || !is_group)
            return false;
        out.key = 7;
        out.members = members;
        out.headline_top = headline[0];
        out.headline_height = headline[1];
        out.headline_bottom = headline[2];
        out.row_units = row_units;
        out.has_sums = sums.has_value();
        out.sums = sums.value_or(Gantt_summary_values{});
        return true;
    }

    std::map<std::uint32_t, CShape*> placed;
    std::map<std::uint32_t, CShape*> lines; // the links' lines it placed
    std::vector<std::uint32_t> members;
    std::uint32_t selected_row = 0; // the item of the row the sheet has selected
    bool is_group = true;
    std::int32_t headline[3] = {0, 0, 0};
    std::int32_t row_units = 0;
    std::optional<Gantt_summary_values> sums; // the group's own sums, where its presentation keeps them
};

} // namespace

// A group row shows a summary bar from its first member's start to its last member's end, folded
// away or not, in a darker shade of the group's colour; it goes when the row is no group's or when
// no member has dates.
TEST_F(Sheet_gantt, AGroupRowShowsItsMembersSpanAsASummaryBarInItsGroupsColour) {
    Group_keeper keeper;
    keeper.members = {a->get_handle(), b->get_handle()}; // days 0 to 30 of the 40
    sheet.rows[3].record.flags = Tree_data_item::flag_group_own_value;
    sheet.attributes[3].back_colour = RGB(250, 200, 100);
    table.graphics_cells().set_row_keeper(&keeper);
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    const CGanttTaskDo* bar = manager()->summary_bars().begin()->second;
    EXPECT_TRUE(bar->is_summary_bar());
    EXPECT_EQ(bar->data().start, vq_date(2027, 1, 1));
    EXPECT_EQ(bar->data().end, vq_date(2027, 1, 31));
    EXPECT_EQ(bar->summary_values().first, 2.0) << "the members summed up";

    // Over its upper half the bar is filled across the span; the lower half is cut between the ends.
    const RECT r = bar->GetRect();
    const COLORREF fill = RGB(150, 120, 60);
    const LONG upper = r.top + (r.bottom - r.top) / 4;
    struct Case {
        const char* what;
        double fraction;
        bool filled;
    } cases[] = {{"early in A's span", 0.05, true},
                 {"between A and B", 0.375, true},
                 {"late in B's span", 0.70, true},
                 {"after B's end", 0.85, false}};
    for (const Case& k : cases) {
        const POINT p{at(k.fraction, 3).x, upper};
        EXPECT_EQ(pixel(p) == fill, k.filled) << k.what;
    }
    EXPECT_NE(pixel(POINT{at(0.375, 3).x, r.bottom - 1}), fill) << "the lower half is cut away";
    EXPECT_EQ(pixel(at(0.125, 0)), gantt_test_bar_colour) << "activity bars keep their colour";

    // A press on the summary bar selects its group; the group row selected in the sheet frames the
    // bar; a press on an activity's bar takes the selection over.
    const POINT on_bar{at(0.375, 3).x, upper};
    table.on_left_button_down(on_bar, {});
    table.on_left_button_up(on_bar);
    EXPECT_EQ(manager()->selected_group(), 7u);
    paint();
    EXPECT_EQ(pixel(POINT{on_bar.x, r.top - 2}), RGB(0, 0, 0)) << "the selected group's bar is framed";
    manager()->show_group_selected(0);
    EXPECT_EQ(manager()->selected_group(), 0u);
    manager()->show_group_selected(7);
    EXPECT_EQ(manager()->selected_group(), 7u);
    const POINT on_a = at(0.125, 0);
    table.on_left_button_down(on_a, {});
    table.on_left_button_up(on_a);
    EXPECT_EQ(manager()->selected(), a->get_handle());
    EXPECT_EQ(manager()->selected_group(), 0u);
    paint();
    EXPECT_NE(pixel(POINT{on_bar.x, r.top - 2}), RGB(0, 0, 0)) << "no frame once an activity is selected";

    // A member's end moved later: the bar follows at the next paint.
    b->set_property(thread, end, variant(vq_date(2027, 2, 5)));
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    EXPECT_EQ(manager()->summary_bars().begin()->second->data().end, vq_date(2027, 2, 6))
        << "to the end of its last day";

    // No member with dates: no bar. No group any more: the bar goes.
    keeper.members = {site->get_handle()};
    paint();
    EXPECT_TRUE(manager()->summary_bars().empty());
    keeper.members = {a->get_handle()};
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    EXPECT_EQ(manager()->summary_bars().begin()->second->data().end, vq_date(2027, 1, 11));

    // Every activity folded away under the group: the axis spans their collection all the same.
    for (int row = 0; row < 3; ++row)
        sheet.rows[static_cast<std::size_t>(row)].record.item = 0;
    keeper.members = {a->get_handle(), b->get_handle()};
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    const RECT folded = manager()->summary_bars().begin()->second->GetRect();
    EXPECT_FALSE(::IsRectEmpty(&folded)) << "no axis";
    EXPECT_EQ(pixel(POINT{at(0.375, 3).x, upper}), fill);

    keeper.is_group = false;
    paint();
    EXPECT_TRUE(manager()->summary_bars().empty());
    table.graphics_cells().set_row_keeper(nullptr);
}

// A group whose presentation sums its Gantt start and finish columns shows its own sums: two dates are
// its summary bar's span, two numbers its values over its members' span; without sums, its members'.
TEST_F(Sheet_gantt, AGroupsSummaryBarShowsTheGroupsOwnSumsWhereItsPresentationKeepsThem) {
    Group_keeper keeper;
    keeper.members = {a->get_handle(), b->get_handle()}; // days 0 to 30 of the 40
    sheet.rows[3].record.flags = Tree_data_item::flag_group_own_value;
    table.graphics_cells().set_row_keeper(&keeper);
    Gantt_summary_values dated, counted;
    dated.start = vq_date(2027, 1, 5);
    dated.finish = vq_date(2027, 1, 20);
    counted.first = 12.5;
    counted.second = 40.0;
    const struct {
        const char* what;
        std::optional<Gantt_summary_values> sums;
        vq_date start, end;
        double first, second;
    } cases[] = {
        {"no sums: the members' span", std::nullopt, vq_date(2027, 1, 1), vq_date(2027, 1, 31), 2.0, 0.0},
        {"dates", dated, vq_date(2027, 1, 5), vq_date(2027, 1, 20), 2.0, 0.0},
        {"numbers", counted, vq_date(2027, 1, 1), vq_date(2027, 1, 31), 12.5, 40.0},
    };
    for (const auto& c : cases) {
        keeper.sums = c.sums;
        paint();
        ASSERT_EQ(manager()->summary_bars().size(), 1u) << c.what;
        const CGanttTaskDo* bar = manager()->summary_bars().begin()->second;
        EXPECT_EQ(bar->data().start, c.start) << c.what;
        EXPECT_EQ(bar->data().end, c.end) << c.what;
        EXPECT_EQ(bar->summary_values().first, c.first) << c.what;
        EXPECT_EQ(bar->summary_values().second, c.second) << c.what;
    }
    // The bar has no item of its own: the drawing's data server stands for it, when it has one.
    const CGanttTaskDo* bar = manager()->summary_bars().begin()->second;
    EXPECT_TRUE(bar->GetShapeFlags() & shape_flags::area_server_item);
    EXPECT_EQ(bar->GetDocumentItem(), nullptr) << "a column drawing has no data server";
    CFitServer server;
    server.SetServerItem(site);
    CFitClient drawing;
    drawing.link(&server, 0, 0);
    manager()->SetDrawAreaServer(&drawing);
    keeper.is_group = false;
    paint();
    ASSERT_TRUE(manager()->summary_bars().empty());
    keeper.is_group = true;
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    bar = manager()->summary_bars().begin()->second;
    EXPECT_EQ(bar->GetDocumentItem(), site);
    EXPECT_TRUE(bar->is_summary_bar()) << "still the group's";
    EXPECT_EQ(bar->data().start, vq_date(2027, 1, 1));
    manager()->SetDrawAreaServer(nullptr);
    drawing.link(nullptr, 0, 0);
    table.graphics_cells().set_row_keeper(nullptr);
}

// A link's line the keeper placed (the sheet shows the link's rows) is the chart's line of that link:
// it takes the place of the chart's own, is routed between its bars and marked when the keeper asked
// it to be, and is never deleted by the chart; put to sleep, it leaves the chart's links, and the chart
// draws its own line again once the keeper took it out.
TEST_F(Sheet_gantt, ALinkLineItsKeeperPlacedIsTheChartsLineOfThatLink) {
    Group_keeper keeper;
    keeper.is_group = false;
    table.graphics_cells().set_row_keeper(&keeper);
    qItem* ab = link_a_to_b();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->find_link(ab->get_handle()), nullptr) << "the chart's own line";

    Link_info_pair record;
    CShape* line = m->AddShape(CreateRegisteredDrawObject(gantt_draw_object::link, m), -1);
    ASSERT_NE(dynamic_cast<CGanttLinkDo*>(line), nullptr);
    line->OnEvent(gantt_event::link_pair, reinterpret_cast<long>(&record), 0);
    keeper.lines[ab->get_handle()] = line;
    EXPECT_TRUE(m->mark_placed_link_selected(ab->get_handle()));
    paint();
    EXPECT_EQ(m->find_link(ab->get_handle()), line);
    EXPECT_EQ(m->link_count(), 1u) << "the chart's own went";
    EXPECT_EQ(m->selected_link(), ab->get_handle()) << "marked as the chart took it in";
    EXPECT_FALSE(m->find_link(ab->get_handle())->get_route().empty()) << "routed between A and B";
    EXPECT_NE(record.start_connector, nullptr);
    EXPECT_NE(record.end_connector, nullptr);

    // The link joins no two activities: the line leaves the chart's links but stays the keeper's; the
    // link back, it is taken in.
    ab->SetProperty(thread, "Successor", variant(a));
    paint();
    EXPECT_EQ(m->find_link(ab->get_handle()), nullptr);
    EXPECT_TRUE(m->HoldsShape(line)) << "not deleted by the chart";
    ab->SetProperty(thread, "Successor", variant(b));
    paint();
    EXPECT_EQ(m->find_link(ab->get_handle()), line);

    // Put to sleep and taken out by its keeper: the chart's own line again.
    line->OnEvent(gantt_event::link_connector, 0, 3);
    line->OnEvent(gantt_event::sleep, 0, 0);
    EXPECT_EQ(m->find_link(ab->get_handle()), nullptr);
    EXPECT_EQ(m->selected_link(), 0u);
    std::unique_ptr<CShape> kept = m->RemoveShape(line);
    ASSERT_EQ(kept.get(), line);
    paint();
    ASSERT_NE(m->find_link(ab->get_handle()), nullptr);
    EXPECT_NE(m->find_link(ab->get_handle()), line);
    kept.reset();
    table.graphics_cells().set_row_keeper(nullptr);
}

// A bar its keeper placed across its row keeps that place at every lay-out, scaled to the row as the
// sheet lays it, while its dates still place it along time. A place kept for another row than the one
// the bar shows in counts for nothing: that bar lies where the chart puts it.
TEST_F(Sheet_gantt, ABarKeepsThePlaceItsKeeperGaveItAcrossItsRow) {
    Group_keeper keeper;
    keeper.is_group = false;
    table.graphics_cells().set_row_keeper(&keeper);
    paint();
    CGanttTaskDo* bar_a = manager()->find_task(a->get_handle());
    CGanttTaskDo* bar_b = manager()->find_task(b->get_handle());
    ASSERT_TRUE(bar_a && bar_b);
    const RECT before_a = bar_a->GetRect(), before_b = bar_b->GetRect();
    // Laid by the keeper in its own units from 1000, in a row 400 high: 200 below the edge, 150 thick.
    for (CGanttTaskDo* bar : {bar_a, bar_b})
        bar->OnEvent(gantt_event::set_row_extent, 1200, 150);
    manager()->keep_row_places(a->get_handle(), 1000, 400, {bar_a, bar_b});
    const auto expect_kept = [&](const char* what) {
        const Sheet_rect row = table.cell_rect(0, 0);
        const LONG px = row.bottom - row.top;
        const RECT r = bar_a->GetRect();
        const LONG top = row.top + px / 2, bottom = row.top + px * 350 / 400;
        EXPECT_LE(std::abs(r.top - top), 1) << what;
        EXPECT_LE(std::abs(r.bottom - bottom), 1) << what;
    };
    paint();
    expect_kept("laid again");
    EXPECT_EQ(bar_a->GetRect().left, before_a.left);
    EXPECT_EQ(bar_a->GetRect().right, before_a.right);
    const RECT now_b = bar_b->GetRect();
    EXPECT_TRUE(::EqualRect(&now_b, &before_b)) << "B's place was kept for A's row";
    paint();
    expect_kept("a second paint");

    // A's end a week later: the bar grows along time and stays where it was across the row.
    a->set_property(thread, end, variant(vq_date(2027, 1, 17)));
    paint();
    expect_kept("dates changed");
    EXPECT_GT(bar_a->GetRect().right, before_a.right);
    table.graphics_cells().set_row_keeper(nullptr);
}

// The sheet's keeper makes and places the bars of the rows it loads before the chart first lays them
// out or reads its settings: those bars are the chart's all the same, on its progress line and with
// the steps its settings switch on.
TEST_F(Sheet_gantt, BarsTheKeeperMadeBeforeTheFirstPaintAreOnTheProgressLineAndShowTheirSteps) {
    const int step_date = step->add_property("Date", variant::vt_date);
    qItem* half_way = a->get_collection(steps)->CreateNewElement(thread);
    half_way->set_property(thread, step_name, variant("Half way"));
    half_way->set_property(thread, step_date, variant(vq_date(2027, 1, 6)));
    add_field(add_template(CGanttDrawManager::task_template), "10120", "self.Steps");
    qItem* chart = add_template(Gantt_settings::chart_template);
    add_field(chart, "9530", "1");
    add_field(chart, "9531", "300");
    thread->commit_transaction();
    Group_keeper keeper;
    keeper.is_group = false;
    table.graphics_cells().set_row_keeper(&keeper);
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    std::int32_t y = 0;
    for (qItem* activity : {a, b, c}) {
        const std::uint32_t item = activity->get_handle();
        CShape* bar = keeper.place_row_shape(container(), *m, item, item);
        ASSERT_NE(bar, nullptr);
        bar->OnEvent(gantt_event::measure_span, 300, 0);
        bar->OnEvent(gantt_event::set_row_extent, y + 150, 300);
        m->keep_row_places(item, y, 600, {bar});
        y += 600;
    }
    bend_at_b();
    CProgressLineDo* line = m->progress_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->entries().size(), 3u) << "every bar shown is on the line";
    CGanttTaskDo* task = m->find_task(a->get_handle());
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->HasTaskSteps()) << "the steps the settings switch on";
    EXPECT_EQ(task->task_steps()->steps().size(), 1u);
    table.graphics_cells().set_row_keeper(nullptr);
}

// A bar whose row the sheet had selected before the bar was placed is marked as the chart takes it in;
// a bar marked meanwhile keeps the mark.
TEST_F(Sheet_gantt, ABarMarkedAtItsPlacingIsTheChartsSelectionUnlessAnotherIs) {
    Group_keeper keeper;
    keeper.is_group = false;
    keeper.selected_row = b->get_handle();
    table.graphics_cells().set_row_keeper(&keeper);
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->selected(), b->get_handle());
    m->show_selected(a->get_handle());
    m->mark_placed_selected(c->get_handle());
    paint();
    EXPECT_EQ(m->selected(), a->get_handle()) << "the bar marked meanwhile keeps the mark";
    table.graphics_cells().set_row_keeper(nullptr);
}

// A group with a headline has its summary bar where the headline puts it across the row: below the
// top margin, as thick as the headline's height, the units scaled to the row's pixels; without a
// headline the bar lies where an activity's would.
TEST_F(Sheet_gantt, AGroupsHeadlinePlacesItsSummaryBarAcrossTheRow) {
    Group_keeper keeper;
    keeper.members = {a->get_handle(), b->get_handle()};
    sheet.rows[3].record.flags = Tree_data_item::flag_group_own_value;
    table.graphics_cells().set_row_keeper(&keeper);
    paint();
    ASSERT_EQ(manager()->summary_bars().size(), 1u);
    const RECT plain = manager()->summary_bars().begin()->second->GetRect();
    ASSERT_GE(table.graphics_cells().rows().rows.size(), 4u);
    const Graphics_row row = table.graphics_cells().rows().rows[3];
    const std::int32_t extent = row.end - row.start;
    ASSERT_GT(extent, 8);
    const auto scaled = [&](std::int64_t u, std::int64_t units) {
        return row.start + static_cast<std::int32_t>((u * extent + units / 2) / units);
    };
    struct Case {
        const char* what;
        std::int32_t top, height, bottom, units;
        std::int32_t r0, r1; // across the row, in pixels
    };
    const Case cases[] = {
        {"no headline", 0, 0, 0, 450, plain.top, plain.bottom},
        {"no row units", 100, 250, 100, 0, plain.top, plain.bottom},
        {"margins and height", 100, 250, 100, 450, scaled(100, 450), scaled(350, 450)},
        {"no top margin", 0, 300, 150, 450, row.start, scaled(300, 450)},
        {"a thin headline keeps two pixels", 200, 1, 0, 450, scaled(200, 450), scaled(200, 450) + 2},
        {"a bar past the row's end stops there", 300, 400, 0, 450, scaled(300, 450), row.end},
        {"a margin past the row's end keeps the bar inside", 900, 100, 0, 450, row.end - 2, row.end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keeper.headline[0] = c.top;
        keeper.headline[1] = c.height;
        keeper.headline[2] = c.bottom;
        keeper.row_units = c.units;
        paint();
        ASSERT_EQ(manager()->summary_bars().size(), 1u);
        const RECT r = manager()->summary_bars().begin()->second->GetRect();
        EXPECT_EQ(r.left, plain.left) << "along time the bar keeps its span";
        EXPECT_EQ(r.right, plain.right);
        EXPECT_EQ(r.top, c.r0);
        EXPECT_EQ(r.bottom, c.r1);
        EXPECT_GE(r.top, row.start);
        EXPECT_LE(r.bottom, row.end);
    }
    table.graphics_cells().set_row_keeper(nullptr);
}

namespace {

// A shape of the chart that keeps the events the chart's shapes are sent.
class Event_probe : public CShape {
public:
    explicit Event_probe(CShapeManager* manager) : CShape(manager) {}
    bool OnEvent(long code, long, long) override {
        codes.push_back(code);
        return false;
    }
    std::vector<long> codes;
};

void deliver_sensors() {
    while (CTimerManager::instance().OnIdle()) {
    }
}

} // namespace

// The chart template's eleven sizes: decimals in thousandths (truncated), two whole numbers, and two
// sizes that are never 0; a chart template without them leaves those two at 450 and the rest 0.
TEST_F(Sheet_gantt, TheChartsSizesComeInThousandthsAndTwoAreNeverZero) {
    {
        CGanttDrawManager probe(nullptr, nullptr);
        probe.read_settings();
        for (int i = 0; i < CGanttDrawManager::size_setting_count; ++i)
            EXPECT_EQ(probe.size_setting(i), i == 1 || i == 4 ? 450 : 0) << i;
    }
    qItem* chart = add_template(Gantt_settings::chart_template);
    struct Case {
        const char* key;
        const char* text;
        int index;
        long want;
    } cases[] = {
        {"9510", "0.45", 0, 450},     {"9511", "0", 1, 450},     {"9512", "\"1.2345\"", 2, 1234},
        {"9513", "\"2.5\"", 3, 2500}, {"9514", "0.25", 4, 250},  {"9516", "7", 6, 7},
        {"9517", "\"12\"", 7, 12},    {"9518", "-0.5", 8, -500}, {"9520", "self.NoSuchThing", 10, 0},
    };
    for (const Case& k : cases)
        add_field(chart, k.key, k.text);
    thread->commit_transaction();
    CGanttDrawManager probe(nullptr, nullptr);
    probe.read_settings();
    for (const Case& k : cases)
        EXPECT_EQ(probe.size_setting(k.index), k.want) << k.key << " = " << k.text;
}

// A change of the bars' corner radius tells the chart's shapes before the chart is painted again; a
// change of another of the bars' settings is read alone and tells them nothing.
TEST_F(Sheet_gantt, ACornerRadiusChangeTellsTheShapesAndOtherBarSettingsDoNot) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    auto* probe = static_cast<Event_probe*>(m->AddShape(std::make_unique<Event_probe>(m)));
    ASSERT_NE(probe, nullptr);
    deliver_sensors();
    probe->codes.clear();

    ASSERT_TRUE(m->SensorSetExpression(9501, "1"));
    deliver_sensors();
    EXPECT_TRUE(m->settings().gradient);
    EXPECT_EQ(std::count(probe->codes.begin(), probe->codes.end(), gantt_event::bar_corner_changed), 0);

    ASSERT_TRUE(m->SensorSetExpression(9500, "150"));
    deliver_sensors();
    EXPECT_EQ(m->settings().corner_radius, 100) << "clamped";
    EXPECT_EQ(std::count(probe->codes.begin(), probe->codes.end(), gantt_event::bar_corner_changed), 1);
    EXPECT_TRUE(m->settings().gradient) << "the corner alone was read again";

    ASSERT_TRUE(m->SensorSetExpression(9504, "99"));
    deliver_sensors();
    EXPECT_EQ(m->settings().fade_alpha, 125);
}

// The bar layout: without any of the nine sizes the bars keep the middle half of their rows (as the
// chart's lanes lay them); once the template gives one, the bars, baselines and group rows follow the
// sizes (thousandths of the sheet's unit, here on 96 dots an inch), a negative gap counting as none.
TEST_F(Sheet_gantt, TheNineSizesLayTheBarsAndWithoutThemTheBarsKeepTheirRowsMiddleHalf) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const auto& rows = m->laid_rows().rows;
    const auto of_a = std::find_if(rows.begin(), rows.end(),
                                   [&](const Graphics_row& r) { return r.item == a->get_handle(); });
    ASSERT_NE(of_a, rows.end());
    // The row's place, kept: the chart lays its rows anew at each paint.
    const std::int32_t start = of_a->start, end = of_a->end, height = end - start;
    ASSERT_GE(height, 16);
    const auto across = [&] {
        const RECT r = m->find_task(a->get_handle())->GetRect();
        return m->axis().across ? std::pair<LONG, LONG>{r.left, r.right}
                                : std::pair<LONG, LONG>{r.top, r.bottom};
    };
    const auto same = [](const Gantt_bar_triple& t, std::int32_t top, std::int32_t bar, std::int32_t bottom) {
        return t.top_gap == top && t.height == bar && t.bottom_gap == bottom;
    };
    const std::pair<LONG, LONG> middle{start + height / 4, end - height / 4};
    EXPECT_EQ(across(), middle);
    const Gantt_bar_triple lane = m->bar_layout().bars;
    EXPECT_EQ(lane.top_gap, lane.bottom_gap) << "the bar in the middle of its lane";
    EXPECT_TRUE(same(m->bar_layout().baselines, lane.top_gap, lane.height, lane.bottom_gap));
    EXPECT_TRUE(same(m->bar_layout().groups, lane.top_gap, lane.height, lane.bottom_gap));

    struct Case {
        const char* what;
        const char* top_gap;
        const char* bar;
        std::int32_t top, bottom;          // of A's bar below its row's start
        std::int32_t sheet_top, sheet_bar; // the bar line in the sheet's units, as a sheet's rows take it
    } cases[] = {
        {"a gap of 0.05 and a bar of 0.3", "0.05", "0.3", 2, 13, 50, 300},
        {"a negative gap is none", "-1", "0.2", 0, 8, 0, 200},
        {"a bar of 0 is 4.5 mm, kept inside its row", "0.05", "0", 2, 19, 50, 450},
    };
    Gantt_bar_layout sheet;
    EXPECT_FALSE(m->sheet_bar_layout(sheet)) << "no sizes: a sheet's rows lay each bar in their lane";
    for (const Case& c : cases) {
        ASSERT_TRUE(m->SensorSetExpression(9510, c.top_gap));
        ASSERT_TRUE(m->SensorSetExpression(9511, c.bar));
        deliver_sensors();
        paint();
        const std::pair<LONG, LONG> want{start + c.top, std::min<LONG>(start + c.bottom, end)};
        EXPECT_EQ(across(), want) << c.what;
        EXPECT_TRUE(same(m->bar_layout().baselines, 0, 17, 0)) << c.what << ": baselines 0, 0.45, 0";
        EXPECT_TRUE(same(m->bar_layout().groups, 0, 0, 0)) << c.what << ": group rows 0, 0, 0";
        ASSERT_TRUE(m->sheet_bar_layout(sheet)) << c.what;
        EXPECT_TRUE(same(sheet.bars, c.sheet_top, c.sheet_bar, 0)) << c.what;
        EXPECT_TRUE(same(sheet.baselines, 0, 450, 0)) << c.what;
        EXPECT_TRUE(same(sheet.groups, 0, 0, 0)) << c.what;
    }
    ASSERT_TRUE(m->SensorSetExpression(9510, ""));
    ASSERT_TRUE(m->SensorSetExpression(9511, ""));
    deliver_sensors();
    paint();
    EXPECT_EQ(across(), middle) << "sizes taken away: the middle half again";
}

// The registry of the tasks by their activities: each shown activity's task under it; one task
// registered twice and unregistered once leaves its activity without a record; a task taken out of
// the chart leaves it, is handed back undeleted and is no longer drawn.
TEST_F(Sheet_gantt, TheTaskRegistryFollowsTheTasksByTheirActivities) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetRegisteredItemCount(), 3u);
    for (qItem* item : {a, b, c})
        EXPECT_EQ(m->FindTaskShape(item->get_handle()), m->find_task(item->get_handle()))
            << item->get_handle();
    EXPECT_EQ(m->FindTaskShape(0), nullptr);
    EXPECT_EQ(m->GetEarliestTaskStart(), vq_date(2027, 1, 1));
    vq_date latest = m->find_task(a->get_handle())->data().end;
    for (qItem* item : {b, c})
        latest = std::max(latest, m->find_task(item->get_handle())->data().end);
    EXPECT_EQ(m->GetLatestTaskEnd(), latest);

    CGanttTaskDo* task_a = m->find_task(a->get_handle());
    m->RegisterTaskShape(task_a);
    const CGanttDrawManager::TasksRegInfo* info = nullptr;
    ASSERT_TRUE(m->GetTaskRegInfo(a->get_handle(), info));
    EXPECT_EQ(info->shapes.size(), 2u);
    m->UnregisterTaskShape(task_a);
    EXPECT_FALSE(m->GetTaskRegInfo(a->get_handle(), info));
    EXPECT_EQ(m->FindTaskShape(a->get_handle()), nullptr);

    CGanttTaskDo* task_b = m->find_task(b->get_handle());
    std::unique_ptr<CShape> taken = m->RemoveGanttShape(task_b, 0);
    EXPECT_EQ(taken.get(), task_b);
    EXPECT_EQ(m->FindTaskShape(b->get_handle()), nullptr);
    EXPECT_EQ(m->find_task(b->get_handle()), nullptr);
    taken.reset();
    paint(); // b's row makes a task again
    EXPECT_NE(m->FindTaskShape(b->get_handle()), nullptr);
    EXPECT_EQ(m->FindTaskShape(b->get_handle()), m->find_task(b->get_handle()));
}

// The task arranger's numbers for the links: the rows of the visible band and where it starts, fetched
// once until the rows are laid again.
TEST_F(Sheet_gantt, TheArrangerNumbersAreTheVisibleBandsRowsAndOffset) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->arranger_numbers_fetched());
    m->FetchArrangerNumbers();
    EXPECT_TRUE(m->arranger_numbers_fetched());
    ASSERT_EQ(m->laid_rows().rows.size(), 4u);
    EXPECT_EQ(m->GetBandIndexSpan(), 4);
    EXPECT_EQ(m->GetBandOffset(), std::lround(m->convDP2Himetric(m->laid_rows().rows.front().start)));
    EXPECT_GT(m->GetBandOffset(), 0) << "the band starts under the header";
    paint();
    EXPECT_FALSE(m->arranger_numbers_fetched()) << "the rows were laid again";
}

// The look and the hit of the bars as the chart's settings and the task template decide them: a
// milestone lies over its dates grown by half its thickness on each side (a square centred on the
// date of one of no length, a diamond on the start of one whose dates differ), and is never rounded;
// a task whose 10133 holds is drawn opaque; a critical task's line takes the critical colour; the
// body hands the press to the program's mover, with the every-way cursor once the bar is selected.
TEST_F(Sheet_gantt, TheTasksShapeLookAndHitFollowTheChartAndTheTaskTemplate) {
    qItem* chart = add_template(Gantt_settings::chart_template);
    add_field(chart, "9500", "50");
    add_field(chart, "9504", "50");
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "9201", "self.Name = \"A\" or self.Name = \"C\"");
    add_field(tmpl, "10133", "self.Name = \"A\"");
    add_field(tmpl, "8061", "self.Name = \"B\"");
    add_field(tmpl, "8200", "255");
    CGanttDrawManager* m = commit_and_paint();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* ta = m->find_task(a->get_handle());
    CGanttTaskDo* tb = m->find_task(b->get_handle());
    CGanttTaskDo* tc = m->find_task(c->get_handle());
    ASSERT_TRUE(ta && tb && tc);

    struct Case {
        const char* what;
        CGanttTaskDo* task;
        bool milestone, rounded;
        int fade;
        long line;
    } cases[] = {
        {"A: a milestone by its switch, opaque", ta, true, false, 0, 255},
        {"B: a plain critical bar", tb, false, true, m->settings().fade_alpha,
         static_cast<long>(m->settings().critical_colour)},
        {"C: a milestone of no length", tc, true, false, m->settings().fade_alpha, 255},
    };
    EXPECT_GT(m->settings().fade_alpha, 0);
    for (const Case& k : cases) {
        EXPECT_EQ(k.task->IsMilestone(), k.milestone) << k.what;
        EXPECT_EQ(k.task->IsRoundedBar(), k.rounded) << k.what;
        EXPECT_EQ(k.task->GetFadeAlpha(), k.fade) << k.what;
        EXPECT_EQ(k.task->GetLineColor(), k.line) << k.what;
        EXPECT_NE(k.task->GetCornerRadius(), 0) << k.what << ": the radius is kept whatever the outline";
        // Across the rows the bar's primitive holds where the layout put it, in HIMETRIC.
        const RECT box = k.task->CWFTaskDo::GetRect();
        EXPECT_EQ(m->convHimetric2DP(static_cast<double>(k.task->GetRowPos())), box.top) << k.what;
        EXPECT_EQ(m->convHimetric2DP(static_cast<double>(k.task->GetRowPos() + k.task->GetRowExtent())),
                  box.bottom)
            << k.what;
        EXPECT_NEAR(k.task->GetRowCenterDP(), (box.top + box.bottom) / 2.0, 0.5) << k.what;
        if (!k.milestone)
            continue;
        const RECT r = k.task->GetRect();
        EXPECT_EQ(r.top, box.top) << k.what;
        EXPECT_EQ(r.bottom, box.bottom) << k.what;
        const long thickness = r.bottom - r.top, half = thickness / 2;
        const auto& d = k.task->data();
        EXPECT_EQ(r.left, m->axis().at(d.start) - half) << k.what;
        EXPECT_EQ(r.right, m->axis().at(d.end) + half) << k.what;
        POINT p[8];
        ASSERT_EQ(k.task->GetOutline(p, nullptr, r.left, r.top, r.right, r.bottom), 5) << k.what;
        EXPECT_EQ(p[0].x, r.left) << k.what << ": the diamond starts at the rectangle's start";
        EXPECT_EQ(p[1].x, m->axis().at(d.start) + (thickness % 2)) << k.what << ": its top on the start date";
    }
    EXPECT_EQ(tc->data().start, tc->data().end);
    EXPECT_GT(m->axis().at(ta->data().end), m->axis().at(ta->data().start));

    // The body of B: the mover takes the press; over the bar selected in an area, the every-way cursor.
    const RECT rb = tb->GetRect();
    const POINT mid{(rb.left + rb.right) / 2, (rb.top + rb.bottom) / 2};
    HitTestInfo info;
    info.text = "left over";
    ASSERT_EQ(tb->HitTest(mid.x, mid.y, 0, 2, &info, nullptr), shape_hit::body);
    EXPECT_EQ(info.shape, tb);
    EXPECT_EQ(info.code, shape_hit::body);
    ASSERT_NE(info.tool, nullptr);
    EXPECT_EQ(info.tool->GetToolId(), gantt_tool::mover);
    EXPECT_TRUE(info.text.empty());
    EXPECT_EQ(info.tracker, nullptr);
    EXPECT_EQ(info.cursor, 0) << "not selected";
    CDrawArea area;
    area.SetShapeManager(m);
    ASSERT_TRUE(area.SelectShape(tb));
    HitTestInfo selected;
    ASSERT_EQ(tb->HitTest(mid.x, mid.y, 0, 2, &selected, &area), shape_hit::body);
    EXPECT_EQ(selected.cursor, 32646);
    area.SetShapeManager(nullptr);
}
