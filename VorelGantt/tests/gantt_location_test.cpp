// A Gantt column by location: the chart template of the column sets location mode (9509), the bars
// run from their activities' start to end chainage, a drag runs the location-change script (9007) with
// the chainages reached, and the links are routed through the location adapter.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CLocationGanttLinkAdapter.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "figura/CGLocLinRect.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/date_time_span.h"
#include "vqcore/vq_number.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using gantt_test::ink_in;
using gantt_test::near_colour;
using gantt_test::route_drawn;
using gantt_test::share_in;

constexpr const char* by_location = "GanttChartByLocation";

// A site with locations at chainages 0, 500, 1000 and 2000 and three activities over them: A from 0 to
// 500, B from 1000 back to 500 (it runs down the chainage), C a milestone at 2000. The Gantt column
// names the chart template "GanttChartByLocation", which sets location mode.
class Gantt_by_location : public gantt_test::Gantt_sheet_fixture {
protected:
    Gantt_by_location() : Gantt_sheet_fixture(220) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        qType* location_type = engine.create_type(0x40400230, "Location");
        location_type->add_property("Name", variant::vt_string);
        location_type->add_property("Chainage", variant::vt_number);
        activity->add_property("StartLocation", variant::vt_item);
        activity->add_property("EndLocation", variant::vt_item);
        activity->add_property("From", variant::vt_number);
        activity->add_property("To", variant::vt_number);
        add_link_type(0x40400231);
        qType* site_type = engine.create_type(0x40400232, "Site");
        site_type->add_collection("Activities", activity_code);
        site_type->add_collection("Locations", 0x40400230);
        site_type->add_collection("Links", 0x40400231);
        site = engine.create_item(thread, site_type);
        for (const double chainage : {0.0, 500.0, 1000.0, 2000.0}) {
            qItem* l = site->get_collection("Locations")->CreateNewElement(thread);
            l->SetProperty(thread, "Name", variant(("L" + std::to_string(static_cast<int>(chainage))).c_str()));
            l->SetProperty(thread, "Chainage", variant(vq_number(chainage, 2)));
            locations.push_back(l);
        }
        const auto placed = [&](const char* text, int from, int to) {
            qItem* item = site->get_collection("Activities")->CreateNewElement(thread);
            item->set_property(thread, name, variant(text));
            item->SetProperty(thread, "StartLocation", variant(locations[from]));
            item->SetProperty(thread, "EndLocation", variant(locations[to]));
            return item;
        };
        a = placed("A", 0, 1);
        b = placed("B", 2, 1);
        c = placed("C", 3, 3);
        chart = add_template(by_location);
        add_field(chart, "9509", "1");
        show(site, {a, b, c}, by_location);
    }
    CGanttTaskDo* task(qItem* item) { return manager()->find_task(item->get_handle()); }
    double number(const qItem* item, const char* property) {
        variant v;
        return item->GetProperty(thread, property, v) ? Var2Double(v) : -1.0;
    }
    std::string text(const qItem* item, const char* property) {
        variant v;
        return item->GetProperty(thread, property, v) && v.GetType() == variant::vt_string ? v.GetString().str()
                                                                                          : std::string();
    }

    qItem* chart = nullptr;
    std::vector<qItem*> locations;
    qItem *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Gantt_by_location, TheBarsRunOverTheChainagesOfTheirLocations) {
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->chart_template_name(), by_location) << "the column's own template";
    ASSERT_TRUE(m->IsLocationMode());
    EXPECT_EQ(m->GetHorzAxeMode(), 2) << "location along x";
    EXPECT_TRUE(m->IsTimeHorizontal());
    long x = -1, y = -1;
    m->get_range_in_speciific_units(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2000L, 0L)) << "the project's locations span 0 to 2000";
    const vorel_gantt::Time_axis& axis = m->axis();
    EXPECT_EQ(axis.at_location(0.0), container().get_rect().left + vorel_gantt::axis_pad);
    EXPECT_EQ(axis.at_location(2000.0), container().get_rect().right - vorel_gantt::axis_pad);
    struct Case {
        const char* what;
        qItem* item;
        double from, to;        // the bar's stretch
        std::int32_t keys[2];   // its order keys
        bool milestone;
    } cases[] = {
        {"A: 0 to 500", a, 0, 500, {0, 50000}, false},
        {"B runs down the chainage: the same stretch, keys of the smaller first", b, 500, 1000, {50000, 100000}, false},
        {"C: a milestone at 2000", c, 2000, 2000, {200000, 200000}, true},
    };
    for (const Case& k : cases) {
        CGanttTaskDo* t = task(k.item);
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_FALSE(t->IsTimeMode()) << k.what;
        EXPECT_EQ(t->IsMilestone(), k.milestone) << k.what;
        const RECT r = t->GetRect();
        if (k.milestone) {
            EXPECT_EQ((r.left + r.right) / 2, axis.at_location(k.from)) << k.what << ": centred on its chainage";
        } else {
            EXPECT_EQ(r.left, axis.at_location(k.from)) << k.what;
            EXPECT_EQ(r.right, axis.at_location(k.to)) << k.what;
        }
        EXPECT_EQ(t->GetStartKey(), k.keys[0]) << k.what;
        EXPECT_EQ(t->GetEndKey(), k.keys[1]) << k.what;
        variant v;
        ASSERT_TRUE(t->getProperty(gantt_property::start_location, v, nullptr, nullptr));
        EXPECT_DOUBLE_EQ(Var2Double(v), k.item == b ? 1000.0 : k.from) << k.what << ": where it starts";
    }
    // The keys take the whole part of a chainage, a hundred times.
    EXPECT_EQ(CGanttTaskDo::location_key(250.75), 25000);
    EXPECT_EQ(CGanttTaskDo::location_key(-0.5), 0);
    EXPECT_EQ(vorel_gantt::chainage_text(1250.5), "1+250.50");
    EXPECT_EQ(vorel_gantt::chainage_text(75), "0+075");

    // An activity without locations has no bar.
    b->SetProperty(thread, "StartLocation", variant());
    b->SetProperty(thread, "EndLocation", variant());
    paint();
    const RECT none = task(b)->GetRect();
    EXPECT_TRUE(::IsRectEmpty(&none)) << "no locations: no bar";
}

