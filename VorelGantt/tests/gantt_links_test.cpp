// Links of the Gantt page whose activity's row is in a collapsed group: the link still leaves the
// shown bar and runs out of the chart toward where the collapsed row lies in the tree; with both
// groups closed it is not drawn.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/tests/link_items.h"

#include "knobs_gantt_tools/Between_rows_shape.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Two locations, KM0 with A1 and A2, KM1 with B1 and B2; links A2 -> B1 (finish to start) and
// B2 -> A1 (start to start), each across the two groups.
class Gantt_page_links : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        Between_rows_shape::register_creator();
        vorel_gantt::register_draw_manager();
        vorel_gantt::register_task();
        vorel_gantt::register_link();
        auto& engine = qEngine_resources::instance();
        qType* location = engine.create_type(0x40400240, "Location");
        location->add_property("Name", variant::vt_string);
        end = activity->add_property("End", variant::vt_date);
        where = activity->add_property("StartLocation", variant::vt_item);
        qType* link = engine.create_type(0x40400241, "Link");
        link->add_property("Predecessor", variant::vt_item);
        link->add_property("Successor", variant::vt_item);
        link->add_property("Kind", variant::vt_string);
        qType* project_type = engine.create_type(0x40400242, "Project");
        project_type->add_collection("Activities", activity_code);
        project_type->add_collection("Locations", 0x40400240);
        project_type->add_collection("Links", 0x40400241);
        project = engine.create_item(thread, project_type);
        activities = project->get_collection("Activities");
        for (const char* n : {"KM0", "KM1"}) {
            qItem* l = project->get_collection("Locations")->CreateNewElement(thread);
            l->SetProperty(thread, "Name", variant(n));
            km.push_back(l);
        }
        a1 = add("A1", km[0], 0);
        b1 = add("B1", km[1], 8);
        a2 = add("A2", km[0], 3);
        b2 = add("B2", km[1], 12);
        a2_b1 = link_of(a2, b1, "FS");
        b2_a1 = link_of(b2, a1, "SS");
        chart.Init(nullptr, CGanttChart::Settings{});
        chart.Tree().SetColumns("Name|Name|3000");
        chart.Tree().source().set(activities, "StartLocation");
        chart.Tree().RebuildRows(true);
        chart.SetRects(RECT{0, 0, width, height}, RECT{0, 0, width, height});
        surface.emplace(width, height);
        dc = surface->dc();
    }
    void TearDown() override {
        surface.reset();
        Kernel_fixture::TearDown();
    }
    qItem* add(const char* text, qItem* at, int day) {
        qItem* a = activities->CreateNewElement(thread);
        a->set_property(thread, name, variant(text));
        a->set_property(thread, start, variant(vq_date(2027, 1, 1) + day * 1440));
        a->set_property(thread, end, variant(vq_date(2027, 1, 1) + (day + 2) * 1440)); // three days
        a->set_property(thread, where, variant(at));
        return a;
    }
    qItem* link_of(qItem* from, qItem* to, const char* kind) {
        return gantt_test::add_link(thread, project->get_collection("Links"), from, to, kind);
    }
    CGanttTreeRow* group(int k) {
        for (CGanttTreeRow* r : chart.Tree().Rows())
            if (r->Item() == km[static_cast<std::size_t>(k)])
                return r;
        return nullptr;
    }
    // The chart painted, and the link from A2 to B1 with A2's bar and B1's and the route as painted;
    // none when any is missing.
    struct Painted_link {
        CGanttDrawManager* manager = nullptr;
        CGanttLinkDo* link = nullptr;
        const CGanttTaskDo* from = nullptr;
        const CGanttTaskDo* to = nullptr;
        CGanttLinkDo::Ends route{};
    };
    std::optional<Painted_link> paint_a2_b1() {
        paint();
        Painted_link p;
        p.manager = chart.Manager();
        if (p.manager == nullptr)
            return std::nullopt;
        p.link = p.manager->find_link(a2_b1->get_handle());
        p.from = p.manager->find_task(a2->get_handle());
        p.to = p.manager->find_task(b1->get_handle());
        if (p.link == nullptr || p.from == nullptr || p.to == nullptr)
            return std::nullopt;
        p.route = p.link->route_ends();
        return p;
    }
    void paint() {
        const RECT all{0, 0, width, height};
        win32::fill_solid(dc, all, RGB(255, 255, 255));
        chart.Paint(dc, all);
    }

    static constexpr int width = 640, height = 300;
    int end = -1, where = -1;
    qItem* project = nullptr;
    qCollection* activities = nullptr;
    std::vector<qItem*> km;
    qItem *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *b2 = nullptr, *a2_b1 = nullptr, *b2_a1 = nullptr;
    CGanttChart chart;
    std::optional<win32_test::Offscreen> surface;
    HDC dc = nullptr;
};

