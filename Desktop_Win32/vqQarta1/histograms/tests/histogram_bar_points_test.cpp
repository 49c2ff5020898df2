// A histogram draw object's bars as bar points: runs of values in one value interval make one point,
// the points stand from position 10 on, a refill reuses them and drops what is left over, and a bar of
// its own table keeps its points within the object's dates.
#include "histograms/Histogram_bar_points.h"

#include "figura/CHistogramDo.h"
#include "figura/CHistogramManager.h"
#include "figura/CTimeLocShapeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace histograms;

namespace {

CHistogramBarData bands() {
    CHistogramBarData bar;
    bar.SetFactor(2);
    bar.AddValueInterval(1, vq_number(0L));
    bar.AddValueInterval(3, vq_number(5L));
    bar.AddValueInterval(1e9, vq_number(9L));
    bar.SetNumberFormat("0");
    return bar;
}

const CHistogramBarPoint* point(const CGPContainer& c, int at) {
    return dynamic_cast<const CHistogramBarPoint*>(c.GetGP(at));
}

TEST(HistogramBarPoints, RunsInOneIntervalMakeOnePointFromPositionTen) {
    CTimeLocShapeManager chart;
    CHistogramDo object(&chart);
    const vq_date start(2027, 1, 4);
    object.SetDateRange(start, start + 5 * 1440);
    CXHistogram histogram(1, 1, true);
    // Over the factor 2: 0.5, 2, 3, 1, 10 fall into the intervals 0, 1, 1, 0, 2.
    histogram.GetValueSeries(0) = {1, 4, 6, 2, 20};
    object.AddHistogramBar(&histogram, bands());
    CGPContainer container;
    const vq_string format_before = Number_formats::current().format_string;
    fill_histogram_bar_points(container, object);
    EXPECT_EQ(Number_formats::current().format_string, format_before) << "the thread's format is put back";

    struct Expected {
        int days_from, days_to;
        const char* text;
    };
    const Expected expected[] = {{0, 1, ""}, {1, 3, "5"}, {3, 4, ""}, {4, 5, "9"}};
    ASSERT_EQ(container.GetPrimitiveCount(), first_bar_point_position + 4);
    EXPECT_EQ(point(container, first_bar_point_position - 1), nullptr) << "the places before are not bars";
    for (int i = 0; i < 4; ++i) {
        const CHistogramBarPoint* p = point(container, first_bar_point_position + i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_DOUBLE_EQ(p->GetStart(), start.GetData() + expected[i].days_from * 1440.0) << i;
        EXPECT_DOUBLE_EQ(p->GetEnd(), start.GetData() + expected[i].days_to * 1440.0) << i;
        EXPECT_EQ(p->GetText(), expected[i].text) << i;
        EXPECT_EQ(p->GetId(), 0) << i;
    }
    EXPECT_TRUE(object.GetHistogramBar(0)->GetAreValueInBar());

    // A refill reuses the points and drops those past the last one made.
    const CHistogramBarPoint* first = point(container, first_bar_point_position);
    const CHistogramBarPoint* last = point(container, first_bar_point_position + 3);
    const std::size_t cached = CHistogramBarPoint::GetCachedCount();
    histogram.GetValueSeries(0) = {1, 1};
    fill_histogram_bar_points(container, object);
    ASSERT_EQ(container.GetPrimitiveCount(), first_bar_point_position + 1);
    EXPECT_EQ(point(container, first_bar_point_position), first);
    // The dropped points wait in the points' cache, and the next point made is the last one dropped.
    EXPECT_EQ(CHistogramBarPoint::GetCachedCount(), cached + 3);
    {
        const auto again = std::make_unique<CHistogramBarPoint>();
        EXPECT_EQ(again.get(), last);
        EXPECT_EQ(CHistogramBarPoint::GetCachedCount(), cached + 2);
    }
    EXPECT_FALSE(object.GetHistogramBar(0)->GetAreValueInBar()) << "nothing but zeros is shown";

    // The calendar's series is another one: without values it makes no points.
    chart.SetProjectCalendarMode(true);
    fill_histogram_bar_points(container, object);
    EXPECT_EQ(container.GetPrimitiveCount(), first_bar_point_position);
}

TEST(HistogramBarPoints, ATableBarKeepsItsPointsWithinTheObjectsDates) {
    CHistogramDo object(nullptr);
    const vq_date start(2027, 1, 4), end = start + 10 * 1440;
    object.SetDateRange(start, end);
    CHistogramBarData bar = bands();
    bar.SetValuesFromTable(true);
    bar.AddTabelValue({start - 3 * 1440, start + 2 * 1440, vq_number(4L)});
    bar.AddTabelValue({start + 2 * 1440, start + 4 * 1440, vq_number(5L)});
    bar.AddTabelValue({start + 4 * 1440, end + 9 * 1440, vq_number(30L)});
    object.AddHistogramBar(nullptr, bar);
    CGPContainer container;
    EXPECT_EQ(build_bar_points(container, object, nullptr, 0, 0, 4, 0), 2);
    const CHistogramBarPoint* a = point(container, 0);
    const CHistogramBarPoint* b = point(container, 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_DOUBLE_EQ(a->GetStart(), start.GetData()) << "clamped to the object's start";
    EXPECT_DOUBLE_EQ(a->GetEnd(), start.GetData() + 4 * 1440.0) << "4 and 5 over 2 share an interval";
    EXPECT_EQ(a->GetText(), "5");
    EXPECT_DOUBLE_EQ(b->GetEnd(), end.GetData()) << "clamped to the object's end";
    EXPECT_EQ(b->GetValue(), vq_number(9L));

    CHistogramDo empty(nullptr);
    CHistogramBarData none;
    none.SetValuesFromTable(true);
    empty.AddHistogramBar(nullptr, none);
    EXPECT_EQ(build_bar_points(container, empty, nullptr, 0, 7, 4, 0), 7) << "no table values: nothing";
    EXPECT_EQ(build_bar_points(container, empty, nullptr, 3, 7, 4, 0), 7) << "no such bar";
}

} // namespace
