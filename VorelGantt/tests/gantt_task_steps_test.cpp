// The steps of a Gantt task: marks along the bar from the activity's step items, shown while the
// chart's task-step switch is on; a mark found by the mouse names its step by a hit code from 1000000
// on, and dragging it moves the step's date through the chart's step-move script (one undo step,
// Escape takes it back).
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "figura/TaskStepContainer.h"
#include "figura/gantt_codes.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

vq_date day(int n) {
    return vq_date(2027, 1, 1) + n * 24 * 60;
}

int day_of(const variant& v) {
    return (v.GetDate() - vq_date(2027, 1, 1)) / (24 * 60);
}

// One activity over days 0 to 40 of a site's collection, with steps "Survey" at day 10 and "Pour" at
// day 30, in a sheet's Gantt column; the chart template switches steps on, 3 mm high.
class Task_steps : public gantt_test::Gantt_sheet_fixture {
protected:
    Task_steps() : Gantt_sheet_fixture(120) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qType* site_type = add_site_type();
        step_date = step->add_property("Date", variant::vt_date);
        add_site(site_type);
        // An activity the sheet does not show widens the time axis to 60 days.
        qItem* wide = site->get_collection("Activities")->CreateNewElement(thread);
        wide->set_property(thread, start, variant(day(0)));
        wide->set_property(thread, end, variant(day(59))); // its last day: to the end of day 59
        a = site->get_collection("Activities")->CreateNewElement(thread);
        a->set_property(thread, name, variant("A"));
        a->set_property(thread, start, variant(day(0)));
        a->set_property(thread, end, variant(day(39)));
        // B has never had a step: it has no step collection at all.
        b = site->get_collection("Activities")->CreateNewElement(thread);
        b->set_property(thread, name, variant("B"));
        b->set_property(thread, start, variant(day(0)));
        b->set_property(thread, end, variant(day(39)));
        for (const auto& [text, at] : {std::pair{"Survey", 10}, std::pair{"Pour", 30}}) {
            qItem* s = a->get_collection(steps)->CreateNewElement(thread);
            s->set_property(thread, step_name, variant(text));
            s->set_property(thread, step_date, variant(day(at)));
            made_steps.push_back(s);
        }
        task_template = add_template(CGanttDrawManager::task_template);
        steps_field = add_field(task_template, "10120", "self.Steps");
        add_field(task_template, "10121", "self.Steps.count & \";\" & self.Steps.sum(element.Date - #2000-01-01#)");
        chart = add_template(Gantt_settings::chart_template);
        switch_field = add_field(chart, "9530", "1");
        add_field(chart, "9531", "300");
        if (show_b)
            show(site, {a, b});
        else
            show(site, {a});
        paint();
    }
    CGanttTaskDo* task(qItem* activity = nullptr) {
        return manager() ? manager()->find_task((activity ? activity : a)->get_handle()) : nullptr;
    }
    // The chart reads its template again, as it does when the repository changes.
    void reread() {
        thread->commit_transaction();
        manager()->read_settings();
        task()->bind_template();
        task()->RebuildTaskSteps();
        paint();
    }
    // The middle of step i's mark.
    POINT mark(std::size_t i) {
        const RECT r = task()->task_steps()->mark_rect(i, task()->task_step_height());
        return POINT{(r.left + r.right - 1) / 2, r.top + 2};
    }

    int step_date = -1;
    qItem* a = nullptr;
    qItem* b = nullptr;
    bool show_b = false;
    std::vector<qItem*> made_steps;
    qItem *task_template = nullptr, *steps_field = nullptr, *chart = nullptr, *switch_field = nullptr;
};