TEST_F(Gantt_page_links, ALinkIntoACollapsedGroupRunsOutOfTheChartTowardItsRow) {
    paint();
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->link_count(), 2u);
    const RECT area = chart.ChartArea();
    const RECT bar_b1 = m->find_task(b1->get_handle())->GetRect();

    // KM0 closed: A2 and A1 have no rows; their links leave B1 and B2 and run up out of the chart,
    // where KM0's rows lie, from the dates of A2's finish and A1's start.
    chart.Tree().HideChildren(group(0));
    paint();
    EXPECT_EQ(m->find_task(a2->get_handle()), nullptr);
    ASSERT_EQ(m->link_count(), 2u);
    const RECT now_b1 = m->find_task(b1->get_handle())->GetRect();
    EXPECT_LT(now_b1.top, bar_b1.top) << "B1's row moved up";
    const CGanttLinkDo* in = m->find_link(a2_b1->get_handle());
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(in->is_hidden());
    EXPECT_EQ(in->route_ends().b.x, now_b1.left) << "into B1's start";
    EXPECT_EQ(in->route_ends().b.y, now_b1.top) << "from above";
    EXPECT_EQ(in->route_ends().a.x, m->axis().at(vq_date(2027, 1, 7))) << "at A2's finish";
    EXPECT_LT(in->route_ends().a.y, area.top) << "above the chart: KM0 comes first";
    const CGanttLinkDo* out = m->find_link(b2_a1->get_handle());
    ASSERT_NE(out, nullptr);
    EXPECT_LT(out->route_ends().b.y, area.top);
    EXPECT_EQ(out->route_ends().b.x, m->axis().at(vq_date(2027, 1, 1))) << "at A1's start";
    // The part in view is drawn: the line down to B1's start from the chart's top.
    const COLORREF link = m->settings().link_colour;
    int drawn = 0;
    for (LONG y = area.top + 2; y < now_b1.top - 4; ++y)
        for (LONG x = area.left; x < now_b1.left; ++x)
            drawn += GetPixel(dc, x, y) == link ? 1 : 0;
    EXPECT_GT(drawn, 5) << "no line toward the collapsed group";

    // Opened again, the links join the bars.
    chart.Tree().ShowChildren(group(0));
    paint();
    const RECT bar_a2 = m->find_task(a2->get_handle())->GetRect();
    EXPECT_EQ(in->route_ends().a.x, bar_a2.right);
    EXPECT_GT(in->route_ends().a.y, area.top);

    // Both groups closed: neither link has a bar to leave, and none is drawn.
    chart.Tree().HideChildren(group(0));
    chart.Tree().HideChildren(group(1));
    paint();
    EXPECT_EQ(m->link_count(), 0u);
}

