// The time-location control: its drawing from the bound extent and margins, mirrored on a reversed axis,
// and its left edge bound both ways to a date through a real script.
#include "charts/CTimeAxisDrawingCtrl.h"
#include "charts/CVorelDrawingCtrl.h"
#include "charts/XY_chart_tool_base.h"
#include "charts/chart_registrations.h"

#include "Time_location_fixture.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "vqkernel/repository_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vorel = CVorelDrawingCtrl;

bool vorel_same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Vorel_drawing : public Time_location_fixture<CVorelDrawingCtrl> {
protected:
    // 43.2 cm for the 30 days of the chart: a minute per hundredth of a millimetre. The height is the
    // project's "Cost", so a change of it lays the chart out again.
    bool make_chart(bool bound = true) {
        return make_drawing({{Vorel::EGS_LOG_START_X_1, "0"},
                             {Vorel::EGS_LOG_START_Y_1, "0"},
                             {Vorel::EGS_LOG_SIZE_X_1, "43200"},
                             {Vorel::EGS_LOG_SIZE_Y_1, "self.Project.Cost"},
                             {Vorel::TLC_MARGIN_LEFT, "254"},
                             {Vorel::TLC_MARGIN_TOP, "254"},
                             {Vorel::TLC_MARGIN_RIGHT, "254"},
                             {Vorel::TLC_MARGIN_BOTTOM, "254"},
                             {Vorel::TLC_NUMBER_1, "self.Project.Duration"},
                             {Vorel::TL_VIEW_DATE, bound ? "self.Anything" : ""}});
    }
    RECT drawing() const { return control->GetDrawArea()->GetLogicalRect(); }
};

