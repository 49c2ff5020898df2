#include "knobs_gantt_tools/Gantt_row_shapes.h"
#include "knobs_gantt_tools/Gantt_task_arranger.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gantt_lanes_test {

// A bar as the Gantt plug-in's task answers the row engine: its keys along time, its place across
// the rows (10500), and a record of the events it got.
class Bar : public CEntityDrawObject {
public:
    Bar(std::int32_t start, std::int32_t finish, std::int32_t owner = 0)
        : CEntityDrawObject(nullptr, 10, nullptr), start(start), finish(finish), owner(owner) {}
    bool OnEvent(long code, long a, long b) override {
        events.push_back(code);
        if (code == gantt_event::set_row_extent) {
            top = a;
            height = b;
            SetRect(RECT{start, static_cast<LONG>(top), finish, static_cast<LONG>(top + height)});
        }
        return true;
    }
    bool getProperty(long id, variant& out, const POINT*, CDrawArea*) override {
        switch (id) {
        case gantt_property::start_key:
            out = variant(static_cast<long>(start));
            return true;
        case gantt_property::end_key:
            out = variant(static_cast<long>(finish));
            return true;
        case gantt_property::owner_key:
            out = variant(static_cast<long>(owner));
            return true;
        case gantt_property::row_bottom:
            out = variant(static_cast<long>(top + height));
            return true;
        default:
            return false;
        }
    }
    std::int32_t start, finish, owner;
    long top = -1, height = -1;
    std::vector<long> events;
};

std::vector<CShape*> shapes_of(std::vector<std::unique_ptr<Bar>>& bars) {
    std::vector<CShape*> out;
    for (auto& b : bars)
        out.push_back(b.get());
    return out;
}

Gantt_bar_layout gaps_100_bar_250() {
    Gantt_bar_layout layout;
    layout.bars = Gantt_bar_triple{100, 250, 100};
    layout.baselines = Gantt_bar_triple{20, 60, 20};
    layout.groups = Gantt_bar_triple{50, 300, 50};
    return layout;
}

TEST(Gantt_row_shapes, BarsThatOverlapInTimeTakeLanesAndTheRowGrows) {
    struct Span {
        std::int32_t start, finish, owner;
    };
    struct Case {
        std::string name;
        std::vector<Span> bars;
        bool overlapping;
        std::vector<long> tops; // of the bars in the order given; y = 1000, lane = 450
        std::int32_t height;
    };
    const std::vector<Case> cases = {
        {"one bar: one lane, the triple's sum", {{0, 10, 0}}, false, {1100}, 450},
        {"apart: one lane", {{0, 10, 0}, {20, 30, 0}}, false, {1100, 1100}, 450},
        {"the next starts one before the finish: same lane",
         {{0, 10, 0}, {9, 30, 0}},
         false,
         {1100, 1100},
         450},
        {"two before the finish: a lane of its own", {{0, 10, 0}, {8, 30, 0}}, false, {1100, 1550}, 900},
        {"three over each other", {{0, 10, 0}, {2, 12, 0}, {4, 14, 0}}, false, {1100, 1550, 2000}, 1350},
        {"a freed lane is taken again",
         {{0, 10, 0}, {2, 30, 0}, {12, 20, 0}},
         false,
         {1100, 1550, 1100},
         900},
        {"the same start: the longer first", {{0, 5, 0}, {0, 20, 0}}, false, {1550, 1100}, 900},
        {"start and finish equal: the owner key orders", {{0, 5, 7}, {0, 5, 3}}, false, {1550, 1100}, 900},
        {"overlapping allowed: one lane for all", {{0, 10, 0}, {2, 12, 0}}, true, {1100, 1100}, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Bar>> bars;
        for (const Span& s : c.bars)
            bars.push_back(std::make_unique<Bar>(s.start, s.finish, s.owner));
        Gantt_row_lists lists;
        lists.bars = shapes_of(bars);
        Gantt_bar_layout layout = gaps_100_bar_250();
        layout.allow_overlapping = c.overlapping;
        Gantt_row_shapes engine;
        EXPECT_EQ(engine.lay_out_row(lists, 1000, layout, false), c.height);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i]->top, c.tops[i]) << "bar " << i;
            EXPECT_EQ(bars[i]->height, 250);
        }
        // Without overlapping each bar measures itself before it is placed.
        if (!c.overlapping) {
            EXPECT_EQ(bars[0]->events.front(), gantt_event::measure_span);
        }
    }
}