// The marks stand at their dates along the bar in the marks' colour, the rectangle of the task takes
// them in, and a mark's hit code names its step; 999999 names none.
TEST_F(Task_steps, TheMarksStandAtTheStepsDatesAndTheirHitCodesNameThem) {
    CGanttTaskDo* t = task();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HasTaskSteps());
    ASSERT_EQ(t->task_steps()->steps().size(), 2u);
    EXPECT_EQ(t->task_steps()->steps()[1].name, "Pour");
    const long h = t->task_step_height();
    EXPECT_EQ(h, convHimetric2DP(300));
    const RECT bar = t->GetRect();
    for (std::size_t i = 0; i < 2; ++i) {
        const RECT r = t->task_steps()->mark_rect(i, h);
        const long want = bar.left + (bar.right - bar.left) * (i == 0 ? 10 : 30) / 40;
        EXPECT_NEAR((r.left + r.right - 1) / 2, want, 1) << i;
        EXPECT_EQ(r.bottom - r.top, h + 1) << i;
        const POINT p = mark(i);
        EXPECT_EQ(shot.pixel(p.x, p.y + 1), RGB(255, 176, 0)) << i << ": the mark is drawn over the bar";
        EXPECT_EQ(t->HitTestTaskSteps(p.x, p.y, 0, nullptr, nullptr),
                  TaskStepContainer::step_code_base + static_cast<long>(i));
        HitTestInfo info;
        EXPECT_EQ(t->HitTest(p.x, p.y, 0, 0, &info, nullptr), TaskStepContainer::step_code_base + static_cast<long>(i));
        EXPECT_EQ(info.text, i == 0 ? "Survey" : "Pour") << "the step's name is its tip";
        RECT with = t->GetTaskStepsRect(bar, 0);
        RECT both;
        EXPECT_TRUE(::IntersectRect(&both, &with, &r) && ::EqualRect(&both, &r)) << "the task's rectangle holds the mark";
    }
    EXPECT_EQ(t->HitTestTaskSteps(bar.left + 2, (bar.top + bar.bottom) / 2, 0, nullptr, nullptr), 0)
        << "beside the marks, the bar";

    {
        // The saved picture: the marks' colour on the marks only, the bar's own colour between and
        // around them.
        const auto shown = picture("gantt_task_steps");
        ASSERT_NE(shown, nullptr);
        const RECT m0 = t->task_steps()->mark_rect(0, h), m1 = t->task_steps()->mark_rect(1, h);
        const COLORREF fill = manager()->settings().bar_colour, marks = RGB(255, 176, 0);
        for (const RECT& m : {m0, m1})
            EXPECT_GT(gantt_test::share_in(*shown, m, marks), 0.2) << "a mark at " << m.left;
        const RECT before{bar.left + 2, bar.top + 2, m0.left - 1, bar.bottom - 2},
            between{m0.right + 1, bar.top + 2, m1.left - 1, bar.bottom - 2},
            after{m1.right + 1, bar.top + 2, bar.right - 2, bar.bottom - 2};
        // The bar's own ends: its colour inside its frame from the start, none past its end.
        const RECT first{bar.left + 1, bar.top + 2, bar.left + 4, bar.bottom - 2},
            past{bar.right + 1, bar.top + 2, bar.right + 6, bar.bottom - 2};
        EXPECT_GT(gantt_test::share_in(*shown, first, fill), 0.9) << "the bar starts at its start";
        EXPECT_EQ(gantt_test::share_in(*shown, past, fill), 0.0) << "the bar ends at its end";
        for (const RECT& r : {before, between, after}) {
            EXPECT_GT(gantt_test::share_in(*shown, r, fill), 0.5)
                << "the bar from " << r.left << " to " << r.right;
            EXPECT_EQ(gantt_test::share_in(*shown, r, marks), 0.0)
                << "no mark from " << r.left << " to " << r.right;
        }
    }

    struct Case {
        long hit;
        long moving;
    } cases[] = {{999999, -1}, {TaskStepContainer::step_code_base, 0}, {TaskStepContainer::step_code_base + 1, 1},
                 {TaskStepContainer::step_code_base + 2, -1}, {1, -1}};
    for (const Case& k : cases) {
        t->BeforeMoveTaskStep(k.hit);
        EXPECT_EQ(t->task_steps()->moving(), k.moving) << k.hit;
        t->task_steps()->BeforeMove(-1);
        EXPECT_EQ(t->task_steps()->moving(), -1);
    }
}