TEST_F(Vorel_drawing, TheBoundExtentAndMarginsMakeTheDrawingAndAReversedAxisMirrorsIt) {
    ASSERT_TRUE(make_chart());
    // (-254, -254, 43454, 12254) and (0, 0, 43708, 12508) in pixels, rounded.
    EXPECT_TRUE(vorel_same_rect(drawing(), RECT{-10, -10, 1642, 463}));
    EXPECT_TRUE(vorel_same_rect(control->GetDrawArea()->GetPhysicalRect(), RECT{0, 0, 1652, 473}));

    project->set_property(thread, cost, variant(vq_number(20000)));
    thread->commit_transaction();
    idle();
    EXPECT_EQ(drawing().bottom, convHimetric2DP(20000 + 254)) << "a layout sensor's change lays it out";

    struct Case {
        const char* name;
        charts::Time_location_axes axes;
        RECT expected;
    };
    const Case cases[] = {
        {"time along, reversed", {4, 2, true, false}, {-1652, -10, 0, 766}},
        {"location down, reversed", {4, 2, false, true}, {-10, -776, 1642, 0}},
        {"time down, reversed", {2, 4, true, false}, {-10, -776, 1642, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->SetAxes(c.axes);
        control->UpdateLayout();
        EXPECT_TRUE(vorel_same_rect(drawing(), c.expected));
        EXPECT_TRUE(vorel_same_rect(control->GetDrawArea()->GetPhysicalRect(), RECT{0, 0, 1652, 775}));
    }
}

// A chart whose locations take less than its window's height spreads them over what the margins leave,
// and follows a new size; one that takes more keeps its own height.
// The chart's layout names the tracker that takes a selection of several of its shapes.
TEST_F(Vorel_drawing, ASelectionOfSeveralShapesGoesToTheChartsMultiTracker) {
    ASSERT_TRUE(make_chart());
    CDrawArea* area = control->GetDrawArea();
    EXPECT_EQ(area->GetMultiTrackerId(), 576);
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    graphics->add_tracker_creator(576, []() -> CTracker* { return new CTracker(576); });
    CShapeManager* manager = control->GetShapeManager();
    const auto add_box = [&](RECT r) {
        auto box = std::make_unique<CRectShape>(manager);
        box->SetRect(r);
        return manager->AddShape(std::move(box));
    };
    CShape* a = add_box(RECT{20, 20, 80, 60});
    CShape* b = add_box(RECT{100, 20, 160, 60});
    area->SelectShape(a);
    area->SelectShape(b, true, true);
    HitTestInfo info;
    EXPECT_EQ(area->HitTest(160, 60, 0, 0, &info), b);
    ASSERT_NE(info.tracker, nullptr);
    EXPECT_EQ(info.tracker, graphics->get_tracker(576));
    EXPECT_EQ(info.tracker->GetCurrShape(), b);
    area->UnselectAll();
}

TEST_F(Vorel_drawing, TheLocationsFillTheWindowsHeightAndFollowAResize) {
    ASSERT_TRUE(make_drawing({{Vorel::EGS_LOG_SIZE_X_1, "43200"},
                              {Vorel::EGS_LOG_SIZE_Y_1, "self.Project.Cost"},
                              {Vorel::TLC_MARGIN_TOP, "254"},
                              {Vorel::TLC_MARGIN_BOTTOM, "508"}},
                             client_width, 300));
    const auto view_height = [&] { return control->ViewRect().bottom - control->ViewRect().top; };
    // The drawing reaches the view's bottom, give or take the rounding of hundredths of a millimetre.
    const auto fills = [&] {
        const RECT d = drawing();
        return std::abs((d.bottom - d.top) - view_height()) <= 1;
    };
    project->set_property(thread, cost, variant(vq_number(2540))); // 96 pixels: shorter than the view
    thread->commit_transaction();
    idle();
    EXPECT_TRUE(fills()) << drawing().bottom << " of " << view_height();
    EXPECT_EQ(drawing().top, -10) << "the top margin stays";

    ::SetWindowPos(control->GetSafeHwnd(), nullptr, 0, 0, client_width, 420, SWP_NOMOVE | SWP_NOZORDER);
    win32::pump_messages();
    EXPECT_TRUE(fills()) << "after a resize: " << drawing().bottom << " of " << view_height();

    project->set_property(thread, cost, variant(vq_number(25400))); // 960 pixels: taller than the view
    thread->commit_transaction();
    idle();
    EXPECT_EQ(drawing().bottom, convHimetric2DP(25400 + 508));
}

TEST_F(Vorel_drawing, TheViewFollowsTheBoundDateAndOnlyALayoutKeepsItInTheChartsRange) {
    ASSERT_TRUE(make_chart());
    ASSERT_TRUE(control->IsDateBound());
    EXPECT_EQ(control->GetChartManager()->GetStartDate(), chart_start);
    EXPECT_EQ(left_edge(), x_of(vq_date(2026, 3, 11))) << "ten days in";
    EXPECT_EQ(left_edge(), 544);

    set_bound_date(vq_date(2026, 1, 1)); // before the chart's start
    EXPECT_EQ(left_edge(), drawing().left) << "only the drawing holds the view";
    // A spare sensor's change lays the chart out again, the same, and clamps the date to the start.
    const RECT before = drawing();
    project->set_property(thread, duration, variant(31L));
    thread->commit_transaction();
    idle();
    EXPECT_TRUE(vorel_same_rect(drawing(), before));
    EXPECT_EQ(left_edge(), 0);

    set_bound_date(vq_date(2026, 12, 1));
    EXPECT_EQ(left_edge(), drawing().right - client.right) << "the window never runs past the drawing";
}

// The chart and the axis of a page share the view: a scroll moves both and is no change of the project;
// the date goes into the data when the project is saved.
TEST_F(Vorel_drawing, AScrollMovesThePagesViewsAndTheDataOnlyWhenTheProjectIsSaved) {
    ASSERT_TRUE(make_chart());
    CTimeAxisDrawingCtrl axis;
    axis.link(&server, 0, 0);
    axis.SetDocument(&document);
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::EDC_DATA_OBJECT, "self.Project");
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::TAC_USER_SHEET_SIZE, "0");
    axis.SensorSetExpression(CTimeAxisDrawingCtrl::TL_VIEW_DATE, "self.Anything");
    ASSERT_TRUE(axis.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 302, 42}, CWnd::FromHandle(host), 8));
    ASSERT_TRUE(axis.CreateDrawArea());
    idle();
    const auto axis_left = [&] { return axis.GetDrawArea()->GetLogTopLeft().x; };
    const vq_date before = bound_date();
    const std::size_t steps = thread->undo_steps();

    // A move of 2.54 cm: 96 pixels to the right.
    control->Scroll(drawing_view::horizontal_bar_id, drawing_view::scroll_by_himetric, 2540);
    const vq_date moved = date_at(640);
    ASSERT_NE(moved, before);
    idle();
    EXPECT_EQ(left_edge(), 640);
    EXPECT_EQ(axis_left(), x_of(axis.GetDrawArea(), moved)) << "the axis follows";
    EXPECT_EQ(bound_date(), before) << "the data stays as it was";
    EXPECT_FALSE(thread->has_open_transaction());
    EXPECT_EQ(thread->undo_steps(), steps);

    // A scroll of the axis moves the chart back.
    axis.ScrollTo(x_of(axis.GetDrawArea(), before), 0);
    idle();
    EXPECT_EQ(left_edge(), x_of(date_at(axis.GetDrawArea(), axis_left())));
    EXPECT_NEAR(left_edge(), 544, 2) << "back where it was, to the axis's pixel";
    EXPECT_FALSE(thread->has_open_transaction());

    control->ScrollTo(640, 0);
    charts::store_view_dates(&document);
    EXPECT_EQ(bound_date(), moved) << "a save keeps where the view stands";
    EXPECT_EQ(script_date("g_dtDate1"), moved) << "the date went in as a variable";
    idle();
    EXPECT_EQ(left_edge(), 640);
    axis.DestroyWindow();
}

