// What a task bar keeps of its activity besides its look: its rectangles on the layer of time (the bar,
// the constraint span, the floats), the fill pattern and linked files its template names, the handlers
// that follow a change of one of its values, and the link templates and progress switch its chart
// gives it.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "figura/CGTLRect.h"
#include "figura/CGraphicsManager.h"
#include "figura/Vorel_resources.h"
#include "figura/edit_tools.h"
#include "vqkernel/sensors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int minutes_per_day = 24 * 60;

class Gantt_task_bar_model : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_task_bar_model() : Gantt_sheet_fixture(220) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qType* site_type = add_site_type(0x40400232);
        activity->add_property("Pattern", variant::vt_long);
        activity->add_property("Files", variant::vt_string);
        qCollection* activities = add_site(site_type);
        ASSERT_NE(activities, nullptr);
        tasks = {add_dated(activities, "A", vq_date(2027, 1, 1), 0, 5),
                 add_dated(activities, "B", vq_date(2027, 1, 1), 10, 15)};
    }
    // The bars of the two activities, painted once.
    CGanttTaskDo* painted(int n) {
        if (!shown) {
            show(site, {tasks[0], tasks[1]});
            shown = true;
        }
        paint();
        CGanttDrawManager* m = manager();
        return m ? m->find_task(tasks[static_cast<std::size_t>(n)]->get_handle()) : nullptr;
    }
    // An activity's property changed and the kernel's change reached the bars' handlers.
    void change(int n, const char* property, const variant& value) {
        tasks[static_cast<std::size_t>(n)]->SetProperty(thread, property, value);
        thread->commit_transaction();
        while (CTimerManager::instance().OnIdle()) {
        }
    }
    bool shown = false;
    std::vector<qItem*> tasks;
};

// The bar's rectangle runs from its start to its end; the constraint span from 8022 to 8023 over the
// bar's rows (its last row one short of the extent: a Gantt task's rows are where its bar was laid, not
// the bare bar's 8002 and 8003); the free float (1) and the total float (2) from their dates. Their
// logical rectangles lie where the chart's axis puts those dates.
TEST_F(Gantt_task_bar_model, TheBarsRectanglesOnTheLayerOfTimeComeFromItsValues) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "8002", "500");
    add_field(tmpl, "8003", "200");
    add_field(tmpl, "8022", "self.Start - 2 * 1440");
    add_field(tmpl, "8023", "self.End + 1440");
    add_field(tmpl, "8051", "self.Start");
    add_field(tmpl, "8052", "self.End + 4 * 1440");
    add_field(tmpl, "8053", "self.Start + 1440");
    add_field(tmpl, "8054", "self.End + 2 * 1440");
    CGanttTaskDo* a = painted(0);
    ASSERT_NE(a, nullptr);
    const vq_date start(2027, 1, 1);
    const vq_date last_day = start + 5 * minutes_per_day;

    const CGTLRect* bar = a->calculator().GetGTLRect(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetTopLeft().time, a->data().start);
    EXPECT_EQ(bar->GetBottomRight().time, a->data().end);

    a->ReadData(); // its values read again now that the layout has placed the bar
    const CGTLRect* span = a->calculator().GetGTLRect(1);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->GetTopLeft().time, start - 2 * minutes_per_day);
    EXPECT_EQ(span->GetBottomRight().time, last_day + minutes_per_day);
    const auto row = static_cast<double>(a->GetRowPos()), extent = static_cast<double>(a->GetRowExtent());
    EXPECT_GT(extent, 0.0);
    EXPECT_NE(row, 500.0) << "not 8002";
    EXPECT_DOUBLE_EQ(span->GetTopLeft().location, row);
    EXPECT_DOUBLE_EQ(span->GetBottomRight().location, row + extent - 1.0);

    struct Float_case {
        long id;
        vq_date from, to;
    } floats[] = {
        {1, start + minutes_per_day, last_day + 2 * minutes_per_day},
        {2, start, last_day + 4 * minutes_per_day},
    };
    const vorel_gantt::Time_axis& axis = manager()->axis();
    for (const Float_case& c : floats) {
        SCOPED_TRACE(c.id);
        const CGTLRect* f = a->floatCalc().GetGTLRect(c.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetTopLeft().time, c.from);
        EXPECT_EQ(f->GetBottomRight().time, c.to);
        RECT logical{};
        ASSERT_TRUE(a->floatCalc().GetLogicalRect(c.id, logical));
        EXPECT_EQ(logical.left, axis.at(c.from));
        EXPECT_EQ(logical.right, axis.at(c.to));
    }
    RECT logical_span{};
    ASSERT_TRUE(a->calculator().GetLogicalRect(1, logical_span));
    EXPECT_EQ(logical_span.left, axis.at(start - 2 * minutes_per_day));
    EXPECT_EQ(logical_span.top, a->GetRect().top) << "over the bar's rows";
}

