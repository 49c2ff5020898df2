// The histogram on the chart: which histogram the thread's scripts see as focused as shapes gain and
// lose the focus, and the tracker's buttons by their icon.
#include "histograms/Histogram_rect_tracker.h"
#include "histograms/Histogram_shape.h"

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "mfc/afx_gdi.h"
#include "qvm_os/thread_heap.h"
#include "vqkernel/fit_binding.h"

#include "vqkernel/tests/default_repository_fixture.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

using namespace histograms;

namespace {

TEST(HistogramShape, FocusEventsSetAndClearTheThreadsFocusedHistogram) {
    Histogram_shape a(nullptr), b(nullptr);
    void*& focused = thread_heap()->focused_interface_element;
    focused = nullptr;
    struct Step {
        Histogram_shape* shape;
        long event;
        bool answer;
        const Histogram_frame* focused_after;
    };
    const Step steps[] = {
        {&a, 3005, true, &a.frame()},
        {&b, 3005, true, &b.frame()},
        // A shape that lost the focus after another took it leaves that one focused.
        {&a, 1, true, &b.frame()},
        {&b, 1, true, nullptr},
        {&a, 6, true, nullptr},
        {&a, 8, true, nullptr},
        {&a, 20, true, nullptr},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.shape->OnEvent(s.event, 0, 0), s.answer) << "event " << s.event;
        EXPECT_EQ(focused, s.focused_after) << "after event " << s.event;
    }
    {
        Histogram_shape gone(nullptr);
        gone.OnEvent(3005, 0, 0);
        EXPECT_EQ(focused, &gone.frame());
    }
    EXPECT_EQ(focused, nullptr) << "a destroyed histogram stays focused";
}

// A button of the default icon draws "Refresh" and takes the refresh icon; one without an icon is
// neither drawn nor pressed, and painting goes on without a message box.
TEST(HistogramRectTracker, AButtonWithoutIconIsNeitherDrawnNorHit) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 60};
    CDC dc;
    dc.Attach(page.dc());
    const auto painted = [&] {
        int count = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 30; ++y)
                count += GetPixel(dc.GetSafeHdc(), x, y) != 0xFFFFFFu;
        return count;
    };
    struct Case {
        long icon, icon_after;
        bool drawn;
    };
    for (const Case c :
         {Case{-1, Histogram_rect_tracker::refresh_icon, true}, Case{7, 7, true}, Case{0, 0, false}}) {
        const RECT all{0, 0, 200, 60};
        dc.FillSolidRect(&all, 0xFFFFFF);
        Histogram_rect_tracker tracker;
        STrackItem item;
        item.icon_id = c.icon;
        tracker.draw_tool(dc.GetSafeHdc(), item, 5, 5);
        EXPECT_EQ(item.icon_id, c.icon_after);
        EXPECT_EQ(painted() > 100, c.drawn) << "icon " << c.icon;
    }
    // Off a chart the shape's rectangle is empty: the button stands at its corner, (0, 0).
    Histogram_shape shape(nullptr);
    Histogram_rect_tracker tracker;
    tracker.SetShape(&shape);
    EXPECT_EQ(tracker.HitTest(2, 2, nullptr, nullptr), Histogram_tracker_tool::tool_id);
    tracker.RemoveAllTrackItems();
    STrackItem without_icon;
    without_icon.icon_id = 0;
    without_icon.id = Histogram_tracker_tool::tool_id;
    tracker.AddTrackItem(without_icon);
    EXPECT_EQ(tracker.HitTest(2, 2, nullptr, nullptr), 0);
}

