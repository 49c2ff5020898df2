// Rectangles of the time-location, location-linear and HIMETRIC layers held by a calculation object: taken
// from the library's cache and given back to it, carried to the logical layer by the object's manager,
// computed again after a layer went stale, and copied with the object.
#include "figura/CGLocLinRect.h"
#include "figura/CGRectangle.h"
#include "figura/CGTLRect.h"
#include "figura/CMLShapeManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

namespace {

// Lays a day on `day` pixels from 2027-01-01 and a location on itself.
class Day_manager : public CMultiLayerCalcManager {
public:
    long day = 10;
    bool TimeLoc2Logical(const vq_date& time, double location, long& x, long& y) const override {
        x = (time - vq_date(2027, 1, 1)) / (24 * 60) * day;
        y = static_cast<long>(location);
        return true;
    }
};

CGTLRect* made(long id, int from_day, int to_day, double top, double bottom) {
    CGTLRect* r = CGTLRect::TakeFromCache(id);
    SetTimeLocPoint(r->TopLeft(), vq_date(2027, 1, 1) + from_day * 24 * 60, top);
    SetTimeLocPoint(r->BottomRight(), vq_date(2027, 1, 1) + to_day * 24 * 60, bottom);
    return r;
}

// A calculation object of static lifetime made before any rectangle is taken: it goes after the
// rectangle cache at exit, and its rectangles are given back then (a chart kept for the whole process does
// the same).
CMultiLayerCalcObject& kept_to_exit() {
    static CMultiLayerCalcObject calc;
    return calc;
}
const bool kept_to_exit_made = (kept_to_exit(), true);

TEST(CalcRects, ARectangleGivenBackAfterTheCacheWentAtExitIsFreed) {
    ASSERT_TRUE(kept_to_exit_made);
    // Under the sanitizers the process's end shows the fault: the rectangle went into the freed cache.
    kept_to_exit().Add(made(0, 1, 2, 0, 1));
    kept_to_exit().Add(made(1, 2, 3, 0, 1));
    EXPECT_EQ(kept_to_exit().GetRectCount(), 2);
    // The cache holds rectangles when it goes, as it does after any paint.
    CGTLRect::GiveBackToCache(made(2, 0, 1, 0, 1));
    CGTLRect::GiveBackToCache(made(3, 0, 1, 0, 1));
    EXPECT_GE(CGTLRect::CachedCount(), 1u);
}

TEST(CalcRects, RectanglesReachTheLogicalLayerThroughTheirManagerAndGoBackToTheCache) {
    Day_manager manager;
    CMultiLayerCalcObject calc;
    calc.SetCalcManager(&manager);
    calc.Add(made(0, 1, 4, 5, 9));
    calc.Add(made(1, 0, 0, 0, 0));
    calc.GetGTLRect(1)->SetTopLeftTime(vq_date()); // a corner without a time lies nowhere
    RECT r{};
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 9);
    ASSERT_TRUE(calc.GetLogicalRect(1, r));
    EXPECT_TRUE(::IsRectEmpty(&r));
    EXPECT_FALSE(calc.GetLogicalRect(2, r)) << "no rectangle 2";

    // The scale changes: the rectangle keeps its old place until its layer goes stale.
    manager.day = 20;
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_EQ(r.right, 40);
    calc.InvalidateLayer(calc_layer::logical);
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_EQ(r.right, 80);

    // A copy holds rectangles of its own.
    CMultiLayerCalcObject copy(calc);
    copy.GetGTLRect(0)->SetBottomRightTime(vq_date(2027, 1, 11));
    EXPECT_EQ(calc.GetGTLRect(0)->GetBottomRight().time, vq_date(2027, 1, 5));

    // A rectangle added under an id held already takes its place; the one it replaces goes back.
    const std::size_t cached = CGTLRect::CachedCount();
    calc.Add(made(0, 2, 3, 0, 1));
    EXPECT_EQ(calc.GetRectCount(), 2);
    EXPECT_EQ(CGTLRect::CachedCount(), cached + 1);
    calc.Invalidate(false);
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_EQ(r.left, 40);
    calc.Add(nullptr);
    EXPECT_EQ(calc.GetRectCount(), 2);
}

// A time-location point reaches the logical layer through the same manager as the rectangles' corners;
// one the manager cannot place, or without a manager, lies at 0, 0.
TEST(CalcRects, PointsReachTheLogicalLayerThroughTheManagerAsCornersDo) {
    Day_manager manager;
    struct Case {
        const char* what;
        CMultiLayerCalcManager* manager;
        int day;
        double location;
        long x, y;
    } cases[] = {
        {"placed by the manager", &manager, 3, 7.0, 30, 7},
        {"no manager", nullptr, 3, 7.0, 0, 0},
    };
    for (const Case& c : cases) {
        CMultiLayerCalcObject calc;
        calc.SetCalcManager(c.manager);
        std::unique_ptr<CGTLPoint> point = CGTLPoint_cache::instance().take(0);
        point->SetPoint(vq_date(2027, 1, 1) + c.day * 24 * 60, c.location);
        calc.Add(*point);
        CGTLPoint_cache::instance().give_back(std::move(point));
        calc.Invalidate(false);
        const CGPContainer* logical = calc.GetCorrectContainer(calc_layer::logical);
        ASSERT_NE(logical, nullptr) << c.what;
        const CGPoint* p = logical->GetGPByPos(0);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->x, c.x) << c.what;
        EXPECT_EQ(p->y, c.y) << c.what;
    }
}