TEST_F(Gantt_by_location, ADragRunsTheLocationChangeScriptWithTheChainagesReached) {
    // The task template reads the stretch from the activity's own numbers, and the chart's 9007
    // writes them back, noting what it was handed.
    qItem* task_template = add_template(CGanttDrawManager::task_template);
    add_field(task_template, "10110", "self.From");
    add_field(task_template, "10111", "self.To");
    qItem* faded = add_field(task_template, "9100", "0");
    add_field(chart, "9007",
              "self.From = param_Location1\nself.To = param_Location2\nself.Name = \"moved\"");
    b->SetProperty(thread, "From", variant(vq_number(1000.0, 2)));
    b->SetProperty(thread, "To", variant(vq_number(500.0, 2)));
    thread->commit_transaction();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(task(b), nullptr);
    const RECT bar = task(b)->GetRect();
    const LONG mid_y = (bar.top + bar.bottom) / 2, mid_x = (bar.left + bar.right) / 2;
    const LONG dx = 37;
    const double delta = m->axis().location_for(dx);
    ASSERT_GT(delta, 0.0);
    const auto h = [](double v) { return vorel_gantt::to_hundredths(v); };
    struct Case {
        const char* what;
        POINT press;
        double from, to; // what the activity holds after the drag
    } cases[] = {
        {"the body moves both", POINT{mid_x, mid_y}, h(1000 + delta), h(500 + delta)},
        // B runs down the chainage: its bar's left end is its end location.
        {"the left end moves the smaller chainage", POINT{bar.left, mid_y}, 1000, h(500 + delta)},
        {"the right end moves the greater", POINT{bar.right, mid_y}, h(1000 + delta), 500},
    };
    for (const Case& k : cases) {
        const std::size_t steps = thread->undo_steps();
        table.on_left_button_down(POINT{mid_x, mid_y}, {});
        table.on_left_button_up(POINT{mid_x, mid_y});
        paint();
        b->SetProperty(thread, "Name", variant("B"));
        thread->commit_transaction();
        const std::size_t named = thread->undo_steps();
        table.on_left_button_down(k.press, {});
        table.on_mouse_move(POINT{k.press.x + dx / 2, k.press.y}, true);
        table.on_mouse_move(POINT{k.press.x + dx, k.press.y}, true);
        table.on_left_button_up(POINT{k.press.x + dx, k.press.y});
        EXPECT_DOUBLE_EQ(number(b, "From"), k.from) << k.what;
        EXPECT_DOUBLE_EQ(number(b, "To"), k.to) << k.what;
        EXPECT_EQ(text(b, "Name"), "moved") << k.what << ": the script ran";
        EXPECT_EQ(thread->undo_steps(), named + 1) << k.what << ": one undo step";
        ASSERT_TRUE(thread->undo());
        EXPECT_DOUBLE_EQ(number(b, "From"), 1000.0) << k.what << ": undone";
        EXPECT_DOUBLE_EQ(number(b, "To"), 500.0) << k.what << ": undone";
        ASSERT_TRUE(thread->undo()); // the name
        EXPECT_EQ(thread->undo_steps(), steps);
        paint();
    }

    // Escape mid-drag puts the chainages back and leaves nothing to undo.
    const std::size_t before = thread->undo_steps();
    table.on_left_button_down(POINT{mid_x, mid_y}, {});
    table.on_mouse_move(POINT{mid_x + dx, mid_y}, true);
    EXPECT_NE(number(b, "From"), 1000.0) << "written as the mouse goes";
    EXPECT_TRUE(table.on_key_down(VK_ESCAPE, {}));
    table.on_left_button_up(POINT{mid_x + dx, mid_y});
    EXPECT_DOUBLE_EQ(number(b, "From"), 1000.0);
    EXPECT_DOUBLE_EQ(number(b, "To"), 500.0);
    EXPECT_EQ(thread->undo_steps(), before);
    EXPECT_FALSE(thread->has_open_transaction());

    // A faded bar is refused: no script runs, nothing changes.
    faded->SetProperty(thread, "Expression", variant("1"));
    thread->commit_transaction();
    paint();
    const std::size_t refused = thread->undo_steps();
    task(b)->bind_template();
    EXPECT_FALSE(m->begin_drag(b->get_handle(), 1, POINT{0, 0}));
    table.on_left_button_down(POINT{mid_x, mid_y}, {});
    table.on_mouse_move(POINT{mid_x + dx, mid_y}, true);
    table.on_left_button_up(POINT{mid_x + dx, mid_y});
    EXPECT_DOUBLE_EQ(number(b, "From"), 1000.0);
    EXPECT_EQ(text(b, "Name"), "B") << "the script never ran";
    EXPECT_EQ(thread->undo_steps(), refused);
}