// The tracker marks the histogram's corners in its colour and draws the button at its top-left corner,
// unless the drawing asks for the marks only.
TEST(HistogramRectTracker, MarksTheCornersAndDrawsTheButtonUnlessAskedForTheMarksOnly) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 300, 200};
    HDC dc = page.dc();
    CTimeLocShapeManager manager;
    CTLMultiChartDo chart(&manager);
    chart.SetRect(RECT{10, 10, 290, 190});
    Histogram_shape shape(&manager);
    shape.SetMultiChartPartData(chart.add_line(nullptr, 0), 0);
    Histogram_rect_tracker tracker;
    tracker.SetShape(&shape);
    for (const long flags : {0L, CSimpleRectTracker::draw_no_additional_tools}) {
        const RECT all{0, 0, 300, 200};
        win32::fill_solid(dc, all, 0xFFFFFF);
        tracker.Draw(dc, &shape, flags, nullptr);
        EXPECT_EQ(GetPixel(dc, 10, 10), Histogram_rect_tracker::mark_colour) << "flags " << flags;
        EXPECT_EQ(GetPixel(dc, 289, 189), Histogram_rect_tracker::mark_colour) << "flags " << flags;
        // The button's face, inside its frame, clear of the corner mark.
        int face = 0;
        for (int x = 20; x < 85; ++x)
            for (int y = 15; y < 28; ++y)
                face += GetPixel(dc, x, y) != 0xFFFFFFu;
        EXPECT_EQ(face > 100, flags == 0) << "flags " << flags;
    }
}

// A histogram shape bound to its chart item finds its multi-chart through the item's line, "Shape" of
// the line's multi-chart naming the multi-chart's draw object, and lies on the line for its line item
// (a new line when the multi-chart has none) when that line lets a part lie on it.
class HistogramShapeOnAMultiChart : public Default_repository_fixture {
protected:
    void SetUp() override {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        auto& engine = qEngine_resources::instance();
        project = new_project();
        chart_shape = engine.create_item(thread, engine.get_qtype("Shape_gr"));
        multichart_item = engine.create_item(thread, engine.get_qtype("MultiChart"));
        line_item = engine.create_item(thread, engine.get_qtype("MultiChartLine"));
        histogram_item = engine.create_item(thread, engine.get_qtype("Shape_gr"));
        ASSERT_TRUE(project && chart_shape && multichart_item && line_item && histogram_item);
        multichart_item->SetProperty(thread, "Shape", variant(chart_shape));
        line_item->SetProperty(thread, "MultiChart", variant(multichart_item));
        histogram_item->SetProperty(thread, "MultiChartLine", variant(line_item));
        server.SetServerItem(project);
        drawing.link(&server, 0, 0);
        manager.SetDrawAreaServer(&drawing);
        multichart =
            static_cast<CTLMultiChartDo*>(manager.AddShape(std::make_unique<CTLMultiChartDo>(&manager)));
        multichart->SetDocumentItem(chart_shape);
        multichart->SetRect(RECT{0, 0, 600, 400});
    }
    void TearDown() override {
        drawing.link(nullptr, 0, 0);
        server.SetServerItem(nullptr);
        manager.DeleteShape(multichart);
        Default_repository_fixture::TearDown();
    }
    // A histogram shape of the manager whose sensors read the item as the chart's templates have them.
    std::unique_ptr<Histogram_shape> shape(const char* presentation = "\"Resource load\"") {
        auto s = std::make_unique<Histogram_shape>(&manager);
        s->SensorSetExpression(Histogram_shape::multichart_sensor, "self.MultiChartLine.MultiChart");
        s->SensorSetExpression(Histogram_shape::line_sensor, "self.MultiChartLine");
        s->SensorSetExpression(Histogram_shape::presentation_sensor, presentation);
        s->SensorSetExpression(Histogram_shape::name_sensor, "\"Crew load\"");
        return s;
    }

    CTimeLocShapeManager manager;
    CFitServer server;
    CFitClient drawing;
    CTLMultiChartDo* multichart = nullptr;
    qItem *chart_shape = nullptr, *multichart_item = nullptr, *line_item = nullptr, *histogram_item = nullptr;
};