// A step half way along a selected bar stands among the handles at the bar's middle: its mark is drawn
// over them, as it takes the press before them.
TEST_F(Task_steps, ASelectedBarsStepHalfWayAlongItStaysInSightOverTheHandles) {
    made_steps[0]->set_property(thread, step_date, variant(day(20)));
    thread->commit_transaction();
    const RECT bar = task()->GetRect();
    table.on_left_button_down(POINT{bar.left + 3, (bar.top + bar.bottom) / 2}, {});
    table.on_left_button_up(POINT{bar.left + 3, (bar.top + bar.bottom) / 2});
    paint();
    ASSERT_EQ(manager()->selected(), a->get_handle());
    const RECT m = task()->task_steps()->mark_rect(0, task()->task_step_height());
    EXPECT_LE(std::abs((m.left + m.right - 1) - (bar.left + bar.right)), 2) << "the step stands half way";
    const auto shown = picture("gantt_task_step_under_handles");
    ASSERT_NE(shown, nullptr);
    // The handles' black would take the mark's top and bottom middle.
    for (const LONG y : {m.top + 1, m.top + (m.bottom - m.top) / 2})
        EXPECT_TRUE(gantt_test::near_colour(shown->at((m.left + m.right - 1) / 2, y), RGB(255, 176, 0)))
            << "the mark's middle at row " << y - m.top;
    const POINT p = mark(0);
    table.on_left_button_down(p, {});
    EXPECT_TRUE(manager()->is_dragging());
    EXPECT_EQ(task()->task_steps()->moving(), 0) << "the press takes the step";
    table.on_key_down(VK_ESCAPE, {});
    table.on_left_button_up(p);
}

// Steps show only where the switch is on and the data gives a collection or a port: a number the
// expression gives names a port only as the port's checked handle, and any other reads no steps.
TEST_F(Task_steps, TheSwitchAndTheStepDataDecideWhetherThereAreSteps) {
    struct Case {
        const char* what;
        const char* switch_on;
        const char* data;
        bool container;
        std::size_t steps;
    } cases[] = {
        {"switched on", "1", "self.Steps", true, 2},
        {"switched off", "0", "self.Steps", false, 0},
        {"no switch", "", "self.Steps", false, 0},
        {"no data: a null port", "1", "", true, 0},
        {"a number is no port", "1", "140737488355328", true, 0},
        {"an item is no port", "1", "self", true, 0},
        {"an error reads nothing", "1", "self.NoSuchThing", true, 0},
    };
    for (const Case& k : cases) {
        switch_field->SetProperty(thread, "Expression", variant(k.switch_on));
        steps_field->SetProperty(thread, "Expression", variant(k.data));
        reread();
        CGanttTaskDo* t = task();
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_EQ(t->task_steps() != nullptr, k.container) << k.what;
        EXPECT_EQ(t->HasTaskSteps(), k.container) << k.what;
        EXPECT_EQ(t->task_steps() ? t->task_steps()->steps().size() : 0u, k.steps) << k.what;
        const RECT bar = t->GetRect();
        const RECT same = t->GetTaskStepsRect(bar, 0);
        EXPECT_EQ(::EqualRect(&same, &bar) != 0, k.steps == 0) << k.what << ": marks widen the bar's rectangle";
        EXPECT_EQ(t->IsTimeMode(), true);
    }
    // A port's handle as the data: the steps of the items the port gives.
    {
        CVQCollectionDocPort port(a->get_collection(steps), 0);
        switch_field->SetProperty(thread, "Expression", variant("1"));
        steps_field->SetProperty(thread, "Expression",
                                 variant(std::to_string(port.get_fit_handle()).c_str()));
        reread();
        ASSERT_NE(task()->task_steps(), nullptr);
        EXPECT_EQ(task()->task_steps()->steps().size(), 2u) << "the port's handle names the port";
    }
    // A step's date written elsewhere (an undo, a script) moves its mark: the task hears of it.
    EXPECT_EQ(task()->sensor_value(10121).IsEmpty(), false) << "the watch reads the steps";
    switch_field->SetProperty(thread, "Expression", variant("1"));
    steps_field->SetProperty(thread, "Expression", variant("self.Steps"));
    reread();
    const RECT before = task()->task_steps()->mark_rect(0, task()->task_step_height());
    made_steps[0]->set_property(thread, step_date, variant(day(20)));
    thread->commit_transaction();
    paint();
    const RECT after = task()->task_steps()->mark_rect(0, task()->task_step_height());
    EXPECT_GT(after.left, before.left + 10);
    const POINT p{(after.left + after.right - 1) / 2, after.top + 3};
    EXPECT_EQ(shot.pixel(p.x, p.y), RGB(255, 176, 0)) << "the column drew the mark where it went";
    // A step added to the activity shows without anything else being told.
    switch_field->SetProperty(thread, "Expression", variant("1"));
    steps_field->SetProperty(thread, "Expression", variant("self.Steps"));
    reread();
    a->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_date, variant(day(20)));
    thread->commit_transaction();
    EXPECT_EQ(task()->task_steps()->steps().size(), 3u);
}