// What the sheet's tools ask of a link shape: it is one (425), and whether an end of it is being dragged
// (426), from the relink tool's begin of the drag of an end until its end.
TEST_F(Gantt_page_links, ALinkTellsItIsOneAndWhetherAnEndIsDragged) {
    paint();
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    CGanttLinkDo* link = m->find_link(a2_b1->get_handle());
    ASSERT_NE(link, nullptr);
    const auto property = [&](long id) {
        variant v;
        EXPECT_TRUE(link->getProperty(id, v, nullptr, nullptr)) << id;
        return v.ToLong();
    };
    EXPECT_EQ(property(gantt_property::link_shape), 1);
    EXPECT_EQ(property(gantt_property::link_tracked), 0);
    for (const long side : {1L, 2L}) {
        const long handle =
            side == 1 ? CTimeGanttLinkAdapter::start_handle : CTimeGanttLinkAdapter::end_handle;
        ASSERT_TRUE(link->OnBeginTracking(handle, nullptr));
        EXPECT_EQ(property(gantt_property::link_tracked), 1) << "side " << side;
        EXPECT_EQ(property(gantt_property::link_start_moved), side == 1 ? 1 : 0);
        ASSERT_TRUE(link->OnEndTracking(handle, nullptr));
        EXPECT_EQ(property(gantt_property::link_tracked), 0) << "side " << side;
    }
    // A bar answers neither as a link would.
    variant v;
    CGanttTaskDo* task = m->find_task(a2->get_handle());
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->getProperty(gantt_property::link_shape, v, nullptr, nullptr) && v.ToLong() == 1);
}

// The tool that makes a link places its dragged end itself and says so (2000): the drag then begins
// where the tool put that end, once; otherwise a drag begins at the end's place on the route.
TEST_F(Gantt_page_links, ALinkPlacedByItsToolIsDraggedFromWhereTheToolPutItsEnd) {
    paint();
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    CGanttLinkDo* link = m->find_link(a2_b1->get_handle());
    ASSERT_NE(link, nullptr);
    const CGanttLinkDo::Ends e = link->route_ends();
    const POINT put{e.a.x + 40, e.a.y + 30};
    struct Case {
        const char* what;
        bool placed;
        POINT want;
    };
    // In this order: the tool's placing counts for the one drag after it only.
    for (const Case& c :
         {Case{"placed by the tool", true, put}, Case{"then a drag of its own", false, e.a}}) {
        link->adapter().set_initial_tracking_position_for_link_start(put); // where the tool put it
        link->adapter().end_tracking();
        if (c.placed) {
            ASSERT_TRUE(link->OnEvent(CGanttLinkDo::placed_event, 0, 0));
            variant tracked;
            ASSERT_TRUE(link->getProperty(gantt_property::link_tracked, tracked, nullptr, nullptr));
            EXPECT_EQ(tracked.ToLong(), 1) << c.what;
        }
        ASSERT_TRUE(link->OnBeginTracking(CTimeGanttLinkAdapter::start_handle, nullptr)) << c.what;
        EXPECT_TRUE(link->is_tracking());
        const POINT at = link->adapter().GetPoint(CTimeGanttLinkAdapter::start_point);
        EXPECT_EQ(at.x, c.want.x) << c.what;
        EXPECT_EQ(at.y, c.want.y) << c.what;
        EXPECT_EQ(link->route_ends().a.x, c.want.x) << c.what << ": the route starts at the dragged end";
        const std::vector<POINT> line = link->get_link_drag_points();
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(line.front().y, c.want.y) << c.what;
        EXPECT_TRUE(link->OnEndTracking(CTimeGanttLinkAdapter::start_handle, nullptr));
        EXPECT_FALSE(link->is_tracking());
        EXPECT_EQ(link->route_ends().a.x, e.a.x) << c.what << ": back on its bar";
    }
    // Not dragged, the line another window would show is the route: start, lag point, end.
    const std::vector<POINT> line = link->get_link_drag_points();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].x, e.a.x);
    EXPECT_EQ(line[1].x, e.c.x);
    EXPECT_EQ(line[2].x, e.b.x);
    EXPECT_EQ(line[2].y, e.b.y);
}

