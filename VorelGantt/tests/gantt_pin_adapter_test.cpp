// The pin adapter of a shape pinned in a Gantt sheet's chart: its master's bar gives the pin point and
// keeps the adapter among its pins, a master without a bar leaves the shape with the draw manager's
// unmastered ones, and a row chosen for it is kept even when the shape's script fails. The task tool
// takes a press over from its hosting cell and follows no moves.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/CGanttPinAdapter.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CGanttTaskTool.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class Gantt_pin_adapter : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_pin_adapter() : Gantt_sheet_fixture(160) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qCollection* activities = add_site();
        ASSERT_NE(activities, nullptr);
        a = add_dated(activities, "A", vq_date(2027, 1, 1), 0, 6);
        b = add_dated(activities, "B", vq_date(2027, 1, 1), 10, 16);
        hidden = add_dated(activities, "Hidden", vq_date(2027, 1, 1), 20, 26);
        show(site, {a, b}); // "Hidden" has no row, so no bar
        paint();
        ASSERT_NE(manager(), nullptr);
        pinned = std::make_unique<Pined_rect_base>(nullptr, manager());
        pinned->SetRect(RECT{0, 0, 30, 10});
        pinned->SetOwnPinPoint(POINT{7, 9});
    }
    CGanttTaskDo* bar(qItem* item) { return manager()->find_task(item->get_handle()); }
    bool pinned_to(qItem* item, const Pin_adapter* adapter) {
        const auto& pins = bar(item)->pins();
        return std::count(pins.begin(), pins.end(), adapter) == 1;
    }

    qItem *a = nullptr, *b = nullptr, *hidden = nullptr;
    std::unique_ptr<Pined_rect_base> pinned;
};

TEST_F(Gantt_pin_adapter, TheMastersBarGivesThePinPointAndKeepsTheAdapterAmongItsPins) {
    ASSERT_NE(bar(a), nullptr);
    auto adapter = std::make_unique<CGanttPinAdapter>();
    pinned->SetDirectMasterItem(a);
    adapter->Attach(pinned.get());
    EXPECT_TRUE(adapter->IsActive());
    EXPECT_TRUE(adapter->HasMasterShape());
    EXPECT_TRUE(adapter->IsEnabled());
    EXPECT_TRUE(adapter->IsShown());
    EXPECT_TRUE(pinned_to(a, adapter.get()));
    const RECT r = bar(a)->GetRect();
    EXPECT_EQ(adapter->GetPinPointX(), (r.left + r.right) / 2) << "the middle of the bar along time";
    EXPECT_EQ(adapter->GetPinPointY(), 9) << "the shape's own";
    const POINT p = adapter->GetPinPoint();
    EXPECT_EQ(p.x, 7) << "along time the shape's own pin point stays";
    EXPECT_EQ(p.y, bar(a)->GetRowCenterDP()) << "across, the bar line";
    EXPECT_NEAR(p.y, (r.top + r.bottom) / 2.0, 0.5) << "the bar line is the middle of the bar";
    EXPECT_EQ(pinned->GetUpdateCount(), 1);
    adapter->GetPinPoint();
    EXPECT_EQ(pinned->GetUpdateCount(), 1) << "the same point: no new layout";
    EXPECT_EQ(adapter->GetRowAtPinPoint(), 0u) << "a shape with a master has no row of its own";

    // Fastened to another task, the first one drops it.
    pinned->SetDirectMasterItem(b);
    adapter->Attach(pinned.get());
    EXPECT_FALSE(pinned_to(a, adapter.get()));
    EXPECT_TRUE(pinned_to(b, adapter.get()));
    adapter->Attach(pinned.get());
    EXPECT_TRUE(pinned_to(b, adapter.get())) << "attached again, it is there once";

    adapter.reset();
    EXPECT_TRUE(bar(b)->pins().empty()) << "the adapter that goes leaves its master's pins";
}

