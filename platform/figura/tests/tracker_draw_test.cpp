// How trackers draw: corner marks filled or framed, in a colour or inverting; the extra
// handles through draw_tool unless the drawing asks for the handles only; a multi-chart part's tracker
// has no sizing handles; and the points of a calculation object found by their id.
#include "figura/CMultiChartPartTracker.h"
#include "figura/CTLMultiChartDo.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/xdraw.h"

#include "memory_surface.h"

namespace {

class Tracker_surface : public Memory_surface<100> {};

int count_of(HDC dc, COLORREF colour, const RECT& within) {
    int n = 0;
    for (int x = within.left; x < within.right; ++x)
        for (int y = within.top; y < within.bottom; ++y)
            n += GetPixel(dc, x, y) == colour;
    return n;
}

void clear_surface(HDC dc) {
    const RECT all{0, 0, 100, 100};
    win32::fill_solid(dc, all, 0xFFFFFF);
}

TEST_F(Tracker_surface, CornerMarksAreFilledOrFramedSquaresAndInvertedTwiceAreGone) {
    constexpr COLORREF red = 0x0000FF;
    const RECT r{60, 80, 20, 20}; // given upside down and right to left
    struct Case {
        bool filled;
        POINT marked, unmarked;
    };
    // Squares of side 2 either way of each corner: a filled one covers its corner, a framed one only
    // its edge.
    for (const Case c : {Case{true, {20, 20}, {23, 23}}, Case{false, {18, 18}, {20, 20}}}) {
        clear_surface(dc);
        xtrack::DrawRectCorners(dc, r, 2, red, c.filled, false);
        EXPECT_EQ(GetPixel(dc, c.marked.x, c.marked.y), red) << "filled " << c.filled;
        EXPECT_NE(GetPixel(dc, c.unmarked.x, c.unmarked.y), red) << "filled " << c.filled;
        EXPECT_NE(GetPixel(dc, 40, 50), red) << "the middle stays clear";
    }
    clear_surface(dc);
    xtrack::DrawRectCorners(dc, r, 2, red, true, false);
    EXPECT_EQ(count_of(dc, red, RECT{0, 0, 100, 100}), 4 * 5 * 5) << "four squares of five pixels a side";
    clear_surface(dc);
    xtrack::DrawRectCorners(dc, r, 2, red, true, true);
    EXPECT_LT(count_of(dc, 0xFFFFFF, RECT{0, 0, 100, 100}), 100 * 100);
    xtrack::DrawRectCorners(dc, r, 2, red, true, true);
    EXPECT_EQ(count_of(dc, 0xFFFFFF, RECT{0, 0, 100, 100}), 100 * 100) << "inverted twice, gone";
}

class Part : public CMultiChartPartDo {
public:
    explicit Part(CShapeManager* manager) : CMultiChartPartDo(nullptr, manager) {}
};

// A part's tracker with one extra handle a quarter along the part's top edge, drawn as a black square
// below it.
class Part_tracker : public CMultiChartPartTracker {
public:
    Part_tracker() : CMultiChartPartTracker(16, 77) {
        STrackItem button;
        button.anchor = STrackItem::anchor_top | STrackItem::percent_x;
        button.dx = 25;
        button.id = 500;
        AddTrackItem(button);
    }
    void draw_tool(HDC dc, STrackItem& item, LONG x, LONG y) override {
        ++drawn;
        item.icon_id = 42;
        const RECT r{x - 3, y, x + 3, y + 6};
        win32::fill_solid(dc, r, 0x000000);
    }
    int drawn = 0;
};

TEST_F(Tracker_surface, ATrackerDrawsItsExtraHandlesUnlessAskedForTheHandlesOnly) {
    CTimeLocShapeManager manager;
    CTLMultiChartDo chart(&manager);
    chart.SetRect(RECT{10, 10, 90, 90});
    Part part(&manager);
    part.SetMultiChartPartData(chart.add_line(nullptr, 0), 0);
    Part_tracker tracker;
    tracker.SetShape(&part);
    for (const long flags : {0L, CSimpleRectTracker::draw_no_additional_tools}) {
        clear_surface(dc);
        tracker.drawn = 0;
        tracker.Draw(dc, &part, flags, nullptr);
        const bool tools = flags == 0;
        EXPECT_EQ(tracker.drawn, tools ? 1 : 0) << "flags " << flags;
        EXPECT_EQ(GetPixel(dc, 30, 14) == 0x000000, tools) << "flags " << flags;
        EXPECT_EQ(GetPixel(dc, 10, 10), 0x000000u) << "the corner handle, flags " << flags;
    }
    // draw_tool works on the tracker's own item.
    ASSERT_EQ(tracker.GetActiveTrackItemSet(nullptr).size(), 1u);
    EXPECT_EQ(tracker.GetActiveTrackItemSet(nullptr)[0].icon_id, 42);
    // The line places the part: its corners and edges are its body, not sizing handles.
    EXPECT_EQ(tracker.HitTest(11, 88, nullptr, nullptr), shape_hit::body) << "where a corner handle would be";
    EXPECT_EQ(tracker.HitTest(50, 50, nullptr, nullptr), shape_hit::body);
    EXPECT_EQ(tracker.HitTest(30, 12, nullptr, nullptr), 500) << "the extra handle";
    EXPECT_EQ(tracker.HitTest(95, 95, nullptr, nullptr), 0);
    for (int n = 1; n <= 6; ++n)
        EXPECT_FALSE(tracker.GetSwitch(n));
}

// Points added with numbers out of their order: by number unless ids are positions.
TEST(CalcObjectPoints, APointsIdIsItsNumberOrItsPlace) {
    CTimeLocShapeManager manager;
    CMultiLayerCalcObject calc(0, &manager);
    const long numbers[] = {7, 3};
    for (int i = 0; i < 2; ++i)
        calc.Add(CGTLPoint(vq_date(2026, 1, 1 + 5 * i), 0.0, numbers[i]));
    const CGPContainer* points = calc.GetCorrectContainer(calc_layer::logical);
    ASSERT_NE(points, nullptr);
    const CGPoint* first = points->GetGPByPos(0);
    const CGPoint* second = points->GetGPByPos(1);
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 7), first);
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 3), second);
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 0), nullptr);
    EXPECT_EQ(calc.GetGP(calc_layer::time_location, 7), nullptr) << "only the logical layer is kept";
    calc.ContainersIdEqualToPos(true);
    CMultiLayerCalcObject copy(calc);
    EXPECT_TRUE(copy.AreContainersIdEqualToPos());
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 0), first);
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 1), second);
    EXPECT_EQ(calc.GetGP(calc_layer::logical, 7), nullptr);
}

} // namespace