// Each kind of value has its own handler: a look value (8062) reads the fill pattern again, a float's
// date the float's rectangle, a display switch (8020) the display settings; a label's value (8030) goes
// unread, as a Gantt task has no label of its own.
TEST_F(Gantt_task_bar_model, AChangedValueIsReadAgainByItsOwnHandler) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "8062", "self.Pattern");
    add_field(tmpl, "8053", "self.Start + self.Pattern * 1440");
    add_field(tmpl, "8054", "self.End");
    add_field(tmpl, "8020", "self.Pattern");
    add_field(tmpl, "8030", "self.Name");
    tasks[0]->SetProperty(thread, "Pattern", variant(std::int32_t{1}));
    CGanttTaskDo* a = painted(0);
    ASSERT_NE(a, nullptr);
    const Vorel_resources_library& library = Vorel_resources::instance();
    EXPECT_EQ(a->fill_pattern(), library.get_shape_fill_pattern(1));
    EXPECT_EQ(a->display_settings().start_constraint, 1);

    change(0, "Pattern", variant(std::int32_t{4}));
    change(0, "Name", variant("Alfa"));
    EXPECT_EQ(a->fill_pattern(), library.get_shape_fill_pattern(4)) << "8062 names pattern 4 now";
    EXPECT_EQ(a->display_settings().start_constraint, 4);
    EXPECT_EQ(a->label_text(), "") << "a Gantt task reads no label of its own";
    const CGTLRect* free_float = a->floatCalc().GetGTLRect(1);
    ASSERT_NE(free_float, nullptr);
    EXPECT_EQ(free_float->GetTopLeft().time, vq_date(2027, 1, 1) + 4 * minutes_per_day);

    change(0, "Pattern", variant(std::int32_t{14})); // the library has no such pattern
    EXPECT_EQ(a->fill_pattern(), nullptr);
}

// The files a task links to are the text its 9601 gives, one a ";" (blanks round a name dropped): their
// icons stand after the bar, and a double click on one runs 9602 with its name in "UserInput".
TEST_F(Gantt_task_bar_model, LinkedFilesComeFromTheSelectionAndRunTheirAction) {
    qItem* tmpl = add_template(CGanttDrawManager::task_template);
    add_field(tmpl, "9601", "self.Files");
    tasks[0]->SetProperty(thread, "Files", variant(" piano.pdf; cantiere/foto.jpg;;"));
    CGanttTaskDo* a = painted(0);
    CGanttTaskDo* b = painted(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->linked_files().files(), (std::vector<std::string>{"piano.pdf", "cantiere/foto.jpg"}));
    const dynamic_array<Linked_file_entry>& entries = a->linked_files().entries();
    ASSERT_EQ(entries.get_count(), 2);
    EXPECT_EQ(entries[1].title.str(), "foto.jpg") << "shown without its folders";
    EXPECT_EQ(entries[1].number, 2u);
    EXPECT_TRUE(b->linked_files().empty()) << "an empty selection links no files";

    const RECT bar = a->GetRect();
    const RECT icons = a->linked_files().get_rect(bar, true);
    EXPECT_GT(icons.left, bar.right);
    const POINT first{icons.left + 1, (icons.top + icons.bottom) / 2};
    const POINT second{icons.right - 2, first.y};
    EXPECT_EQ(a->linked_files().hit_test(first, bar, true), 1);
    EXPECT_EQ(a->linked_files().hit_test(second, bar, true), 2);
    EXPECT_EQ(a->linked_files().hit_test(POINT{bar.left, first.y}, bar, true), 0);

    EXPECT_TRUE(a->linked_files().on_dbl_click(tasks[0], "self.Name = UserInput", 2));
    EXPECT_EQ(tasks[0]->get_property(name).GetString().str(), "cantiere/foto.jpg");
    EXPECT_FALSE(a->linked_files().on_dbl_click(tasks[0], "self.Name = UserInput", 3)) << "no third file";
}