TEST_F(Vorel_drawing, WithoutABoundDateAScrollMovesTheViewAndWritesNothing) {
    ASSERT_TRUE(make_chart(false));
    EXPECT_FALSE(control->IsDateBound());
    const vq_date before = bound_date();
    control->ScrollTo(200, 0);
    idle();
    EXPECT_EQ(left_edge(), 200);
    EXPECT_EQ(bound_date(), before);
}

} // namespace

namespace {

// Forms find the controls' sensor classes by name; each adds its own sensors to the entity control's.
TEST(Time_location_sensor_classes, EachIsFoundByNameAndAddsItsSensorsToTheEntityControls) {
    struct Case {
        const char* name;
        iSensor_class* expected;
        std::size_t own;
        long date_sensor;
    };
    const Case cases[] = {
        {"CVorelDrawingCtrl", &CVorelDrawingCtrl::sensor_class(), 13, CVorelDrawingCtrl::TL_VIEW_DATE},
        {"CTimeAxisDrawingCtrl", &CTimeAxisDrawingCtrl::sensor_class(), 6,
         CTimeAxisDrawingCtrl::TL_VIEW_DATE},
    };
    iSensor_class& entity = CEntityDrawingCtrl::sensor_class();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        iSensor_class* found = iSensor_class::find(c.name);
        ASSERT_EQ(found, c.expected);
        EXPECT_EQ(found->get_parent(), &entity);
        EXPECT_EQ(found->rows().size(), entity.rows().size() + c.own);
        EXPECT_GE(found->id_to_index(c.date_sensor), static_cast<int>(entity.rows().size()))
            << "the class's own sensors come after its parent's";
    }
}

