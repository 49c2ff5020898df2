// The "gui" members over the program's drawings and modal windows: the sensors' switch that lasts as
// long as the modal window it was made in, the timing probe of the active sheet, the drawings found by
// the item they show, the embedded objects linked again, and the width of a presentation's charts.
#include "script_types/Gui_chart_members.h"
#include "script_types/Histogram_charts.h"
#include "script_types/Modal_windows.h"
#include "script_types_fixture.h"

#include "histograms/Histogram_frame.h"

#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Graphics_container.h"
#include "mfc/modal_loops.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

class Gui_members : public Script_types_fixture {
protected:
    void TearDown() override {
        if (Value* v = Script_machine::current().global_slot("dac", false))
            *v = Value();
        while (thread->m_nModalDepth > 0)
            script_types::modal_loop_turn(false);
        thread->do_not_inform_sensors(false);
        Script_types_fixture::TearDown();
    }
};

// Every modal loop counts itself on the calling thread; a script's switch lasts while the modal window
// it was made in stays open, and outside any modal window it changes nothing.
TEST_F(Gui_members, SensorsStaySwitchedOffOnlyWhileTheirModalWindowIsOpen) {
    EXPECT_EQ(AfxSetModalLoopHook(&script_types::modal_loop_turn), &script_types::modal_loop_turn)
        << "the script types install the count";
    enum Step { enter, leave, switch_off, sensors_off_elsewhere };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int depth;
        bool informs;
    } cases[] = {
        {"no modal window: nothing changes", {switch_off}, 0, true},
        {"in a modal window", {enter, switch_off}, 1, false},
        {"a window opened above it keeps the switch", {enter, switch_off, enter}, 2, false},
        {"the window above closes, the switch stays", {enter, switch_off, enter, leave}, 1, false},
        {"its own window closes", {enter, switch_off, leave}, 0, true},
        {"made in the upper window, gone with it", {enter, enter, switch_off, leave}, 1, true},
        {"twice in one window, undone once", {enter, switch_off, switch_off, leave}, 0, true},
        {"sensors already off before stay off", {sensors_off_elsewhere, enter, switch_off, leave}, 0, false},
        {"a window closing more than it opened", {leave, leave}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step s : c.steps) {
            if (s == enter || s == leave)
                script_types::modal_loop_turn(s == enter);
            else if (s == switch_off)
                run("gui.DoNotInformSensorsForModal()");
            else
                thread->do_not_inform_sensors(true);
        }
        EXPECT_EQ(thread->m_nModalDepth, c.depth);
        EXPECT_EQ(thread->informs_sensors(), c.informs);
        while (thread->m_nModalDepth > 0)
            script_types::modal_loop_turn(false);
        thread->do_not_inform_sensors(false);
    }
}