// A bar bound to its template and drawn (as a bar that scrolls into view is) has read every value bound
// to it, its step data too: the idle pass after the paint finds nothing changed and asks the column for
// no second paint, whether steps are shown or not.
TEST_F(Task_steps, ABarDrawnAfterItsTemplateIsBoundLeavesTheIdlePassNothingToRedraw) {
    for (const char* switch_on : {"1", "0"}) {
        switch_field->SetProperty(thread, "Expression", variant(switch_on));
        reread();
        while (CTimerManager::instance().OnIdle()) {
        }
        paint();
        RECT pending{};
        ASSERT_FALSE(container().get_rect_to_update_at_next_redrawing(pending)) << switch_on;
        // The template bound again, as a bar made for a row that came into view binds it.
        task()->bind_template();
        task()->RebuildTaskSteps();
        paint();
        while (CTimerManager::instance().OnIdle()) {
        }
        EXPECT_FALSE(container().get_rect_to_update_at_next_redrawing(pending))
            << switch_on << ": the idle pass redrew " << pending.left << "," << pending.top << " to "
            << pending.right << "," << pending.bottom;
        EXPECT_EQ(task()->HasTaskSteps(), switch_on[0] == '1');
    }
}

// B, without steps, shown under A.
class Task_steps_of_a_bare_activity : public Task_steps {
protected:
    Task_steps_of_a_bare_activity() { show_b = true; }
};

// Drawing a bar whose activity has no steps makes no step collection; the first step added to it
// ("Add step", run as the planner's operation runs it) shows as a mark on the bar all the same.
TEST_F(Task_steps_of_a_bare_activity, TheFirstStepAddedShowsItsMarkThoughTheDrawingMadeNoCollection) {
    // The program idles after opening: what the sensors had to tell was told.
    while (CTimerManager::instance().OnIdle()) {
    }
    paint();
    CGanttTaskDo* t = task(b);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HasTaskSteps());
    EXPECT_EQ(t->task_steps()->steps().size(), 0u);
    EXPECT_FALSE(task(b)->sensor_value(10121).IsEmpty()) << "the watch reads the steps there are not";
    EXPECT_EQ(b->find_collection(steps), nullptr) << "drawing the bar and watching its steps made none";

    Qarta_vm_commander vm;
    kernel::script::Value result;
    vm.execute_ui(result,
                  "self.Steps.CreateNewElement(\"element.Name = \"\"New step\"\"\").Date = self.Start + "
                  "(self.End + 1440 - self.Start) / 2",
                  kernel::script::Value::from_object(kernel::binding::item_object(b)));
    thread->commit_transaction();
    // The window repaints before the sensors' changes are delivered, and the repaint reads the
    // value that watches the steps.
    paint();
    while (CTimerManager::instance().OnIdle()) {
    }
    paint();

    t = task(b);
    ASSERT_NE(b->find_collection(steps), nullptr);
    EXPECT_EQ(b->find_collection(steps)->GetElementsNo(), 1);
    ASSERT_EQ(t->task_steps()->steps().size(), 1u) << "the bar heard of its first step";
    EXPECT_EQ(t->task_steps()->steps()[0].name, "New step");
    const RECT bar = t->GetRect();
    const RECT r = t->task_steps()->mark_rect(0, t->task_step_height());
    EXPECT_NEAR((r.left + r.right - 1) / 2, bar.left + (bar.right - bar.left) / 2, 1) << "half way through B";
    EXPECT_EQ(shot.pixel((r.left + r.right - 1) / 2, r.top + 3), RGB(255, 176, 0)) << "the mark is drawn";
    // A second step reaches the bar through the collection it now reads.
    b->find_collection(steps)->CreateNewElement(thread)->set_property(thread, step_date, variant(day(5)));
    thread->commit_transaction();
    EXPECT_EQ(task(b)->task_steps()->steps().size(), 2u);
}