// Told to read its data again, a link works its route out at the next look at it (its rectangle, its
// drawing); the chart's visibility switch leaves a link hidden until the chart shows its shapes again.
TEST_F(Gantt_page_links, ALinksRouteIsWorkedOutAgainWhenNextLookedAt) {
    const std::optional<Painted_link> painted = paint_a2_b1();
    ASSERT_TRUE(painted);
    const auto [m, link, ta2, tb1, before] = *painted;
    enum Look { rect, drawn, polygon_of_ends };
    for (const Look look : {rect, drawn, polygon_of_ends}) {
        link->place(*tb1, *ta2, m->axis(), nullptr); // routed the wrong way round
        ASSERT_TRUE(link->is_route_valid());
        link->Reload();
        EXPECT_FALSE(link->is_route_valid()) << look;
        switch (look) {
        case rect: {
            const RECT r = link->GetRect();
            EXPECT_LE(r.left, before.a.x) << look;
            break;
        }
        case drawn:
            EXPECT_TRUE(link->CanBeDrawn(nullptr));
            break;
        case polygon_of_ends:
            EXPECT_EQ(link->get_link_drag_points().front().y, before.a.y);
            break;
        }
        EXPECT_TRUE(link->is_route_valid()) << look;
        EXPECT_EQ(link->route_ends().a.y, before.a.y) << look;
        EXPECT_EQ(link->route_ends().b.y, before.b.y) << look;
    }
    // The base shape: shown or hidden as told.
    CShape plain;
    plain.SetVisibilityFlag(false);
    EXPECT_NE(plain.GetShapeFlags() & shape_flags::hidden, 0u);
    plain.SetVisibilityFlag(true);
    EXPECT_EQ(plain.GetShapeFlags() & shape_flags::hidden, 0u);
    // The link sets its hidden flag with it, either way, until the flag is cleared.
    for (const bool visible : {true, false}) {
        link->SetVisibilityFlag(visible);
        EXPECT_NE(link->GetShapeFlags() & shape_flags::hidden, 0u) << visible;
        EXPECT_FALSE(link->CanBeDrawn(nullptr)) << visible;
        link->SetShapeFlags(shape_flags::hidden, false);
        EXPECT_TRUE(link->CanBeDrawn(nullptr)) << visible;
    }
}