TEST_F(Gantt_pin_adapter, AMasterWithoutABarLeavesTheShapeWithTheUnmasteredOnes) {
    auto adapter = std::make_unique<CGanttPinAdapter>();
    pinned->SetDirectMasterItem(hidden);
    adapter->Attach(pinned.get());
    EXPECT_FALSE(adapter->HasMasterShape());
    EXPECT_FALSE(adapter->IsActive());
    EXPECT_FALSE(adapter->IsShown());
    ASSERT_EQ(manager()->unmastered_pins().count(pinned.get()), 1u);
    EXPECT_EQ(manager()->unmastered_pins().at(pinned.get()), hidden->get_handle());
    EXPECT_EQ(adapter->GetPinPointX(), 7) << "the shape's own pin point";

    // Fastened to a task with a bar, it leaves them.
    pinned->SetDirectMasterItem(a);
    adapter->Attach(pinned.get());
    EXPECT_EQ(manager()->unmastered_pins().count(pinned.get()), 0u);
    EXPECT_TRUE(adapter->IsActive());

    // Without a master item at all it is shown while its row is expanded.
    pinned->SetDirectMasterItem(nullptr);
    adapter->Attach(pinned.get());
    EXPECT_FALSE(adapter->HasMasterShape());
    EXPECT_TRUE(bar(a)->pins().empty());
    EXPECT_FALSE(adapter->HasRow());
    pinned->SetGanttRow(b->get_handle());
    EXPECT_TRUE(adapter->HasRow());
    EXPECT_TRUE(adapter->IsShown());
    pinned->SetRowExpanded(false);
    EXPECT_FALSE(adapter->IsShown());

    pinned->SetDirectMasterItem(hidden);
    adapter->Attach(pinned.get());
    adapter.reset();
    EXPECT_EQ(manager()->unmastered_pins().count(pinned.get()), 0u) << "the adapter that goes takes it out";
}

TEST_F(Gantt_pin_adapter, ARowChosenIsKeptEvenWhenTheShapesScriptFails) {
    CGanttPinAdapter adapter;
    adapter.Attach(pinned.get());
    pinned->SetDocumentItem(a); // an activity has no Figure: its script fails
    adapter.SetBarLineRow(b->get_handle(), false);
    EXPECT_EQ(adapter.GetBarLineRow(), b->get_handle());
    EXPECT_EQ(adapter.GetBarLineItem(), b);
    EXPECT_TRUE(adapter.last_error().empty()) << "not applied: no script";
    adapter.SetBarLineRow(a->get_handle(), true);
    EXPECT_EQ(adapter.GetBarLineRow(), a->get_handle());
    EXPECT_EQ(adapter.GetBarLineItem(), a);
    EXPECT_FALSE(adapter.last_error().empty());
    const variant* choice = pinned->GetBasicVar("Choice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetItem(), a);
    adapter.SetBarLineRow(0, false);
    EXPECT_EQ(adapter.GetBarLineItem(), nullptr);
    adapter.SetBarLineItem(b);
    EXPECT_EQ(adapter.GetBarLineItem(), b);
}

TEST(Gantt_task_tool, APressIsNoLongerTheCellsAndMovesAreNotFollowed) {
    CGanttGridItem cell;
    CGanttTaskTool tool(5, &cell.Chart());
    EXPECT_EQ(tool.GetToolId(), 60001);
    EXPECT_EQ(tool.number(), 5);
    EXPECT_EQ(cell.Chart().HostItem(), &cell);
    cell.SetPressed(true);
    tool.OnLButtonDown(10, 10, 0);
    EXPECT_FALSE(cell.IsPressed());
    EXPECT_EQ(tool.OnMouseMove(20, 20, 0), 0);
    CGanttTaskTool alone(0, nullptr);
    EXPECT_EQ(alone.OnLButtonDown(10, 10, 0), 0) << "no chart, no area: nothing";
}

} // namespace