TEST_F(Gantt_by_location, LinksAreRoutedThroughTheLocationAdapter) {
    qItem* ab = site->get_collection("Links")->CreateNewElement(thread);
    ab->SetProperty(thread, "Predecessor", variant(a));
    ab->SetProperty(thread, "Successor", variant(c));
    ab->SetProperty(thread, "Kind", variant("FS"));
    ab->SetProperty(thread, "Lag", variant(date_time_span(6 * 540))); // a lag is of time: not drawn here
    thread->commit_transaction();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttLinkDo* link = m->find_link(ab->get_handle());
    ASSERT_NE(link, nullptr);
    auto* adapter = dynamic_cast<CLocationGanttLinkAdapter*>(&link->adapter());
    ASSERT_NE(adapter, nullptr) << "a chart by location routes its links through the location adapter";
    const CGanttLinkDo::Ends& e = link->route_ends();
    EXPECT_EQ(e.c.x, e.a.x) << "no lag point along chainages";
    // The adapter holds the ends as chainage and row position, and gives them back in pixels.
    const double pixel = m->axis().loc_length / (m->axis().hi - m->axis().lo);
    EXPECT_NEAR(adapter->GetLocLinPoint(CTimeGanttLinkAdapter::start_point).location, 500.0, pixel)
        << "from A's finish at 500";
    EXPECT_EQ(adapter->GetPoint(CTimeGanttLinkAdapter::start_point).x, e.a.x);
    EXPECT_EQ(adapter->GetPoint(CTimeGanttLinkAdapter::end_point).y, e.b.y);
    EXPECT_DOUBLE_EQ(adapter->GetLocLinPoint(CTimeGanttLinkAdapter::start_point).linear, e.a.y);
    // A dragged end moves in chainage; the middle point follows the start.
    adapter->set_initial_tracking_position_for_link_start(e.a);
    adapter->MoveOnDistance(CTimeGanttLinkAdapter::start_handle, 10, 4);
    EXPECT_EQ(adapter->GetPoint(CTimeGanttLinkAdapter::start_point).x, e.a.x + 10);
    EXPECT_EQ(adapter->GetPoint(CTimeGanttLinkAdapter::start_point).y, e.a.y + 4);
    EXPECT_DOUBLE_EQ(adapter->GetLocLinPoint(CTimeGanttLinkAdapter::middle_point).location,
                     adapter->GetLocLinPoint(CTimeGanttLinkAdapter::start_point).location);
    adapter->end_tracking();

    // The creator of draw object 62 asks the manager's mode too.
    std::unique_ptr<CShape> made(vorel_gantt::create_vorel_gantt_link(m));
    auto* made_link = dynamic_cast<CGanttLinkDo*>(made.get());
    ASSERT_NE(made_link, nullptr);
    EXPECT_NE(dynamic_cast<CLocationGanttLinkAdapter*>(&made_link->adapter()), nullptr);
}

