// The time-axis control: the axis fills the window in the user-sheet-size mode or spans the chart's
// dates, a click runs its action with the date under the mouse, each key first publishes the date at the
// visible right edge, and time-dependent shapes are kicked on every update.
#include "charts/CTimeAxisDrawingCtrl.h"

#include "Time_location_fixture.h"

#include "figura/CDrawArea.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Shape_live_ptr.h"
#include "vqkernel/repository_source.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Axis = CTimeAxisDrawingCtrl;

bool axis_same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Time_axis : public Time_location_fixture<CTimeAxisDrawingCtrl> {
protected:
    RECT drawing() const { return control->GetDrawArea()->GetLogicalRect(); }
    RECT physical() const { return control->GetDrawArea()->GetPhysicalRect(); }
    CTimeLocShapeManager& chart() const { return *control->GetTimeLocShapeManager(); }
};

// The axis's height is the project's "Duration" in pixels.
TEST_F(Time_axis, InTheUserSheetModeTheAxisIsTheWindowAtLeastAsHighAsTheBoundHeight) {
    project->set_property(thread, duration, variant(60L));
    thread->commit_transaction();
    ASSERT_TRUE(make_drawing({{Axis::TAC_USER_SHEET_SIZE, "1"},
                              {Axis::TAC_AXIS_HEIGHT, "self.Project.Duration"},
                              {Axis::TL_VIEW_DATE, "self.Anything"}},
                             802, 42));
    ASSERT_EQ(client.right, 800) << "the window's edge takes a pixel each way";
    ASSERT_EQ(client.bottom, 40);
    EXPECT_TRUE(control->IsUserSheetSize());
    EXPECT_TRUE(chart().IsUserSheetMode());
    double width = 0.0, height = 0.0;
    chart().GetSheetCmSize(width, height);
    EXPECT_NEAR(width, 21.166666666666668, 1e-9);
    EXPECT_NEAR(height, 1.0583333333333333, 1e-9);
    EXPECT_TRUE(axis_same_rect(drawing(), RECT{0, 0, 800, 60}));
    EXPECT_TRUE(axis_same_rect(physical(), RECT{0, 0, 800, 60}));
    // The whole range fits the window.
    EXPECT_EQ(x_of(chart().GetStartDate()), 0);
    EXPECT_NEAR(x_of(chart().GetEndDate()), 800, 1);

    project->set_property(thread, duration, variant(20L));
    thread->commit_transaction();
    idle();
    EXPECT_TRUE(axis_same_rect(drawing(), RECT{0, 0, 800, 40})) << "a lower bound height is ignored";
}

TEST_F(Time_axis, OutsideTheModeTheAxisSpansTheDatesAndTheDateGoesBackWhenThePageCloses) {
    ASSERT_TRUE(
        make_drawing({{Axis::TAC_USER_SHEET_SIZE, "0"}, {Axis::TL_VIEW_DATE, "self.Anything"}}, 802, 42));
    EXPECT_FALSE(control->IsUserSheetSize());
    EXPECT_FALSE(chart().IsUserSheetMode());
    // Thirty days at a day per centimetre: 30 cm, 1133.86 pixels.
    EXPECT_TRUE(axis_same_rect(drawing(), RECT{0, 0, 1134, 40}));
    EXPECT_TRUE(axis_same_rect(physical(), drawing()));
    EXPECT_EQ(left_edge(), 1134 - 800) << "the view date is as far right as the window allows";

    const vq_date before = bound_date();
    control->ScrollTo(100, 0);
    idle();
    EXPECT_EQ(left_edge(), 100);
    EXPECT_EQ(bound_date(), before) << "a scroll is no change of the data";

    set_bound_date(vq_date(2025, 1, 1)); // before the chart: only the drawing holds the view
    EXPECT_EQ(left_edge(), 0) << "a new date in the data wins";

    control->ScrollTo(100, 0);
    const vq_date shown = date_at(100);
    control->Deactivate(false);
    EXPECT_EQ(bound_date(), shown);
}

TEST_F(Time_axis, AClickRunsTheActionWithTheDateUnderTheMouseAndTheButtonDecidesTheRest) {
    ASSERT_TRUE(make_drawing(
        {{Axis::TL_VIEW_DATE, "self.Anything"}, {Axis::TAC_CLICK_ACTION, "self.Start = g_dtDate1"}}));
    const long left = left_edge();
    ASSERT_GT(left, 0);

    // A press whose button is already up again when the action has run: the action only.
    control->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    EXPECT_EQ(page->get_property(start).GetDate(), date_at(left + 50));
    EXPECT_FALSE(control->IsButtonDown());

    // A real press: the usual handling follows.
    POINT at{120, 10};
    ::ClientToScreen(control->GetSafeHwnd(), &at);
    win32::inject_mouse_button(at.x, at.y, win32::Button::left, true);
    win32::pump_messages();
    EXPECT_EQ(page->get_property(start).GetDate(), date_at(left + 120));
    EXPECT_TRUE(control->IsButtonDown());
    win32::inject_mouse_button(at.x, at.y, win32::Button::left, false);
    win32::pump_messages();
}