// The chart's template names its manager's type: a time-location manager takes the bound extent to the
// drawing's pixels through its own calculation; a type that is no time-location chart makes no drawing.
// The system repository with a chart template whose manager is a time-location one and one whose manager
// is of another kind.
void compile_vorel_templates() {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs", std::ios::binary);
    std::stringstream system;
    system << in.rdbuf();
    std::vector<std::string> errors;
    ASSERT_TRUE(kernel::repository::compile({{"10_system.qvrs", system.str()}, {"charts.qvrs", R"(
item SensorTemplate 1
  Name = "VorelProbeChart"
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "DOManagerTypeName"
  Expression = "CTimeLocShapeManager"
end
item SensorTemplate 2
  Name = "VorelPlainChart"
end
item SensorTemplate 3
  Name = "VorelListedChart"
end
item TemplateField 3 in SensorTemplate:3.Fields
  Key = "DOManagerTypeName"
  Expression = "CTimeLocShapeManager"
end
item TemplateField 4 in SensorTemplate:3.Fields
  Key = "Presentation"
  Expression = "VorelListedPresentation"
end
item TemplateField 2 in SensorTemplate:2.Fields
  Key = "DOManagerTypeName"
  Expression = "VorelProbePlainManager"
end
)"}},
                                            1, errors))
        << (errors.empty() ? "" : errors.front());
    RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new CMLShapeManager(g); },
                             "VorelProbePlainManager");
}

TEST_F(Vorel_drawing, TheTemplatesTimeLocationManagerConvertsTheExtentAndAnyOtherTypeMakesNoDrawing) {
    ASSERT_NO_FATAL_FAILURE(compile_vorel_templates());

    ASSERT_TRUE(make_drawing({{Vorel::EDC_TEMPLATE, "\"VorelProbeChart\""},
                              {Vorel::EGS_LOG_START_X_1, "0"},
                              {Vorel::EGS_LOG_START_Y_1, "0"},
                              {Vorel::EGS_LOG_SIZE_X_1, "43200"},
                              {Vorel::EGS_LOG_SIZE_Y_1, "2540"},
                              {Vorel::TLC_MARGIN_LEFT, "254"},
                              {Vorel::TLC_MARGIN_TOP, "254"},
                              {Vorel::TLC_MARGIN_RIGHT, "254"},
                              {Vorel::TLC_MARGIN_BOTTOM, "254"}}));
    auto* manager = dynamic_cast<CTimeLocShapeManager*>(control->GetShapeManager());
    ASSERT_NE(manager, nullptr);
    double x = 2540.0, y = 254.0;
    ASSERT_TRUE(Linear2Linear(manager, CMultiLayerCalcManager::layer_himetric,
                              CMultiLayerCalcManager::layer_logical, x, y));
    EXPECT_NEAR(x, 96.0, 1e-9) << "an inch is 96 pixels at zoom 1";
    EXPECT_NEAR(y, 9.6, 1e-9);
    // The margins of 2.54 mm lie left of and above the extent's origin.
    EXPECT_EQ(drawing().left, -10);
    EXPECT_EQ(drawing().top, -10);
    EXPECT_EQ(drawing().right, 1642) << "(43200 + 254) * 96 / 2540";

    control->DestroyWindow();
    control = std::make_unique<Vorel>();
    control->link(&server, 0, 0);
    control->SetDocument(&document);
    EXPECT_FALSE(make_drawing({{Vorel::EDC_TEMPLATE, "\"VorelPlainChart\""}}));
    EXPECT_EQ(control->GetDrawArea(), nullptr);
    EXPECT_EQ(control->GetShapeManager(), nullptr);
}