TEST_F(HistogramShapeOnAMultiChart, BindingPlacesTheShapeOnItsLineOnlyWhereTheLineTakesAPart) {
    EXPECT_EQ(manager.GetDrawObjectById(chart_shape->GetId()), multichart);
    EXPECT_EQ(manager.GetDrawObjectById(0), nullptr);

    // The line made for the line item does not take a part until its sensor says so.
    auto first = shape();
    first->SetDocumentItem(histogram_item);
    ASSERT_EQ(multichart->GetLinesNo(), 1);
    CTLMultiChartLine* line = multichart->FindComponentTLLine(line_item);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(first->GetMultiChartLine(), nullptr);
    EXPECT_FALSE(first->CanBeDrawn(nullptr));
    EXPECT_NE(first->frame().contract(), nullptr) << "the presentation is shown all the same";
    EXPECT_EQ(first->frame().project(), histogram_item) << "for the bound item";
    EXPECT_GT(first->GetZOrder(), multichart->GetZOrder());

    line->SensorSetValue(CTLMultiChartLine::MCLS_SHAPE, variant(1));
    auto second = shape();
    second->SetDocumentItem(histogram_item);
    EXPECT_EQ(multichart->GetLinesNo(), 1) << "the line is found again, not made twice";
    EXPECT_EQ(second->GetMultiChartLine(), line);
    EXPECT_TRUE(second->CanBeDrawn(nullptr));
    const RECT band = second->GetRect(nullptr, 0);
    EXPECT_EQ(band.right - band.left, 600);
    EXPECT_EQ(band.bottom - band.top, 400);
    line->set_line_visible(false);
    EXPECT_FALSE(second->CanBeDrawn(nullptr)) << "a hidden line hides its part";
}

TEST_F(HistogramShapeOnAMultiChart, WithoutItsItemsTheShapeStaysOffTheChartAndItsFrameAsItWas) {
    struct Case {
        const char* what;
        bool server, shape_reference;
    };
    for (const Case c : {Case{"no drawing's object", false, true}, Case{"no Shape reference", true, false}}) {
        manager.SetDrawAreaServer(c.server ? &drawing : nullptr);
        multichart_item->SetProperty(thread, "Shape", c.shape_reference ? variant(chart_shape) : variant());
        auto s = shape();
        s->SetDocumentItem(histogram_item);
        EXPECT_EQ(s->GetMultiChartLine(), nullptr) << c.what;
        EXPECT_EQ(multichart->GetLinesNo(), 0) << c.what;
        EXPECT_EQ(s->frame().contract() != nullptr, c.server) << c.what;
        EXPECT_FALSE(s->is_visible()) << c.what;
    }
}

// A chart over the project's calendar takes the histogram anew once, at the first paint after the
// mode changed, and the frame carries the mode into its presentation's setting.
TEST_F(HistogramShapeOnAMultiChart, TheCalendarModeRefreshesTheFrameOnceAtTheNextPaint) {
    auto s = shape();
    s->SetDocumentItem(histogram_item);
    CTLMultiChartLine* line = multichart->FindComponentTLLine(line_item);
    ASSERT_NE(line, nullptr);
    line->SensorSetValue(CTLMultiChartLine::MCLS_SHAPE, variant(1));
    s->attach_to_multichart();
    ASSERT_EQ(s->GetMultiChartLine(), line);

    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 600, 400};
    HDC dc = page.dc();
    CDrawArea area;
    // The first paint computes the loads from rows collected anew.
    s->Draw(dc, 0, &area);
    const Presentation_contract* before = s->frame().contract();
    ASSERT_NE(before, nullptr);
    s->Draw(dc, 0, &area);
    EXPECT_EQ(s->frame().contract(), before) << "the mode stayed: no refresh";
    manager.SetProjectCalendarMode(true);
    s->Draw(dc, 0, &area);
    const Presentation_contract* refreshed = s->frame().contract();
    EXPECT_NE(refreshed, before) << "the frame took the presentation anew";
    EXPECT_EQ(s->frame().calendar_mode(), 1);
    s->Draw(dc, 0, &area);
    EXPECT_EQ(s->frame().contract(), refreshed) << "once only";
    EXPECT_EQ(s->get_draw_area(), &area);
}

} // namespace