// Dragging a mark moves its step by whole days through the chart's step-move script, which runs
// with the step as self and the new date in g_dtDate1; the drag is one undo step, stays within the
// task's dates, and Escape takes it back.
TEST_F(Task_steps, DraggingAMarkMovesTheStepsDateThroughTheScript) {
    qItem* script = add_field(chart, "9532", "self.Date = g_dtDate1\nself.Name = self.Name & \"|\"");
    reread();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const RECT bar = task()->GetRect();
    const double px_per_day = (bar.right - bar.left) / 40.0;
    struct Case {
        const char* what;
        std::size_t step;
        double days;
        bool escape;
        int want;
    } cases[] = {
        {"three days on", 0, 3, false, 13},
        {"four days back", 1, -4, false, 26},
        {"not past the task's end", 1, 15, false, 40},
        {"Escape takes it back", 0, 5, true, 10},
    };
    for (const Case& k : cases) {
        const std::size_t undo = thread->undo_steps();
        // Selected first, as a planner clicks the bar before taking a step.
        table.on_left_button_down(POINT{bar.left + 3, (bar.top + bar.bottom) / 2}, {});
        table.on_left_button_up(POINT{bar.left + 3, (bar.top + bar.bottom) / 2});
        paint();
        const POINT p = mark(k.step);
        const auto dx = static_cast<LONG>(k.days * px_per_day);
        table.on_left_button_down(p, {});
        EXPECT_TRUE(m->is_dragging()) << k.what;
        // The press on a mark is the mover's, as a press on the bar's body is: it tracks the step.
        EXPECT_TRUE(m->active_tool() && m->active_tool()->GetToolId() == gantt_tool::mover) << k.what;
        table.on_mouse_move(POINT{p.x + dx / 2, p.y}, true);
        table.on_mouse_move(POINT{p.x + dx, p.y}, true);
        paint();
        if (k.escape) {
            EXPECT_EQ(day_of(made_steps[k.step]->get_property(step_date)), 15) << k.what << ": written as the mouse goes";
            table.on_key_down(VK_ESCAPE, {});
            table.on_left_button_up(POINT{p.x + dx, p.y});
        } else
            table.on_left_button_up(POINT{p.x + dx, p.y});
        EXPECT_FALSE(m->is_dragging()) << k.what;
        EXPECT_EQ(task()->task_steps()->moving(), -1) << k.what << ": no step moves after the drag";
        EXPECT_EQ(day_of(made_steps[k.step]->get_property(step_date)), k.want) << k.what;
        EXPECT_EQ(day_of(variant(task()->task_steps()->steps()[k.step].date)), k.want)
            << k.what << ": the mark shows it";
        EXPECT_EQ(thread->undo_steps(), undo + (k.escape ? 0 : 1)) << k.what << ": one undo step";
        EXPECT_FALSE(thread->has_open_transaction()) << k.what;
        if (!k.escape && thread->undo_steps() == undo + 1) {
            EXPECT_NE(made_steps[k.step]->get_property(step_name).GetString().str().find('|'), std::string::npos)
                << k.what << ": the script ran";
            ASSERT_TRUE(thread->undo());
        }
        EXPECT_EQ(day_of(made_steps[k.step]->get_property(step_date)), k.step == 0 ? 10 : 30) << k.what;
        paint();
    }
    // A script that fails writes nothing and says why.
    script->SetProperty(thread, "Expression", variant("self.NoSuchThing = g_dtDate1"));
    reread();
    table.on_left_button_down(POINT{bar.left + 3, (bar.top + bar.bottom) / 2}, {});
    table.on_left_button_up(POINT{bar.left + 3, (bar.top + bar.bottom) / 2});
    const std::size_t undo = thread->undo_steps();
    const POINT p = mark(0);
    table.on_left_button_down(p, {});
    table.on_mouse_move(POINT{p.x + static_cast<LONG>(3 * px_per_day), p.y}, true);
    table.on_left_button_up(POINT{p.x + static_cast<LONG>(3 * px_per_day), p.y});
    EXPECT_EQ(day_of(made_steps[0]->get_property(step_date)), 10);
    EXPECT_NE(m->script_error().find("NoSuchThing"), std::string::npos) << m->script_error();
    EXPECT_EQ(thread->undo_steps(), undo);
}

} // namespace
