// The entity grid's remote slave: the base hears and does nothing; the Gantt slave, made over a grid and
// a time-axis control, becomes the grid's slave and passes the grid's notifications on to the control's
// time-location chart.
#include "charts/CTimeAxisDrawingCtrl.h"
#include "charts/Grid_remote_gannt_slave.h"

#include "entity_grids/CFitEntityGrid.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The control over a chart the test owns.
class Axis_over : public CTimeAxisDrawingCtrl {
public:
    explicit Axis_over(CShapeManager* manager) { SetShapeManagerField(manager); }
    ~Axis_over() override { SetShapeManagerField(nullptr); }
    void show(CShapeManager* manager) { SetShapeManagerField(manager); }
};

class Noted_value : public Grid_slave_value {
public:
    void value_passed(long code, long extra) override { notices.push_back({code, extra, value}); }
    struct Notice {
        long code, extra;
        std::int32_t value;
    };
    std::vector<Notice> notices;
};

TEST(Grid_remote_slave, TheBaseHearsAndDoesNothing) {
    Grid_remote_slave slave;
    EXPECT_EQ(slave.GetSlaveKind(), 18);
    EXPECT_EQ(slave.GetWord(), 0);
    Noted_value value;
    slave.PassValue(1, 2, 3, 44, &value);
    EXPECT_EQ(value.value, 0);
    EXPECT_TRUE(value.notices.empty());
    CShapeManager manager;
    CShape* shape = manager.AddShape(std::make_unique<CRectShape>(&manager));
    EXPECT_EQ(slave.RemoveShapeFromChart(0, 0, 0, 0, shape), nullptr);
    EXPECT_EQ(manager.GetShapeCount(), 1);
}

TEST(Grid_remote_slave, TheGanttSlaveBecomesTheGridsAndReachesTheControlsChart) {
    CTimeLocShapeManager chart;
    CShape* shape = chart.AddShape(std::make_unique<CRectShape>(&chart));
    Axis_over control(&chart);
    CFitEntityGrid grid;
    EXPECT_EQ(grid.GetRemoteSlave(), nullptr) << "a grid starts without a slave";

    Grid_remote_gannt_slave* slave = Grid_remote_gannt_slave::attach(grid, control);
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(grid.GetRemoteSlave(), slave);
    EXPECT_EQ(slave->GetSlaveKind(), 18);
    EXPECT_EQ(slave->shape_manager(), &chart);

    // A value into the object, then its notice (2, 0); no object, nothing.
    Noted_value value;
    slave->PassValue(0, 0, 0, 1234, &value);
    ASSERT_EQ(value.notices.size(), 1U);
    EXPECT_EQ(value.notices[0].code, 2);
    EXPECT_EQ(value.notices[0].extra, 0);
    EXPECT_EQ(value.notices[0].value, 1234) << "written before the notice";
    slave->PassValue(0, 0, 0, 99, nullptr);

    // The shape leaves the chart and comes back to the caller; none, or one not in it, leaves nothing.
    EXPECT_EQ(slave->RemoveShapeFromChart(0, 0, 0, 0, nullptr), nullptr);
    CRectShape loose;
    EXPECT_EQ(slave->RemoveShapeFromChart(0, 0, 0, 0, &loose), nullptr);
    std::unique_ptr<CShape> removed = slave->RemoveShapeFromChart(0, 0, 0, 0, shape);
    EXPECT_EQ(removed.get(), shape);
    EXPECT_EQ(chart.GetShapeCount(), 0);

    // The control's manager is read again only when told so, and one of another kind counts as none.
    CShapeManager plain;
    control.show(&plain);
    slave->RefreshShapeManager(0, 0, 0, 0, 0);
    EXPECT_EQ(slave->shape_manager(), &chart);
    slave->RefreshShapeManager(1, 0, 0, 0, 0);
    EXPECT_EQ(slave->shape_manager(), nullptr);
    EXPECT_EQ(slave->RemoveShapeFromChart(0, 0, 0, 0, removed.get()), nullptr);

    // A second slave replaces the first, which goes with it.
    control.show(&chart);
    Grid_remote_gannt_slave* second = Grid_remote_gannt_slave::attach(grid, control);
    EXPECT_EQ(grid.GetRemoteSlave(), second);
}

} // namespace