// Two charts of one sharing id draw on one time-location manager, set up once by the first; the manager
// outlives the first chart for the second. A chart of another sharing id over a manager of another kind
// makes no drawing.
TEST_F(Vorel_drawing, ChartsOfOneSharingIdDrawOnOneTimeLocationManager) {
    ASSERT_NO_FATAL_FAILURE(compile_vorel_templates());
    ASSERT_TRUE(
        make_drawing({{Vorel::EDC_TEMPLATE, "\"VorelProbeChart\""}, {Vorel::EDC_MANAGER_ID, "7001"}}));
    auto* manager = dynamic_cast<CTimeLocShapeManager*>(control->GetShapeManager());
    ASSERT_NE(manager, nullptr);
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    EXPECT_EQ(graphics->GetShapeManager(7001), manager);

    auto second = std::make_unique<Vorel>();
    second->link(&server, 0, 0);
    second->SetDocument(&document);
    second->SensorSetExpression(Vorel::EDC_DATA_OBJECT, "self.Project");
    second->SensorSetExpression(Vorel::EDC_TEMPLATE, "\"VorelProbeChart\"");
    second->SensorSetExpression(Vorel::EDC_MANAGER_ID, "7001");
    ASSERT_TRUE(second->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(host), 9));
    ASSERT_TRUE(second->CreateDrawArea());
    EXPECT_EQ(second->GetShapeManager(), manager);

    // The first chart goes; the next one of the fixture's is over a manager of another kind.
    control->DestroyWindow();
    control = std::make_unique<Vorel>();
    control->link(&server, 0, 0);
    control->SetDocument(&document);
    EXPECT_EQ(graphics->GetShapeManager(7001), manager) << "the second chart still holds it";
    long x = 0, y = 0;
    EXPECT_TRUE(TimeLoc2Draw(second->GetDrawArea(), chart_start, 0.0, x, y));
    second->DestroyWindow();
    second.reset();
    EXPECT_EQ(graphics->GetShapeManager(7001), nullptr) << "the last chart let it go";

    CShapeManager* plain = graphics->RegisterShapeManager(7002, std::make_unique<CMLShapeManager>(graphics));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(
        make_drawing({{Vorel::EDC_TEMPLATE, "\"VorelProbeChart\""}, {Vorel::EDC_MANAGER_ID, "7002"}}));
    EXPECT_EQ(control->GetShapeManager(), nullptr);
    graphics->DeleteShapeManRef(plain, true);
    EXPECT_EQ(control->GetShapeManager(), nullptr);
}

// The tool of each chart attaches to the thread as the chart makes it, the last made first (the order
// in which the system's refresh of all views reaches them); a chart that goes takes its tool off and
// leaves the other's in place, at both ends.
TEST_F(Vorel_drawing, EachChartsToolAttachesToTheThreadTheLastMadeFirstAndLeavesWithTheChart) {
    ASSERT_NO_FATAL_FAILURE(compile_vorel_templates());
    Timeloc_collection_tool_Creator_register_dynamic_helper_object.activate();
    const auto targets = [] {
        std::vector<const User_assistance_interface*> out;
        for (const auto* n = chart_assistance_targets().head(); n != nullptr; n = n->next)
            out.push_back(n->value);
        return out;
    };
    ASSERT_TRUE(make_drawing({{Vorel::EDC_TEMPLATE, "\"VorelListedChart\""}}));
    const User_assistance_interface* first = control->GetChartTool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(targets(), std::vector{first});

    auto second = std::make_unique<Vorel>();
    second->link(&server, 0, 0);
    second->SetDocument(&document);
    second->SensorSetExpression(Vorel::EDC_DATA_OBJECT, "self.Project");
    second->SensorSetExpression(Vorel::EDC_TEMPLATE, "\"VorelListedChart\"");
    ASSERT_TRUE(second->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(host), 9));
    ASSERT_TRUE(second->CreateDrawArea());
    const User_assistance_interface* newer = second->GetChartTool();
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(targets(), (std::vector{newer, first}));

    control->DestroyWindow();
    control = std::make_unique<Vorel>();
    EXPECT_EQ(targets(), std::vector{newer});
    EXPECT_EQ(chart_assistance_targets().tail(), chart_assistance_targets().head());
    second->DestroyWindow();
    second.reset();
    EXPECT_TRUE(chart_assistance_targets().empty());
    EXPECT_EQ(chart_assistance_targets().tail(), nullptr);
}

} // namespace