// A bar bound to its item gives the link tools of the trackers with link handles the chart's start and
// end link templates; a template of 0 leaves a tool's as it was. The bar's progress follows the chart's
// switch, and a bar that leaves its row leaves the chart's task registry.
TEST_F(Gantt_task_bar_model, TheChartsLinkTemplatesAndProgressSwitchReachTheBar) {
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    ASSERT_NE(graphics, nullptr);
    // Installed before anything asks for the tools of these numbers (a tool held already stays).
    for (const long id : {long{CWFTaskTracker::tool_start_link}, long{CWFTaskTracker::tool_end_link}})
        (void)graphics->AddTool(
            std::make_unique<CLinkTool>(id, id == CWFTaskTracker::tool_start_link ? 1 : 2));
    auto* start_tool = dynamic_cast<CLinkTool*>(CWFTaskTracker::links().link_tool(true));
    auto* end_tool = dynamic_cast<CLinkTool*>(CWFTaskTracker::links().link_tool(false));
    if (!start_tool || !end_tool)
        GTEST_SKIP() << "an earlier test had the program's own link tools made under these numbers";
    start_tool->SetTemplateId(0);
    end_tool->SetTemplateId(5);

    CGanttDrawManager m(nullptr, nullptr);
    m.SetGanttTaskLinkTemplates(0, 42, 0);
    CGanttTaskDo first(nullptr, &m);
    first.set_item(tasks[0]->get_handle());
    EXPECT_EQ(start_tool->GetTemplateId(), 0) << "no start template: the tool keeps its own";
    EXPECT_EQ(end_tool->GetTemplateId(), 42);
    EXPECT_EQ(CWFTaskTracker::full().link_tool(false), end_tool);

    m.SetGanttTaskLinkTemplates(7, 0, 0);
    CGanttTaskDo second(nullptr, &m);
    second.set_item(tasks[1]->get_handle());
    EXPECT_EQ(start_tool->GetTemplateId(), 7);
    EXPECT_EQ(end_tool->GetTemplateId(), 42);
    EXPECT_EQ(CWFTaskTracker::plain().link_tool(true), nullptr) << "the plain tracker has no link handles";
    start_tool->SetTemplateId(0);
    end_tool->SetTemplateId(0);

    EXPECT_TRUE(first.IsProgressVisible());
    m.SetProgressVisible(false);
    EXPECT_FALSE(first.IsProgressVisible());

    EXPECT_EQ(m.FindTaskShape(tasks[0]->get_handle()), &first);
    first.NotifyRemoved();
    EXPECT_EQ(m.FindTaskShape(tasks[0]->get_handle()), nullptr);
}

// Five of the seven fields of 8260 by position: a missing field reads 0, the line size keeps its decimals
// (written with a point in any locale).
TEST(TaskBarStyleValues, FieldsAreReadByPosition) {
    struct Case {
        const char* text;
        long fill, hatch, hatch_colour, line_colour;
        double line_size;
    } cases[] = {
        {"255;0;3;65280;0", 255, 3, 65280, 0, 0.0}, {"1;2;3;4;1.5;6;7", 1, 3, 4, 6, 1.5},
        {"10;;;;;20", 10, 0, 0, 20, 0.0},           {"", 0, 0, 0, 0, 0.0},
        {"5;9;1;2;x;3", 5, 1, 2, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CWFTaskDo::Style_values v = CWFTaskDo::parse_style_values(c.text);
        EXPECT_EQ(v.fill_colour, c.fill);
        EXPECT_EQ(v.hatch_style, c.hatch);
        EXPECT_EQ(v.hatch_colour, c.hatch_colour);
        EXPECT_EQ(v.line_colour, c.line_colour);
        EXPECT_DOUBLE_EQ(v.line_size, c.line_size);
    }
}

} // namespace