TEST_F(Time_axis, EachKeyFirstGivesScriptsTheDateAtTheVisibleRightEdge) {
    ASSERT_TRUE(make_drawing(
        {{Axis::TL_VIEW_DATE, "self.Anything"}, {Axis::EDC_KEY_ACTION, "self.Start = g_dtDate3\n1"}}));
    const long right = control->GetDrawArea()->GetVisibleLogRect().right;
    control->SendMessage(WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(page->get_property(start).GetDate(), date_at(right));
    EXPECT_EQ(script_date("g_dtDate3"), date_at(right));
}

// A shape that counts the kicks of its timers.
class Time_probe_shape : public CEntityDrawObject {
public:
    explicit Time_probe_shape(bool dependent)
        : CEntityDrawObject(nullptr, 2, nullptr), m_dependent(dependent) {}
    bool getProperty(long id, variant& out, const POINT* point, CDrawArea* area) override {
        if (id != Axis::time_dependent_property)
            return CEntityDrawObject::getProperty(id, out, point, area);
        out = variant(m_dependent);
        return true;
    }
    void TimersKick(long code, long, long, void*) override {
        if (code == Axis::timer_kick_code)
            ++kicks;
    }
    int kicks = 0;

private:
    bool m_dependent;
};

TEST_F(Time_axis, OnlyTimeDependentShapesAreKickedOnEveryUpdate) {
    ASSERT_TRUE(make_drawing({{Axis::TL_VIEW_DATE, "self.Anything"}}));
    CShapeManager* manager = control->GetShapeManager();
    auto* ticking =
        static_cast<Time_probe_shape*>(manager->AddShape(std::make_unique<Time_probe_shape>(true)));
    auto* still =
        static_cast<Time_probe_shape*>(manager->AddShape(std::make_unique<Time_probe_shape>(false)));
    control->UpdateNow();
    control->UpdateNow();
    EXPECT_EQ(ticking->kicks, 2);
    EXPECT_EQ(still->kicks, 0);
    EXPECT_EQ(Shape_live_ptr::list_of(ticking), nullptr) << "the walk left no pointer behind";
    EXPECT_EQ(Shape_live_ptr::list_of(still), nullptr);
}

// The system repository with a chart template of that name whose manager is of that type.
void compile_chart_template(const std::string& name, const std::string& manager_type) {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs", std::ios::binary);
    std::stringstream system;
    system << in.rdbuf();
    const std::string axis = "item SensorTemplate 1\n  Name = \"" + name +
                             "\"\nend\nitem TemplateField 1 in SensorTemplate:1.Fields\n"
                             "  Key = \"DOManagerTypeName\"\n  Expression = \"" +
                             manager_type + "\"\nend\n";
    std::vector<std::string> errors;
    ASSERT_TRUE(
        kernel::repository::compile({{"10_system.qvrs", system.str()}, {"axis.qvrs", axis}}, 1, errors))
        << (errors.empty() ? "" : errors.front());
}

// The axis's template names a time-location manager: the manager is reached as one and keeps the sheet
// the axis fills in the user-sheet-size mode; another manager is no time-location one.
TEST_F(Time_axis, ATimeLocationManagerIsReachedAsOneAndKeepsTheUserSheet) {
    ASSERT_NO_FATAL_FAILURE(compile_chart_template("AxisProbeChart", "CTimeLocShapeManager"));
    ASSERT_TRUE(make_drawing({{Axis::EDC_TEMPLATE, "\"AxisProbeChart\""},
                              {Axis::TAC_USER_SHEET_SIZE, "1"},
                              {Axis::TL_VIEW_DATE, "self.Anything"}},
                             802, 42));
    CTimeLocShapeManager* manager = control->GetTimeLocShapeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, control->GetShapeManager());
    EXPECT_TRUE(manager->IsUserSheetMode());
    double width = 0.0, height = 0.0;
    manager->GetSheetCmSize(width, height);
    EXPECT_NEAR(width, 800 * 0.026458333333333334, 1e-9);
    EXPECT_NEAR(height, 40 * 0.026458333333333334, 1e-9);

    control->SensorSetExpression(Axis::TAC_USER_SHEET_SIZE, "0");
    idle();
    EXPECT_FALSE(manager->IsUserSheetMode()) << "the mode is left";
}