TEST(Gantt_row_shapes, TheRowIsNeverLowerThanItsMinimumAndMarkersSitInTheMiddle) {
    Gantt_bar_layout thin;
    thin.bars = Gantt_bar_triple{10, 100, 10}; // 120 a lane
    std::vector<std::unique_ptr<Bar>> bars, markers;
    bars.push_back(std::make_unique<Bar>(0, 10));
    markers.push_back(std::make_unique<Bar>(3, 3));
    Gantt_row_lists lists;
    lists.bars = shapes_of(bars);
    lists.markers = shapes_of(markers);
    Gantt_row_shapes engine;
    EXPECT_EQ(engine.lay_out_row(lists, 0, thin, false), 450);
    EXPECT_EQ(markers[0]->top, 225);
    EXPECT_EQ(markers[0]->height, 0);
    // Group bars first, then the bars under them, then baselines; a group row is as high as its triple.
    std::vector<std::unique_ptr<Bar>> group, base;
    group.push_back(std::make_unique<Bar>(0, 50));
    base.push_back(std::make_unique<Bar>(0, 10));
    bars[0]->top = -1;
    Gantt_row_lists all;
    all.groups = shapes_of(group);
    all.bars = shapes_of(bars);
    all.baselines = shapes_of(base);
    const Gantt_bar_layout layout = gaps_100_bar_250();
    EXPECT_EQ(engine.lay_out_row(all, 0, layout, true), 400 + 450 + 100);
    EXPECT_EQ(group[0]->top, 50);
    EXPECT_EQ(bars[0]->top, 500);
    EXPECT_EQ(base[0]->top, 870);
    Gantt_row_lists empty;
    EXPECT_EQ(engine.lay_out_row(empty, 0, layout, true), 450);
}

// A chart of rows with bars, as the arranger asks it.
class Chart : public CShapeManager, public Gantt_lane_host {
public:
    struct Row {
        std::uint32_t key;
        std::int32_t start, height;
        std::vector<Bar*> bars;
    };
    Gantt_bar_layout bar_layout() const override { return gaps_100_bar_250(); }
    std::vector<CShape*> selected_bars() const override { return selected; }
    bool row_of(const CShape* bar, Gantt_lane_row& out) const override {
        for (const Row& r : rows)
            for (Bar* b : r.bars)
                if (b == bar) {
                    out = Gantt_lane_row{r.key, r.start, r.height, {}, {}};
                    out.bars.assign(r.bars.begin(), r.bars.end());
                    return true;
                }
        return false;
    }
    void set_row_height(const Gantt_lane_row& row, std::int32_t height) override {
        grown.emplace_back(row.key, height);
    }
    bool row_top_bottom(const CShape*, std::int32_t&, std::int32_t&) const override { return false; }
    std::int32_t header_height() const override { return 0; }
    std::int32_t rows_extent() const override { return 0; }
    void update_area() override { ++updates; }

    std::vector<Row> rows;
    std::vector<CShape*> selected;
    std::vector<std::pair<std::uint32_t, std::int32_t>> grown;
    int updates = 0;
};

constexpr const char* chart_name = "LaneTestChart";
const bool chart_registered =
    RegisterDOManagerCreator([](CGraphicsManager*) -> CShapeManager* { return new Chart; }, chart_name);

TEST(Gantt_task_arranger, ABarLetGoOverAnotherOfItsRowLaysTheRowInLanes) {
    ASSERT_TRUE(chart_registered);
    struct Case {
        std::string name;
        std::vector<std::int32_t> starts; // bars 0..n of row 1, 10 long; bar 0 was dragged
        std::vector<int> selected;
        std::int32_t present_height;
        std::vector<std::pair<std::uint32_t, std::int32_t>> grown;
        std::vector<long> tops;
    };
    const std::vector<Case> cases = {
        {"dropped clear of the others: nothing changes", {40, 0}, {0}, 450, {}, {1100, 1100}},
        {"dropped on the other: two lanes, the row grows", {5, 0}, {0}, 450, {{1, 900}}, {1550, 1100}},
        {"two selected of the row: laid once", {5, 0}, {0, 1}, 450, {{1, 900}}, {1550, 1100}},
        {"a row high enough keeps its height", {5, 0}, {0}, 900, {}, {1550, 1100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Bar>> bars;
        Graphics_container container;
        ASSERT_TRUE(container.init(1, nullptr, nullptr, chart_name, "", nullptr, false));
        Chart& chart = *dynamic_cast<Chart*>(container.get_shape_manager());
        chart.rows.push_back(Chart::Row{1, 1000, c.present_height, {}});
        for (std::int32_t s : c.starts) {
            bars.push_back(std::make_unique<Bar>(s, s + 10));
            bars.back()->OnEvent(gantt_event::set_row_extent, 1100, 250); // all in the first lane
            chart.rows[0].bars.push_back(bars.back().get());
        }
        for (int i : c.selected)
            chart.selected.push_back(bars[static_cast<std::size_t>(i)].get());
        Gantt_task_arranger arranger;
        arranger.on_end_tracking(&container.get_area());
        EXPECT_EQ(chart.grown, c.grown);
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_EQ(bars[i]->top, c.tops[i]) << "bar " << i;
        EXPECT_EQ(chart.updates, 1);
    }
}

TEST(Gantt_task_arranger, AnAreaWithoutAGanttChartIsLeftAlone) {
    Gantt_task_arranger arranger;
    arranger.on_end_tracking(nullptr);
    Graphics_container plain;
    arranger.on_end_tracking(&plain.get_area());
    long top = 0, bottom = 0;
    EXPECT_FALSE(arranger.get_row_top_bottom(nullptr, top, bottom));
    EXPECT_EQ(arranger.get_header_height(&plain.get_area()), 0);
}

} // namespace gantt_lanes_test