// A link to an activity without a row (filtered out of the sheet) stands at that activity's chainage
// along, as its bar would, whether or not its bar was shown before; its end has no task and its
// location values are the chainages of its two ends.
TEST_F(Gantt_by_location, ALinkToAnActivityWithoutARowStandsAtItsChainage) {
    qItem* ac = site->get_collection("Links")->CreateNewElement(thread);
    ac->SetProperty(thread, "Predecessor", variant(a));
    ac->SetProperty(thread, "Successor", variant(c));
    ac->SetProperty(thread, "Kind", variant("FS"));
    thread->commit_transaction();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttLinkDo* link = m->find_link(ac->get_handle());
    ASSERT_NE(link, nullptr);
    const LONG at_c = m->axis().at_location(2000.0);
    ASSERT_NE(task(c), nullptr);
    EXPECT_EQ(link->route_ends().b.x, task(c)->GetRect().left) << "shown: on C's milestone";
    EXPECT_EQ(link->IsEndLinked(), 1);
    sheet.rows.erase(sheet.rows.begin() + 2); // C's row
    paint();
    ASSERT_EQ(m->find_link(ac->get_handle()), link);
    EXPECT_EQ(m->find_task(c->get_handle()), nullptr);
    EXPECT_EQ(link->IsEndLinked(), 0);
    EXPECT_EQ(link->route_ends().b.x, at_c) << "not shown: still at C's chainage";
    variant from, to;
    link->GetLocationValues(from, to);
    EXPECT_DOUBLE_EQ(Var2Double(from), 500.0) << "A's finish";
    EXPECT_DOUBLE_EQ(Var2Double(to), 2000.0) << "C";
}