// The axis lays its drawing out at its manager's time density, whatever set it, and its dates are the
// manager's both ways.
TEST_F(Time_axis, TheAxisSpansTheDatesAtTheManagersDensity) {
    ASSERT_TRUE(make_drawing({{Axis::TL_VIEW_DATE, "self.Anything"}}, 802, 42));
    EXPECT_EQ(chart().GetStartDate(), chart_start);
    EXPECT_DOUBLE_EQ(chart().GetMinutesPerHimetric(), 1.44) << "a new axis runs at a day a centimetre";
    chart().SetDensities(1.0, 1.0, 2.88, 1.0);
    control->UpdateLayout();
    // Thirty days at two days a centimetre: 15 cm, 566.93 pixels.
    EXPECT_TRUE(axis_same_rect(drawing(), RECT{0, 0, 567, 40}));
    EXPECT_EQ(left_edge(), 0) << "a drawing narrower than the window starts at its left";
    EXPECT_EQ(x_of(date_at(300)), 300);

    // The sheet mode fits the dates to the window; leaving it brings the manager's density back.
    control->SensorSetExpression(Axis::TAC_USER_SHEET_SIZE, "1");
    idle();
    EXPECT_NEAR(x_of(chart().GetEndDate()), 800, 1);
    control->SensorSetExpression(Axis::TAC_USER_SHEET_SIZE, "0");
    idle();
    EXPECT_DOUBLE_EQ(chart().GetMinutesPerHimetric(), 2.88);
    EXPECT_TRUE(axis_same_rect(drawing(), RECT{0, 0, 567, 40}));
}

// A definition that names a manager of another kind: the axis has no time to lay out or to give
// scripts, and a click or a scroll does no harm.
TEST_F(Time_axis, AnotherManagerIsNoTimeLocationOne) {
    ASSERT_NO_FATAL_FAILURE(compile_chart_template("PlainAxisChart", "PlainAxisProbeManager"));
    RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new CMLShapeManager(g); },
                             "PlainAxisProbeManager");
    ASSERT_TRUE(make_drawing({{Axis::EDC_TEMPLATE, "\"PlainAxisChart\""},
                              {Axis::TL_VIEW_DATE, "self.Anything"},
                              {Axis::TAC_CLICK_ACTION, "self.Start = g_dtDate1"}}));
    ASSERT_NE(control->GetShapeManager(), nullptr);
    EXPECT_EQ(control->GetTimeLocShapeManager(), nullptr);
    const RECT before = drawing();
    control->UpdateLayout();
    EXPECT_TRUE(axis_same_rect(drawing(), before)) << "nothing laid out";
    const vq_date page_start = page->get_property(start).GetDate();
    control->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    control->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    EXPECT_EQ(page->get_property(start).GetDate(), page_start) << "no date under the mouse";
    control->ScrollTo(10, 0);
    control->Deactivate(false);
    EXPECT_EQ(bound_date(), vq_date(2026, 3, 11)) << "no date at the left edge either";
}

// A time-location manager bound to the data itself: it counts the changes delivered to it.
class Bound_axis_manager : public CTimeLocShapeManager, public CFitClient {
public:
    static constexpr long cost_sensor = 1;
    static void on_changed(CFitClient* client, long, long, long, void*) {
        ++static_cast<Bound_axis_manager*>(client)->told;
    }
    static iSensor_class& sensor_class() {
        static iSensor_class c(nullptr, 1, 0, "BoundAxisProbeManager",
                               {{cost_sensor, nullptr, 8, &on_changed}});
        return c;
    }
    explicit Bound_axis_manager(CGraphicsManager* g) : CTimeLocShapeManager(g) {
        sensor_set_sensor_class(&sensor_class(), nullptr);
    }
    int told = 0;
};

TEST_F(Time_axis, AManagerBoundToTheDataGetsItsChangesBeforeTheAxisUpdates) {
    ASSERT_NO_FATAL_FAILURE(compile_chart_template("BoundAxisChart", "BoundAxisProbeManager"));
    RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new Bound_axis_manager(g); },
                             "BoundAxisProbeManager");
    ASSERT_TRUE(
        make_drawing({{Axis::EDC_TEMPLATE, "\"BoundAxisChart\""}, {Axis::TL_VIEW_DATE, "self.Anything"}}));
    auto* manager = dynamic_cast<Bound_axis_manager*>(control->GetShapeManager());
    ASSERT_NE(manager, nullptr);
    manager->link(&server, 0, 0);
    manager->SensorSetExpression(Bound_axis_manager::cost_sensor, "self.Project.Cost");
    idle();
    const int before = manager->told;

    project->set_property(thread, cost, variant(vq_number(13000)));
    thread->commit_transaction();
    control->UpdateNow();
    EXPECT_EQ(manager->told, before + 1) << "delivered by the update, not left for the idle pass";
}

} // namespace