// Without a sheet the probe says so; members over drawings find none and change nothing.
TEST_F(Gui_members, MembersWithoutTheirViewsAnswerNeutrally) {
    const qItem* dac = new_activity("Dig", 2);
    *Script_machine::current().global_slot("dac") =
        Value::from_object(kernel::binding::item_object(const_cast<qItem*>(dac)));
    EXPECT_EQ(to_text(run("gui.tt()")), "focused_interface_element is empty");
    for (const char* call : {"gui.StoreSelection(dac)", "gui.RestoreSelection(dac)",
                             "gui.RequestRestoreSelectionAfterRefresh(dac)", "gui.StoreSelection(null)",
                             "gui.ForceOleObjectsRelinkOnActiveView()"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(run(call).is_nullish());
    }
    EXPECT_EQ(script_types::chart_container_of(dac), nullptr);
}

// A drawing is found by the item it shows, the first made of those that show it; drawings without an
// item or with another are passed over, and a drawing that went is no longer found.
TEST_F(Gui_members, DrawingsAreFoundByTheItemTheyShow) {
    qItem* a = new_activity("A", 1);
    qItem* b = new_activity("B", 1);
    Graphics_container empty;
    Graphics_container other;
    other.init(1, nullptr, b, "no such manager", "", nullptr, false);
    auto first = std::make_unique<Graphics_container>();
    first->init(2, nullptr, a, "no such manager", "", nullptr, false);
    Graphics_container second;
    second.init(3, nullptr, a, "no such manager", "", nullptr, false);
    EXPECT_EQ(script_types::chart_container_of(a), first.get());
    EXPECT_EQ(script_types::chart_container_of(b), &other);
    EXPECT_EQ(script_types::chart_container_of(nullptr), nullptr);
    first.reset();
    EXPECT_EQ(script_types::chart_container_of(a), &second);
    EXPECT_EQ(script_types::chart_selector_of(second), nullptr) << "no manager, no selector";
}

// A shape that counts the events it gets.
class Counting_shape : public CShape {
public:
    explicit Counting_shape(short kind) { set_shape_kind(kind); }
    bool OnEvent(long code, long a, long b) override {
        if (code == script_types::relink_event && a == 0 && b == 0)
            ++relinks;
        return CShape::OnEvent(code, a, b);
    }
    int relinks = 0;
};

// The embedded objects (kinds 40 and 70) of the cells' drawings are sent the relink event, every other
// shape and every cell without a drawing is passed over.
TEST_F(Gui_members, EmbeddedObjectsOfTheCellsDrawingsAreLinkedAgain) {
    CVQXYItemFactory factory;
    std::vector<Counting_shape*> shapes;
    auto* drawing = new CGraphicItem(nullptr, RECT{0, 0, 100, 50});
    auto manager = std::make_unique<CMLShapeManager>();
    for (short kind : {40, 12, 70, 40}) {
        auto shape = std::make_unique<Counting_shape>(kind);
        shapes.push_back(shape.get());
        manager->AddShape(std::move(shape));
    }
    drawing->SetShapeManager(std::move(manager));
    factory.SetRaster({100}, {50, 50});
    ASSERT_TRUE(factory.AddItem(std::unique_ptr<CVQGridItem>(drawing), 0, 0));
    ASSERT_TRUE(factory.AddItem(std::make_unique<CGraphicItem>(nullptr, RECT{0, 50, 100, 100}), 0, 1));
    EXPECT_EQ(script_types::relink_embedded_objects(&factory), 3);
    std::vector<int> got;
    for (const Counting_shape* s : shapes)
        got.push_back(s->relinks);
    EXPECT_EQ(got, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(script_types::relink_embedded_objects(nullptr), 0);
}

// A chart that stands in a drawing of the host's pixels.
CShapeManager* make_sheet_chart(CGraphicsManager* graphics) {
    return new CEntityShapeManager(graphics);
}

// Time-location charts on a sheet of the user's size measure it along their time axis; another chart
// measures the drawing that shows it; the sum is truncated, never rounded.
TEST_F(Gui_members, ChartsMeasureTheirSheetsAlongTheirTimeAxes) {
    const struct {
        const char* name;
        double width_cm, height_cm;
        long horizontal_axis;
        std::int32_t thousandths;
    } cases[] = {
        {"time across: the width", 2.5, 1.005, CTimeLocShapeManager::axis_time, 2500},
        {"time down: the height, truncated", 2.5, 1.005, CTimeLocShapeManager::axis_location, 1004},
        {"an empty sheet", 0.0, 0.0, CTimeLocShapeManager::axis_time, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTimeLocShapeManager chart;
        chart.SetAxeModes(c.horizontal_axis, c.horizontal_axis == CTimeLocShapeManager::axis_time
                                                 ? CTimeLocShapeManager::axis_location
                                                 : CTimeLocShapeManager::axis_time);
        chart.SetUserSheetSize(c.width_cm, c.height_cm);
        EXPECT_EQ(script_types::chart_logical_width(&chart), c.thousandths);
    }
    CTimeLocShapeManager unshown;
    EXPECT_EQ(script_types::chart_logical_width(&unshown), 0) << "no sheet and no drawing";
    EXPECT_EQ(script_types::chart_logical_width(nullptr), 0);
    EXPECT_EQ(script_types::presentation_charts_width(nullptr), 0);

    // 96 pixels across at zoom 1 are an inch: 2540; a transposed drawing runs its time downwards.
    ASSERT_TRUE(RegisterDOManagerCreator(&make_sheet_chart, "Test sheet chart"));
    Graphics_container shown;
    ASSERT_TRUE(shown.init(1, nullptr, nullptr, "Test sheet chart", "", nullptr, true));
    shown.set_rect(RECT{10, 0, 106, 48}, RECT{0, 0, 0, 0});
    EXPECT_EQ(script_types::chart_logical_width(shown.get_shape_manager()), 2540);
    Orientation_info down;
    down.mask = Orientation_info::take_transposed;
    down.transposed = true;
    shown.change_orientation(down);
    EXPECT_EQ(script_types::chart_logical_width(shown.get_shape_manager()), 1270);
}

// A histogram's place that counts how often it is drawn again.
class Counting_holder : public histograms::Histogram_holder {
public:
    void redraw() override { ++redraws; }
    histograms::Histogram_rect get_rect() const override { return {0, 0, 200, 100}; }
    bool is_visible() const override { return visible; }
    int redraws = 0;
    bool visible = true;
};

// The project's histograms read their presentations again and draw anew; another project's and those
// not shown are left; a histogram that went is not reached.
TEST_F(Gui_members, TheProjectsHistogramChartsAreRefreshed) {
    qItem* project = new_activity("Project", 1);
    qItem* other = new_activity("Other", 1);
    const struct {
        const char* name;
        qItem* project;
        bool visible;
        int redraws;
    } cases[] = {{"shown", project, true, 1},
                 {"shown too", project, true, 1},
                 {"another project's", other, true, 0},
                 {"not shown", project, false, 0}};
    std::vector<std::unique_ptr<Counting_holder>> holders;
    std::vector<std::unique_ptr<histograms::Histogram_frame>> frames;
    for (const auto& c : cases) {
        holders.push_back(std::make_unique<Counting_holder>());
        holders.back()->visible = c.visible;
        frames.push_back(std::make_unique<histograms::Histogram_frame>(holders.back().get()));
        frames.back()->set_project(c.project);
    }
    auto gone = std::make_unique<histograms::Histogram_frame>(nullptr);
    gone->set_project(project);
    gone.reset();
    EXPECT_EQ(script_types::refresh_histogram_charts(project), 3);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(holders[i]->redraws, cases[i].redraws) << cases[i].name;
    EXPECT_EQ(script_types::refresh_histogram_charts(nullptr), 0);
    EXPECT_TRUE(run("system.RefreshHistogramCharts(0)").is_nullish()) << "outside a project nothing happens";
    EXPECT_EQ(holders[0]->redraws, 1);
}

} // namespace