// The painted column, looked at where the layout puts things: the header's tick at each location's
// chainage with its label beside it, each bar in its colour over the stretch of its locations (B the same
// way though it runs down the chainage) and clear of the stretch beyond, the milestone's diamond on its
// chainage, and the link along its route.
TEST_F(Gantt_by_location, ThePictureShowsTheChainages) {
    qItem* ab = site->get_collection("Links")->CreateNewElement(thread);
    ab->SetProperty(thread, "Predecessor", variant(a));
    ab->SetProperty(thread, "Successor", variant(b));
    ab->SetProperty(thread, "Kind", variant("FS"));
    thread->commit_transaction();
    const RECT whole = all();
    FillRect(shot.dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paint();
    paint(); // the links are laid with the bars they join
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const auto shown = picture("gantt_by_location");
    ASSERT_NE(shown, nullptr);
    const vorel_gantt::Time_axis& axis = m->axis();
    const Gantt_settings& s = m->settings();

    const Graphics_rows& rows = m->laid_rows();
    ASSERT_GT(rows.header_end - rows.header_start, 14);
    for (const double chainage : {0.0, 500.0, 1000.0, 2000.0}) {
        const std::int32_t x = axis.at_location(chainage);
        const RECT tick{x, rows.header_end - 3, x + 1, rows.header_end - 1};
        EXPECT_GT(ink_in(*shown, tick), 0) << "the tick at " << chainage;
        if (chainage < 2000.0) { // the last one has no room for its label
            const RECT label{x + 3, rows.header_start + 2, x + 40, rows.header_start + 15};
            EXPECT_GT(ink_in(*shown, label), 5) << "the label beside " << chainage;
        }
    }

    struct Case {
        const char* what;
        qItem* item;
        double from, to;
    } bars[] = {
        {"A over 0 to 500", a, 0, 500},
        {"B over 500 to 1000, though it runs down the chainage", b, 500, 1000},
    };
    for (const Case& k : bars) {
        CGanttTaskDo* t = task(k.item);
        ASSERT_NE(t, nullptr) << k.what;
        const RECT r = t->GetRect();
        const std::int32_t from = axis.at_location(k.from), to = axis.at_location(k.to);
        const RECT inside{from + 2, r.top + 2, to - 2, r.bottom - 2};
        EXPECT_GT(share_in(*shown, inside, s.bar_colour), 0.6) << k.what;
        const RECT before{from - 12, r.top + 2, from - 2, r.bottom - 2};
        const RECT after{to + 2, r.top + 2, to + 12, r.bottom - 2};
        EXPECT_EQ(share_in(*shown, before, s.bar_colour), 0.0) << k.what << ": nothing before its start";
        EXPECT_EQ(share_in(*shown, after, s.bar_colour), 0.0) << k.what << ": nothing after its end";
    }

    CGanttTaskDo* milestone = task(c);
    ASSERT_NE(milestone, nullptr);
    const RECT r = milestone->GetRect();
    const std::int32_t x = axis.at_location(2000.0), y = (r.top + r.bottom) / 2;
    EXPECT_TRUE(near_colour(shown->at(x, y), s.milestone_colour)) << "the diamond on 2000";
    const int half = (r.bottom - r.top) / 2;
    EXPECT_FALSE(near_colour(shown->at(x - half + 1, r.top + 1), s.milestone_colour))
        << "a diamond, not a box";

    CGanttLinkDo* link = m->find_link(ab->get_handle());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(route_drawn(*shown, link->get_route(), s.link_colour)) << "the link from A to B";
}

} // namespace