TEST(CalcRects, WithoutAManagerARectangleLiesNowhere) {
    CMultiLayerCalcObject calc;
    calc.Add(made(0, 1, 2, 0, 1));
    RECT r{1, 1, 2, 2};
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_TRUE(::IsRectEmpty(&r));
}

} // namespace

namespace {

// Lays a location on twice itself along x and a linear value on itself along y, and HIMETRIC on pixels
// at zoom 1.
class Location_manager : public CMultiLayerCalcManager {
public:
    Location_manager() {
        auto path = std::make_unique<CCalculationPath>(calc_layer::himetric, calc_layer::logical);
        path->Add(std::make_unique<CHimetric2Draw>([] { return 1.0f; }));
        AddCalculationPath(std::move(path));
    }
    bool LocLin2Logical(double location, double linear, long& x, long& y) const override {
        x = static_cast<long>(location * 2.0);
        y = static_cast<long>(linear);
        return true;
    }
};

CGLocLinRect* located(long id, double start, double extent, double across, double thickness) {
    CGLocLinRect* r = CGLocLinRect::TakeFromCache(id);
    r->SetLocStart(start);
    r->SetLocExtent(extent);
    r->SetLinStart(across);
    r->SetLinExtent(thickness);
    return r;
}

// Location-linear and HIMETRIC rectangles share the object's ids with the time-location ones: one of
// any kind takes the place of the one held under its id, which goes back to its own cache.
TEST(CalcRects, RectanglesOfEveryKindShareTheIdsAndReachTheLogicalLayer) {
    Location_manager manager;
    CMultiLayerCalcObject calc(0, &manager);
    calc.Add(made(0, 1, 4, 5, 9));
    const std::size_t time_cached = CGTLRect::CachedCount();
    // Reversed along the chart: the logical rectangle is the same one either way.
    calc.Add(located(0, 10.0, -4.0, 3.0, 5.0));
    EXPECT_EQ(CGTLRect::CachedCount(), time_cached + 1) << "the time-location rectangle went back";
    EXPECT_EQ(calc.GetGTLRect(0), nullptr);
    ASSERT_NE(calc.GetLocLinRect(0), nullptr);
    EXPECT_EQ(calc.GetLocLinRectAt(0), calc.GetLocLinRect(0));
    CGRectangle* page = CGRectangle::TakeFromCache(1);
    page->SetRect(RECT{0, 0, 2540, 1270});
    calc.Add(page);
    calc.Add(nullptr);
    ASSERT_EQ(calc.GetRectCount(), 2);
    EXPECT_EQ(calc.GetPrimitiveKind(0), 41);
    EXPECT_EQ(calc.GetPrimitiveKind(1), 2);
    EXPECT_EQ(calc.GetPrimitiveKind(2), 0);
    EXPECT_EQ(calc.GetLocLinRectAt(1), nullptr);
    EXPECT_EQ(calc.GetLocLinRect(1), nullptr);
    EXPECT_EQ(calc.GetRectangle(1), page);

    RECT r{};
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.bottom, 8);
    ASSERT_TRUE(calc.GetLogicalRect(1, r));
    EXPECT_EQ(r.right, 96) << "2540 HIMETRIC are 96 pixels";
    EXPECT_EQ(r.bottom, 48);

    // A copy holds rectangles of its own, of the same kinds.
    CMultiLayerCalcObject copy(calc);
    ASSERT_NE(copy.GetLocLinRect(0), nullptr);
    copy.GetLocLinRect(0)->SetLinStart(30.0);
    EXPECT_EQ(calc.GetLocLinRect(0)->GetLinStart(), 3.0);
    ASSERT_NE(copy.GetRectangle(1), nullptr);
    EXPECT_NE(copy.GetRectangle(1), page);

    // A manager with no way to lay locations out leaves them nowhere.
    Day_manager by_time;
    calc.SetCalcManager(&by_time);
    ASSERT_TRUE(calc.GetLogicalRect(0, r));
    EXPECT_TRUE(::IsRectEmpty(&r));
}

TEST(CalcRects, PrimitivesGivenBackAfterTheirCachesWentAtExitAreFreed) {
    kept_to_exit().Add(located(5, 0.0, 1.0, 0.0, 1.0));
    kept_to_exit().Add(CGRectangle::TakeFromCache(6));
    CGLocLinRect::GiveBackToCache(located(7, 0.0, 1.0, 0.0, 1.0));
    CGRectangle::GiveBackToCache(CGRectangle::TakeFromCache(8));
    EXPECT_GE(CGLocLinRect::CachedCount(), 1u);
    EXPECT_GE(CGRectangle::CachedCount(), 1u);
}

} // namespace