// Where a link's ends stand across the rows in the chart's units, as its adapter by time answers
// them: on the facing edges of the two bars' rows (the upper task's far edge, the lower's near one),
// across their middles for a centred drawer kind; an end whose task is not shown stands where the
// adapter holds it.
TEST_F(Gantt_page_links, ALinksEndsStandAcrossTheRowsWhereItsTasksRowsFaceEachOther) {
    paint();
    CGanttDrawManager* m = chart.Manager();
    ASSERT_NE(m, nullptr);
    CGanttLinkDo* down = m->find_link(a2_b1->get_handle()); // A2 above B1
    CGanttLinkDo* up = m->find_link(b2_a1->get_handle());   // B2 below A1
    ASSERT_TRUE(down && up);
    CGanttTaskDo* ta2 = m->find_task(a2->get_handle());
    CGanttTaskDo* tb1 = m->find_task(b1->get_handle());
    CGanttTaskDo* ta1 = m->find_task(a1->get_handle());
    CGanttTaskDo* tb2 = m->find_task(b2->get_handle());
    ASSERT_TRUE(ta2 && tb1 && ta1 && tb2);
    ASSERT_GT(ta2->GetRowExtent(), 0);
    EXPECT_EQ(down->IsStartLinked(), 1);
    EXPECT_EQ(down->IsEndLinked(), 1);
    struct Case {
        CGanttLinkDo* link;
        long drawer;
        CGanttLinkDo::Kind kind;
        double start, end;
    };
    const auto middle = [](CGanttTaskDo* t) {
        const long mid = t->GetRowPos() + t->GetRowExtent() / 2;
        return static_cast<double>(mid);
    };
    const auto far_edge = [](CGanttTaskDo* t) {
        return static_cast<double>(t->GetRowPos() + t->GetRowExtent());
    };
    const auto near_edge = [](CGanttTaskDo* t) { return static_cast<double>(t->GetRowPos()); };
    constexpr long centred = CGanttLinkDo::centred_drawer_kind;
    const CGanttLinkDo::Kind fs = CGanttLinkDo::finish_start, at_rows = CGanttLinkDo::start_start_at_rows;
    const Case cases[] = {
        {down, 0, fs, far_edge(ta2), near_edge(tb1)},
        {up, 0, fs, near_edge(tb2), far_edge(ta1)},
        {down, centred, fs, middle(ta2), middle(tb1)},
        {up, centred, fs, middle(tb2), middle(ta1)},
        // The fifth type keeps to the facing edges of the rows even where the others take the middle.
        {down, centred, at_rows, far_edge(ta2), near_edge(tb1)},
        {up, centred, at_rows, near_edge(tb2), far_edge(ta1)},
        {down, 0, at_rows, far_edge(ta2), near_edge(tb1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drawer " << c.drawer << ", type " << c.kind);
        const CGanttLinkDo::Kind kept = c.link->kind();
        c.link->set_ends(c.link->predecessor(), c.link->successor(), c.kind);
        c.link->SetDrawerKind(c.drawer);
        EXPECT_DOUBLE_EQ(c.link->GetStartRowPos(), c.start);
        EXPECT_DOUBLE_EQ(c.link->GetEndRowPos(), c.end);
        const auto* adapter = dynamic_cast<const CTimeGanttLinkAdapter*>(&c.link->adapter());
        ASSERT_NE(adapter, nullptr);
        EXPECT_DOUBLE_EQ(adapter->GetStartLoc(), c.start);
        EXPECT_DOUBLE_EQ(adapter->GetEndLoc(), c.end);
        c.link->SetDrawerKind(0);
        c.link->set_ends(c.link->predecessor(), c.link->successor(), kept);
    }
    // In the chart's units the ends stand where the route meets the bars' facing edges.
    EXPECT_NEAR(m->convHimetric2DP(down->GetStartRowPos()), down->route_ends().a.y, 1);
    EXPECT_NEAR(m->convHimetric2DP(down->GetEndRowPos()), down->route_ends().b.y, 1);

    // The route as a polygon: A, A and B, B, drawn 125 HIMETRIC apart along time at each end.
    std::vector<POINT> polygon;
    down->FillRoutePolygon(polygon);
    const LONG h = m->convHimetric2DP(125.0);
    ASSERT_GT(h, 0);
    const CGanttLinkDo::Ends& e = down->route_ends();
    ASSERT_EQ(polygon.size(), 4u);
    EXPECT_EQ(polygon[0].x, e.a.x);
    EXPECT_EQ(polygon[1].x, e.a.x - h);
    EXPECT_EQ(polygon[2].x, e.b.x + h);
    EXPECT_EQ(polygon[3].x, e.b.x);
    EXPECT_EQ(polygon[1].y, e.a.y);
    EXPECT_EQ(polygon[2].y, e.b.y);

    // KM0 closed: A2 has no row; the link's start has no task and stands where its adapter holds it,
    // up out of the chart, while its end still stands on B1's near edge.
    chart.Tree().HideChildren(group(0));
    paint();
    ASSERT_EQ(m->find_link(a2_b1->get_handle()), down);
    tb1 = m->find_task(b1->get_handle());
    ASSERT_NE(tb1, nullptr);
    EXPECT_EQ(down->IsStartLinked(), 0);
    EXPECT_EQ(down->GetStartTask(), nullptr);
    EXPECT_DOUBLE_EQ(down->GetStartRowPos(), 0.0);
    EXPECT_DOUBLE_EQ(down->GetEndRowPos(), static_cast<double>(tb1->GetRowPos()));
    const auto& adapter = dynamic_cast<const CTimeGanttLinkAdapter&>(down->adapter());
    EXPECT_DOUBLE_EQ(adapter.GetStartLoc(), m->convDP2Himetric(down->route_ends().a.y));
    EXPECT_LT(adapter.GetStartLoc(), m->convDP2Himetric(chart.ChartArea().top));
    EXPECT_DOUBLE_EQ(adapter.GetEndLoc(), down->GetEndRowPos());

    // Their locations (none on a chart by time) as numbers of two decimals.
    variant from, to;
    down->GetLocationValues(from, to);
    EXPECT_EQ(from.GetType(), variant::vt_number);
    EXPECT_EQ(to.GetType(), variant::vt_number);
}

// A link told to read its data again (4000, or the view moved, or woken) is routed again from its
// bars as they stand; it is drawn while the chart shows links, and while an end of it is dragged.
TEST_F(Gantt_page_links, ALinkToldToReadItsDataAgainIsRoutedFromItsBarsAsTheyStand) {
    const std::optional<Painted_link> painted = paint_a2_b1();
    ASSERT_TRUE(painted);
    const auto [m, link, ta2, tb1, before] = *painted;
    for (const long event :
         {CGanttLinkDo::read_data_event, long{shape_event::view_moved}, long{gantt_event::wake}}) {
        link->place(*tb1, *ta2, m->axis(), nullptr); // routed the wrong way round
        ASSERT_NE(link->route_ends().a.y, before.a.y);
        EXPECT_TRUE(link->OnEvent(event, 0, 0)) << event;
        EXPECT_EQ(link->route_ends().a.x, before.a.x) << event;
        EXPECT_EQ(link->route_ends().a.y, before.a.y) << event;
        EXPECT_EQ(link->route_ends().b.y, before.b.y) << event;
    }
    // With KM0 closed its start has no task: read again, it runs out of the view as the paint put it.
    chart.Tree().HideChildren(group(0));
    paint();
    ASSERT_EQ(m->find_link(a2_b1->get_handle()), link);
    const CGanttLinkDo::Ends out = link->route_ends();
    ASSERT_LT(out.a.y, chart.ChartArea().top);
    ASSERT_EQ(out.c.x, out.a.x) << "no lag yet";
    link->set_lag(2 * 1440); // two days on
    EXPECT_TRUE(link->OnEvent(CGanttLinkDo::read_data_event, 0, 0));
    EXPECT_EQ(link->route_ends().a.x, out.a.x);
    EXPECT_EQ(link->route_ends().a.y, out.a.y);
    EXPECT_EQ(link->route_ends().b.y, out.b.y);
    EXPECT_GT(link->route_ends().c.x, out.a.x) << "the lag read: the lag point stands later";
    link->set_lag(0);
    EXPECT_TRUE(link->CanBeDrawn(nullptr));
    EXPECT_TRUE(link->OnEvent(gantt_event::sleep, 0, 0));
    ASSERT_TRUE(link->OnBeginTracking(CTimeGanttLinkAdapter::start_handle, nullptr));
    EXPECT_TRUE(link->CanBeDrawn(nullptr)) << "dragged";
    ASSERT_TRUE(link->OnEndTracking(CTimeGanttLinkAdapter::start_handle, nullptr));
}

// A link's record ties its two ends to the link connectors of its tasks' bars while the chart shows
// them: a bar's connector lists the records of the links that end on it, a side is attached while its
// task shows, and what the record keeps of a task not shown is what the link places that end by.
TEST_F(Gantt_page_links, ALinksRecordTiesItsEndsToTheConnectorsOfTheBarsShown) {
    const auto painted = paint_a2_b1();
    ASSERT_TRUE(painted);
    CGanttLinkDo* link = painted->link;
    Link_info_pair* record = link->link_record();
    ASSERT_NE(record, nullptr) << "the manager hands the link its record (10506)";
    EXPECT_EQ(record->link, link);
    const auto listed = [](const CGanttTaskDo* task, const Link_info_pair* r) {
        const auto& records = task->GetLinkConnector().records();
        return std::count(records.begin(), records.end(), r);
    };
    EXPECT_EQ(record->start_connector, &painted->from->GetLinkConnector());
    EXPECT_EQ(record->end_connector, &painted->to->GetLinkConnector());
    EXPECT_EQ(record->flags & 0x6u, 0x6u) << "both sides attached";
    EXPECT_EQ(listed(painted->from, record), 1);
    EXPECT_EQ(listed(painted->to, record), 1);
    EXPECT_EQ(link->GetStartTask(), painted->from);
    EXPECT_EQ(link->GetEndTask(), painted->to);
    EXPECT_EQ(record->start_side.start_date, painted->from->data().start) << "copied while shown";

    // KM0 closed: A2's bar goes, and with it its connector; the start side is detached, and the record
    // keeps A2's dates and where it stands in the rows' order (before B1).
    chart.Tree().HideChildren(group(0));
    paint();
    ASSERT_EQ(chart.Manager()->find_link(a2_b1->get_handle()), link);
    EXPECT_EQ(record->start_connector, nullptr);
    EXPECT_EQ(record->flags & 0x6u, 0x4u) << "only the end attached";
    EXPECT_EQ(link->GetStartTask(), nullptr);
    EXPECT_EQ(record->start_side.start_date, vq_date(2027, 1, 1) + 3 * 1440);
    EXPECT_LT(record->get_start_index_pos(), record->get_end_index_pos());
    EXPECT_EQ(link->route_flags() & CGanttLinkDo::start_from_data, CGanttLinkDo::start_from_data);

    // Open again: attached to A2's new bar.
    chart.Tree().ShowChildren(group(0));
    paint();
    const CGanttTaskDo* from = chart.Manager()->find_task(a2->get_handle());
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(record->start_connector, &from->GetLinkConnector());
    EXPECT_EQ(listed(from, record), 1);
    EXPECT_EQ(record->flags & 0x6u, 0x6u);

    // A side let go while its connector stays (its bar out of the chart for a while) is attached
    // again at the next route, and listed once.
    record->flags &= ~Link_info_pair::flag_start_shown;
    EXPECT_EQ(link->GetStartTask(), nullptr);
    link->InvalidateRoute();
    paint();
    EXPECT_EQ(record->flags & 0x6u, 0x6u);
    EXPECT_EQ(listed(from, record), 1);
    EXPECT_EQ(link->GetStartTask(), from);
}

// Event 10509 attaches a side of the record to a connector or detaches sides by its flags; a record is
// listed once in a connector whatever was asked before; a connector that goes lets its records go.
TEST_F(Gantt_page_links, TheConnectorEventAttachesAndDetachesTheRecordsSides) {
    const auto painted = paint_a2_b1();
    ASSERT_TRUE(painted);
    CGanttLinkDo* link = painted->link;
    Link_info_pair& record = *link->link_record();
    struct Case {
        const char* what;
        bool with_connector;
        long flags;
        bool start_attached, end_attached;
        long listed; // how often the new connector lists the record
    };
    const Case cases[] = {
        {"detach the start", false, 1, false, true, 0},
        {"detach the end too", false, 2, false, false, 0},
        {"attach the start", true, 1, true, false, 1},
        {"attach the start again: listed once", true, 1, true, false, 1},
        {"attach the end", true, 0, true, true, 2},
        {"detach both", false, 3, false, false, 0},
    };
    auto connector = std::make_unique<Link_connector>();
    for (const Case& c : cases) {
        EXPECT_TRUE(link->OnEvent(gantt_event::link_connector,
                                  c.with_connector ? reinterpret_cast<long>(connector.get()) : 0, c.flags))
            << c.what;
        EXPECT_FALSE(link->is_route_valid()) << c.what;
        EXPECT_EQ((record.flags & Link_info_pair::flag_start_shown) != 0, c.start_attached) << c.what;
        EXPECT_EQ((record.flags & Link_info_pair::flag_end_shown) != 0, c.end_attached) << c.what;
        const long listed = std::count(connector->records().begin(), connector->records().end(), &record);
        EXPECT_EQ(listed, c.listed) << c.what;
    }
    // The painted bars' connectors no longer list the record.
    EXPECT_TRUE(painted->from->GetLinkConnector().records().empty());
    link->AttachToConnector(*connector, 1);
    connector.reset(); // goes: the record's start forgets it
    EXPECT_EQ(record.start_connector, nullptr);
    EXPECT_EQ(record.flags & Link_info_pair::flag_start_shown, 0u);
    // The next route attaches both ends to the bars shown again.
    paint();
    EXPECT_EQ(record.start_connector, &chart.Manager()->find_task(a2->get_handle())->GetLinkConnector());
    EXPECT_EQ(record.end_connector, &chart.Manager()->find_task(b1->get_handle())->GetLinkConnector());
}

// A drag of an end takes that end off its task (the record's drag bit set, its connector left) and the
// end follows the adapter; the drag's end clears the bit, and the next route puts the end back on its
// bar. A link without a record is hidden: its route stays as it was and it is not drawn.
TEST_F(Gantt_page_links, ADraggedEndLeavesItsTaskAndALinkWithoutARecordIsHidden) {
    const auto painted = paint_a2_b1();
    ASSERT_TRUE(painted);
    CGanttLinkDo* link = painted->link;
    Link_info_pair& record = *link->link_record();
    for (const long handle : {CTimeGanttLinkAdapter::start_handle, CTimeGanttLinkAdapter::end_handle}) {
        const bool start = handle == CTimeGanttLinkAdapter::start_handle;
        const CGanttLinkDo::Ends before = link->route_ends();
        ASSERT_TRUE(link->OnBeginTracking(handle, nullptr));
        EXPECT_EQ(record.flags & (start ? 0x40u : 0x80u), start ? 0x40u : 0x80u);
        EXPECT_EQ(start ? record.start_connector : record.end_connector, nullptr);
        EXPECT_EQ(start ? link->GetStartTask() : link->GetEndTask(), nullptr);
        ASSERT_TRUE(link->Track(0, 40, handle, nullptr));
        const CGanttLinkDo::Ends moved = link->route_ends();
        const POINT was = start ? before.a : before.b, now = start ? moved.a : moved.b;
        EXPECT_EQ(now.y, was.y + 40) << "the dragged end follows the mouse";
        EXPECT_EQ(start ? moved.b.x : moved.a.x, start ? before.b.x : before.a.x) << "the other end stays";
        paint(); // a repaint mid-drag leaves the dragged end off its task
        EXPECT_EQ(start ? record.start_connector : record.end_connector, nullptr);
        ASSERT_TRUE(link->OnEndTracking(handle, nullptr));
        EXPECT_EQ(record.flags & 0xC0u, 0u);
        const CGanttLinkDo::Ends back = link->route_ends();
        EXPECT_EQ(back.a.x, before.a.x);
        EXPECT_EQ(back.a.y, before.a.y);
        EXPECT_EQ(back.b.y, before.b.y);
        EXPECT_EQ(record.flags & 0x6u, 0x6u) << "both on their bars again";
    }
    // Taken its record (10506 with none), the link is hidden and keeps its last points.
    const CGanttLinkDo::Ends last = link->route_ends();
    ASSERT_TRUE(link->OnEvent(gantt_event::link_pair, 0, 0));
    EXPECT_EQ(record.link, nullptr);
    EXPECT_FALSE(link->CanBeDrawn(nullptr));
    EXPECT_TRUE(link->is_hidden());
    EXPECT_EQ(link->route_ends().a.x, last.a.x);
    EXPECT_EQ(link->route_ends().b.y, last.b.y);
    EXPECT_FALSE(link->OnBeginTracking(CTimeGanttLinkAdapter::start_handle, nullptr)) << "no record, no drag";
    link->OnEndTracking(CTimeGanttLinkAdapter::start_handle, nullptr);
    ASSERT_TRUE(link->OnEvent(gantt_event::link_pair, reinterpret_cast<long>(&record), 0));
    EXPECT_TRUE(link->CanBeDrawn(nullptr));
}

} // namespace