namespace {

// Event 10613 gives an activity's task the position a drag elsewhere tracks: from then on it reports
// those dates and chainages (its order keys and properties follow them) and shows no progress.
TEST_F(Gantt_by_location, ATrackedPositionStandsForTheActivitysOwnForGood) {
    paint();
    CGanttTaskDo* t = task(a);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsTracking());
    EXPECT_FALSE(t->OnEvent(gantt_event::summary_values, 0, 0)) << "no record, nothing tracked";
    Gantt_summary_values tracked;
    tracked.start = vq_date(2027, 5, 3);
    tracked.finish = vq_date(2027, 5, 10);
    tracked.first = 1500.0;
    tracked.second = 750.0;
    ASSERT_TRUE(t->OnEvent(gantt_event::summary_values, reinterpret_cast<long>(&tracked), 1));
    tracked.first = -1.0; // the task keeps its own copy
    EXPECT_TRUE(t->IsTracking());
    EXPECT_FALSE(t->is_summary_bar()) << "an activity's task is no group summary";
    EXPECT_EQ(t->GetStartDate(), vq_date(2027, 5, 3));
    EXPECT_EQ(t->GetEndDate(), vq_date(2027, 5, 10));
    EXPECT_DOUBLE_EQ(t->GetStartLocation(), 1500.0);
    EXPECT_DOUBLE_EQ(t->GetEndLocation(), 750.0);
    EXPECT_EQ(t->GetStartKey(), 75000) << "the smaller chainage first";
    EXPECT_EQ(t->GetEndKey(), 150000);
    EXPECT_FALSE(t->IsProgressVisible());
    variant v;
    ASSERT_TRUE(t->getProperty(gantt_property::start_location, v, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(Var2Double(v), 1500.0);

    // Its activity's data read again does not take the tracked position back.
    t->ReadData();
    EXPECT_DOUBLE_EQ(t->GetStartLocation(), 1500.0);
    EXPECT_DOUBLE_EQ(t->data().start_location, 1500.0);
    EXPECT_EQ(t->GetEndDate(), vq_date(2027, 5, 10));
}

} // namespace

namespace {

// By location the bar's primitive is a location-linear rectangle: along the chart from its start to
// its end chainage, across the rows as the rows set it (10500, 10501). A step of a drag moves the
// chainages it names through the location-change script; a faded bar, or a kind of step that moves
// nothing, changes nothing.
TEST_F(Gantt_by_location, TheBarsLocationRectangleFollowsItsChainagesAndADragStepWritesThem) {
    qItem* task_template = add_template(CGanttDrawManager::task_template);
    add_field(task_template, "10110", "self.From");
    add_field(task_template, "10111", "self.To");
    add_field(task_template, "8060", "1"); // a fixed range, which a chart by location does not use
    qItem* faded = add_field(task_template, "9100", "0");
    add_field(chart, "9007", "self.From = param_Location1\nself.To = param_Location2\nself.Name = \"moved\"");
    const auto reset = [&] {
        b->SetProperty(thread, "From", variant(vq_number(1000.0, 2)));
        b->SetProperty(thread, "To", variant(vq_number(500.0, 2)));
        b->SetProperty(thread, "Name", variant("B"));
        thread->commit_transaction();
    };
    reset();
    paint();
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    CGanttTaskDo* t = task(b);
    ASSERT_NE(t, nullptr);
    CMultiLayerCalcObject& calc = t->calculator();
    ASSERT_EQ(calc.GetRectCount(), 1) << "one primitive, no time-location rectangles";
    EXPECT_EQ(calc.GetPrimitiveKind(0), 41);
    EXPECT_EQ(calc.GetCalcFlags() & 3, 3);
    const CGLocLinRect* bar = calc.GetLocLinRect(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->GetLocStart(), 1000.0) << "B runs down the chainage";
    EXPECT_DOUBLE_EQ(bar->GetLocExtent(), -500.0);
    EXPECT_FALSE(t->UsesFixedRange());

    // Across the rows as the rows set it; the logical rectangle through the chart's axis.
    ASSERT_TRUE(t->OnEvent(gantt_event::set_row_extent, 150, 12));
    EXPECT_DOUBLE_EQ(bar->GetLinStart(), 150.0);
    EXPECT_DOUBLE_EQ(bar->GetLinExtent(), 12.0);
    ASSERT_TRUE(t->OnEvent(gantt_event::shift_across_rows, -10, 0));
    EXPECT_DOUBLE_EQ(bar->GetLinStart(), 140.0);
    EXPECT_DOUBLE_EQ(bar->GetLinExtent(), 12.0);
    RECT logical{};
    ASSERT_TRUE(calc.GetLogicalRect(0, logical));
    const vorel_gantt::Time_axis& axis = m->axis();
    EXPECT_EQ(logical.left, axis.at_location(500.0));
    EXPECT_EQ(logical.right, axis.at_location(1000.0));
    EXPECT_EQ(logical.top, 140);
    EXPECT_EQ(logical.bottom, 152);

    // A step of each kind, from the bar's chainages 1000 .. 500, at position p or by distance d.
    const auto h = [](double v) { return vorel_gantt::to_hundredths(v); };
    const auto at = [&](long x) {
        double location = 0.0, linear = 0.0;
        vorel::Draw2LocLinear(m, x, 0, location, linear);
        return location;
    };
    const long p = axis.at_location(700.0), d = 37;
    const double delta = at(d) - at(0);
    ASSERT_GT(delta, 0.0);
    struct Case {
        const char* what;
        long kind;
        double from, to; // what the activity holds afterwards
        bool moved;
    } cases[] = {
        {"1 moves both", 1, h(1000 + delta), h(500 + delta), true},
        {"16 moves both", 16, h(1000 + delta), h(500 + delta), true},
        {"17 sets the start", 17, h(at(p)), 500, true},
        {"18 sets the end", 18, 1000, h(at(p)), true},
        {"19 sets the end", 19, 1000, h(at(p)), true},
        {"22 sets the end", 22, 1000, h(at(p)), true},
        {"20 moves nothing", 20, 1000, 500, false},
        {"0 moves nothing", 0, 1000, 500, false},
    };
    for (const Case& k : cases) {
        reset();
        t->ReadData();
        EXPECT_EQ(t->ChangePosition(k.kind, p, d, nullptr), k.moved) << k.what;
        EXPECT_DOUBLE_EQ(number(b, "From"), k.from) << k.what;
        EXPECT_DOUBLE_EQ(number(b, "To"), k.to) << k.what;
        EXPECT_EQ(text(b, "Name"), k.moved ? "moved" : "B") << k.what << ": the script ran, or not";
        if (k.moved)
            EXPECT_DOUBLE_EQ(t->calculator().GetLocLinRect(0)->GetLocStart(), k.from)
                << k.what << ": read again";
    }

    // Placed on a rectangle: its left edge is both chainages.
    reset();
    t->SetRect(RECT{static_cast<LONG>(p), 10, static_cast<LONG>(p + 50), 20});
    EXPECT_DOUBLE_EQ(number(b, "From"), h(at(p)));
    EXPECT_DOUBLE_EQ(number(b, "To"), h(at(p)));
    EXPECT_DOUBLE_EQ(t->GetStartLocation(), h(at(p))) << "read again";

    // A faded bar is refused.
    reset();
    faded->SetProperty(thread, "Expression", variant("1"));
    thread->commit_transaction();
    t->bind_template();
    t->ReadData();
    EXPECT_FALSE(t->ChangePosition(1, p, d, nullptr));
    EXPECT_DOUBLE_EQ(number(b, "From"), 1000.0);
    EXPECT_EQ(text(b, "Name"), "B") << "the script never ran";

    // Bound again, the faded task carries shape flag 1; it is drawn whatever its flags say.
    t->set_item(0);
    EXPECT_EQ(t->GetShapeFlags() & 1u, 0u);
    t->set_item(b->get_handle());
    EXPECT_EQ(t->GetShapeFlags() & 1u, 1u);
    t->SetShapeFlags(shape_flags::hidden, true);
    EXPECT_TRUE(t->CanBeDrawn(nullptr));
    t->SetShapeFlags(shape_flags::hidden, false);
}

// The bars' corners: the chart's percentage (9500) of the thinner of the bar's thickness and half its
// length, truncated, taken again when the bar is laid out and when the chart tells its shapes.
TEST_F(Gantt_by_location, TheCornerRadiusIsAShareOfTheThicknessOrHalfTheLength) {
    add_field(chart, "9500", "45");
    thread->commit_transaction();
    paint();
    CGanttTaskDo* t = task(a);
    ASSERT_NE(t, nullptr);
    const auto radius_of = [](const RECT& r) {
        const long thickness = r.bottom - r.top, length = r.right - r.left;
        return static_cast<long>(45.0 * std::min<double>(thickness, length * 0.5) * 0.01);
    };
    const RECT r = t->GetRect();
    ASSERT_GT(r.right - r.left, 2 * (r.bottom - r.top));
    EXPECT_EQ(t->GetCornerRadius(), radius_of(r));
    EXPECT_TRUE(t->IsRoundedBar());
    ASSERT_TRUE(t->OnEvent(gantt_event::set_row_extent, r.top, 40));
    EXPECT_EQ(t->GetCornerRadius(), 18) << "45 % of 40";
    ASSERT_TRUE(t->OnEvent(gantt_event::set_row_extent, r.top, 0));
    EXPECT_EQ(t->GetCornerRadius(), 0) << "a bar of no thickness";
    EXPECT_FALSE(t->IsRoundedBar());
    // A bar shorter than twice its thickness: half its length counts.
    t->place(RECT{r.left, r.top, r.left + 30, r.top + 40});
    EXPECT_EQ(t->GetCornerRadius(), 6) << "45 % of 15";
    for (const long code : {51L, 101L, 10009L}) {
        t->CEntityDrawObject::SetRect(RECT{r.left, r.top, r.left + 100, r.top + 20});
        EXPECT_EQ(t->GetCornerRadius(), 6) << code << ": not yet";
        t->OnEvent(code, 0, 0);
        EXPECT_EQ(t->GetCornerRadius(), 9) << code << ": 45 % of 20";
        t->place(RECT{r.left, r.top, r.left + 30, r.top + 40});
    }
}

} // namespace
