// A multi-chart cuts its rectangle into its lines' bands; a part on a line takes that band, its chart
// area and its legend strips by where it keeps its legends, and is drawn only on a line.
#include "figura/CTLMultiChartDo.h"
#include "figura/CTimeLocShapeManager.h"

#include <gtest/gtest.h>

namespace {

class Part : public CMultiChartPartDo {
public:
    explicit Part(CShapeManager* manager, bool outside)
        : CMultiChartPartDo(nullptr, manager), m_outside(outside) {}
    bool AreLegendsOutside() const override { return m_outside; }
    bool IsTopLegendVisible() const override { return true; }
    bool IsBottomLegendVisible() const override { return true; }

private:
    bool m_outside;
};

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MultiChart, LinesShareTheRectangleInTheirOrder) {
    CTimeLocShapeManager manager;
    CTLMultiChartDo chart(&manager);
    chart.SetRect(RECT{0, 100, 400, 400});
    EXPECT_EQ(chart.FindComponentTLLine(nullptr), nullptr);
    CTLMultiChartLine* second = chart.add_line(nullptr, 0);
    CTLMultiChartLine* first = chart.add_line(nullptr, 0);
    CTLMultiChartLine* third = chart.add_line(nullptr, 99);
    ASSERT_EQ(chart.GetLinesNo(), 3);
    EXPECT_EQ(first->GetMultiChartLineNo(), 0);
    EXPECT_EQ(second->GetMultiChartLineNo(), 1) << "a line put before moves the others on";
    EXPECT_EQ(third->GetMultiChartLineNo(), 2) << "an index past the lines appends";
    EXPECT_TRUE(second->GetLineRect(nullptr) == (RECT{0, 200, 400, 300}));
    EXPECT_TRUE(second->SensorGetValue(CTLMultiChartLine::MCLS_SHAPE).IsEmpty());

    CShape other;
    other.SetZOrder(chart.GetZOrder() - 5);
    chart.update_z_order(&other);
    EXPECT_GT(other.GetZOrder(), chart.GetZOrder()) << "a part is drawn over its multi-chart";
}

TEST(MultiChart, APartTakesItsLinesBandAndItsLegendStrips) {
    CTimeLocShapeManager manager;
    CTLMultiChartDo chart(&manager);
    chart.SetRect(RECT{0, 0, 1000, 200});
    chart.SetLegendWidths(100, 200); // HIMETRIC: 4 and 8 pixels at zoom 1
    CTLMultiChartLine* line = chart.add_line(nullptr, 0);
    chart.add_line(nullptr, 1);

    Part outside(&manager, true), inside(&manager, false);
    EXPECT_TRUE(outside.GetRect() == (RECT{0, 0, 0, 0})) << "off a line: no rectangle";
    EXPECT_FALSE(outside.CanBeDrawn(nullptr));
    outside.SetMultiChartPartData(line, 0);
    inside.SetMultiChartPartData(line, 0);
    const auto first = static_cast<LONG>(convHimetric2DP(100)),
               second = static_cast<LONG>(convHimetric2DP(200));
    ASSERT_GT(first, 0);
    EXPECT_TRUE(outside.GetRect() == (RECT{0, 0, 1000, 100}));
    EXPECT_TRUE(outside.CanBeDrawn(nullptr));
    EXPECT_TRUE(outside.GetAreaPhysicalRectLP(nullptr) == (RECT{first, 0, 1000 - second, 100}));
    EXPECT_TRUE(outside.GetLegendRect(nullptr, false) == (RECT{0, 0, first, 100}));
    EXPECT_TRUE(outside.GetLegendRect(nullptr, true) == (RECT{1000 - second, 0, 1000, 100}));
    // Legends inside the chart area: the area is the whole band, the strips have no width.
    EXPECT_TRUE(inside.GetAreaPhysicalRectLP(nullptr) == (RECT{0, 0, 1000, 100}));
    EXPECT_TRUE(inside.GetLegendRect(nullptr, false) == (RECT{0, 0, 0, 100}));
    EXPECT_TRUE(inside.GetLegendRect(nullptr, true) == (RECT{1000, 0, 1000, 100}));
    CMultiChartPartDo plain(nullptr, &manager);
    plain.SetMultiChartPartData(line, 0);
    EXPECT_TRUE(plain.GetLegendRect(nullptr, false) == (RECT{0, 0, 0, 0})) << "a hidden legend has none";
    plain.SetMultiChartPartData(nullptr, 3);
    EXPECT_EQ(plain.GetMultiChartPartLineNo(), 0);
}

} // namespace
