// The plug-in's pieces on their own: the task tracker's hit codes and link handles, the fade scale,
// the link routes and the kinds read from link items.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CPointerToolGantt.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/CWFTaskTracker.h"
#include "VorelGantt/CXBreaksNew.h"
#include "vqkernel/CCalendarCalculator.h"

#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class Test_task : public CWFTaskDo {
public:
    Test_task(bool horizontal, bool forward, bool milestone)
        : CWFTaskDo(nullptr, nullptr), h(horizontal), f(forward) {
        m_data.milestone = milestone;
        place(RECT{100, 40, 200, 60});
    }
    bool IsHorizontal() const override { return h; }
    bool IsScaleForward() const override { return f; }
    bool h, f;
};

} // namespace

TEST(TaskTracker, OnlyTheEndsAlongTheTimeAxisStretch) {
    struct Case {
        const char* what;
        bool horizontal, milestone;
        POINT at;
        long code;
    } cases[] = {
        {"body", true, false, {150, 50}, 1},
        {"top edge moves", true, false, {150, 40}, 1},
        {"bottom edge moves", true, false, {150, 60}, 1},
        {"start end", true, false, {100, 50}, 17},
        {"finish end", true, false, {200, 50}, 19},
        {"corner: nothing", true, false, {100, 40}, 0},
        {"bottom-right corner: nothing", true, false, {200, 60}, 0},
        {"vertical top edge: start end", false, false, {150, 40}, 17},
        {"vertical bottom edge: finish end", false, false, {150, 60}, 19},
        {"vertical left edge moves", false, false, {100, 50}, 1},
        {"a milestone's finish handle on the bar stretches", true, true, {198, 50}, 19},
        {"outside", true, false, {300, 50}, 0},
    };
    for (const Case& c : cases) {
        Test_task task(c.horizontal, true, c.milestone);
        CWFTaskTracker& tracker = CWFTaskTracker::plain();
        tracker.SetShape(&task);
        EXPECT_EQ(tracker.HitTest(c.at.x, c.at.y, nullptr, nullptr), c.code) << c.what;
        EXPECT_TRUE(tracker.GetActiveTrackItemSet(nullptr).empty())
            << "the plain tracker has no link handles";
    }
    CWFTaskTracker& tracker = CWFTaskTracker::plain();
    Test_task bar(true, true, false);
    tracker.SetShape(&bar);
    EXPECT_EQ(tracker.CalculateHitTestValue(150, 50, 22, nullptr, nullptr), 0) << "22 is not even tested";
    // A milestone's finish handle caught left of the tracker's rectangle moves it; a bar's stretches.
    Test_task milestone(true, true, true);
    tracker.SetShape(&milestone);
    EXPECT_EQ(tracker.CalculateHitTestValue(90, 50, 19, nullptr, nullptr), 1);
    EXPECT_EQ(tracker.CalculateHitTestValue(210, 50, 19, nullptr, nullptr), 19);
    tracker.SetShape(&bar);
    EXPECT_EQ(tracker.CalculateHitTestValue(90, 50, 19, nullptr, nullptr), 19);
    tracker.SetShape(nullptr);
}

TEST(TaskTracker, LinkHandlesStandOutsideTheEndsOrInsideOnABackwardScale) {
    struct Case {
        bool horizontal, forward;
        POINT start, finish;
    } cases[] = {
        {true, true, {88, 50}, {212, 50}},
        {true, false, {112, 50}, {188, 50}},
        {false, true, {150, 28}, {150, 72}},
        {false, false, {150, 52}, {150, 48}},
    };
    for (const Case& c : cases) {
        Test_task task(c.horizontal, c.forward, false);
        CWFTaskTracker& tracker = CWFTaskTracker::links();
        tracker.SetShape(&task);
        ASSERT_EQ(tracker.GetActiveTrackItemSet(nullptr).size(), 2u);
        const POINT s = tracker.GetTrackItemPos(0, nullptr), f = tracker.GetTrackItemPos(1, nullptr);
        EXPECT_EQ(s.x, c.start.x) << c.horizontal << c.forward;
        EXPECT_EQ(s.y, c.start.y) << c.horizontal << c.forward;
        EXPECT_EQ(f.x, c.finish.x) << c.horizontal << c.forward;
        EXPECT_EQ(f.y, c.finish.y) << c.horizontal << c.forward;
        EXPECT_EQ(tracker.HitTest(s.x, s.y, nullptr, nullptr), CWFTaskTracker::start_link_handle);
    }
    Test_task task(true, true, false);
    CWFTaskTracker::full().SetShape(&task);
    const auto& items = CWFTaskTracker::full().GetActiveTrackItemSet(nullptr);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].anchor, 0x3C);
    EXPECT_EQ(items[2].id, CWFTaskTracker::crew_link_handle);
    EXPECT_EQ(items[2].tool, &CWFTaskTracker::full().crew_link_tool()) << "the crew handle has its own tool";
    EXPECT_EQ(CWFTaskTracker::full().crew_link_tool().GetTemplateId(), 0) << "with no template of its own";
    EXPECT_EQ(items[2].kind, 1001);
    EXPECT_EQ(items[0].kind, 1000);
    EXPECT_EQ(items[2].icon_id, -1);
    EXPECT_EQ(items[2].reserved2, 256);
    CWFTaskTracker::full().SetShape(nullptr);
}

TEST(TaskTracker, ExternalLinkMarkerShrinksItsRectangle) {
    const win32_test::Offscreen surface{20, 20};
    HDC dc = surface.dc();
    RECT r{0, 0, 10, 10};
    DrawExternalLinkMarker(dc, r);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 7);
    EXPECT_EQ(GetPixel(dc, 0, 5), RGB(0, 255, 255));
}

TEST(GanttSettings, FadePercentOnTheBlendScale) {
    const std::pair<long, int> cases[] = {{100, 126}, {99, 125},  {50, 63},   {1, 1},
                                          {0, 0},     {150, 126}, {200, 126}, {-5, 0}};
    for (const auto& [percent, alpha] : cases)
        EXPECT_EQ(Gantt_settings::fade_to_alpha(percent), alpha) << percent;
}

TEST(GanttLink, KindsAndRoutes) {
    EXPECT_EQ(CGanttLinkDo::kind_of("ss"), CGanttLinkDo::start_start);
    EXPECT_EQ(CGanttLinkDo::kind_of("FF"), CGanttLinkDo::finish_finish);
    EXPECT_EQ(CGanttLinkDo::kind_of("Sf"), CGanttLinkDo::start_finish);
    EXPECT_EQ(CGanttLinkDo::kind_of("FS"), CGanttLinkDo::finish_start);
    EXPECT_EQ(CGanttLinkDo::kind_of("what"), CGanttLinkDo::finish_start);
    // By number, as the relink tool and the scripts give a type.
    EXPECT_EQ(CGanttLinkDo::kind_of("2"), CGanttLinkDo::start_finish);
    EXPECT_EQ(CGanttLinkDo::kind_of("5"), CGanttLinkDo::start_start_at_rows);
    EXPECT_EQ(CGanttLinkDo::kind_of("7"), CGanttLinkDo::finish_start);

    // The predecessor's bar runs from 100 to 200 over rows 10 to 20 (along y when across).
    const RECT a{100, 10, 200, 20};
    using P = std::vector<POINT>;
    struct Case {
        const char* what;
        CGanttLinkDo::Kind kind;
        RECT to;
        bool to_milestone;
        bool across;
        LONG lag_at; // where the lag point stands along time; 0 for none
        P want;
    } cases[] = {
        {"FS down: out of the predecessor's lower edge, down, and along just above the successor into its "
         "upper edge",
         CGanttLinkDo::finish_start, RECT{260, 30, 300, 40}, false, false, 0,
         P{{200, 20}, {206, 20}, {206, 27}, {260, 27}, {260, 30}}},
        {"FS down with a lag: along the predecessor's edge to the lag point, then down",
         CGanttLinkDo::finish_start, RECT{260, 30, 300, 40}, false, false, 230,
         P{{200, 20}, {230, 20}, {230, 27}, {260, 27}, {260, 30}}},
        {"FS to a successor begun earlier", CGanttLinkDo::finish_start, RECT{120, 30, 160, 40}, false, false,
         0, P{{200, 20}, {206, 20}, {206, 27}, {120, 27}, {120, 30}}},
        {"SS on one row: straight", CGanttLinkDo::start_start, RECT{300, 11, 340, 20}, false, false, 0,
         P{{100, 15}, {300, 15}}},
        {"FF up: the upper edge to the lower one", CGanttLinkDo::finish_finish, RECT{120, -20, 160, -10},
         false, false, 0, P{{200, 10}, {206, 10}, {206, -7}, {160, -7}, {160, -10}}},
        {"SF to a milestone: its middle", CGanttLinkDo::start_finish, RECT{40, 30, 50, 40}, true, false, 0,
         P{{100, 20}, {94, 20}, {94, 32}, {50, 32}, {50, 35}}},
        {"FS across", CGanttLinkDo::finish_start, RECT{30, 260, 40, 300}, false, true, 0,
         P{{20, 200}, {20, 206}, {27, 206}, {27, 260}, {30, 260}}},
        {"type 5 leaves and enters at the starts, as SS does", CGanttLinkDo::start_start_at_rows,
         RECT{300, 30, 340, 40}, false, false, 0, P{{100, 20}, {94, 20}, {94, 27}, {300, 27}, {300, 30}}},
        {"FS across with a lag", CGanttLinkDo::finish_start, RECT{30, 260, 40, 300}, false, true, 240,
         P{{20, 200}, {20, 240}, {27, 240}, {27, 260}, {30, 260}}},
    };
    for (const Case& c : cases) {
        const RECT from = c.across ? RECT{10, 100, 20, 200} : a;
        CGanttLinkDo::Ends e = CGanttLinkDo::ends(c.kind, from, false, c.to, c.to_milestone, c.across);
        EXPECT_EQ(e.c.x, e.a.x) << c.what << ": without a lag the lag point is A";
        EXPECT_EQ(e.c.y, e.a.y) << c.what;
        if (c.lag_at)
            (c.across ? e.c.y : e.c.x) = c.lag_at;
        const P got = CGanttLinkDo::route(e, CGanttLinkDo::leaves_start(c.kind), c.across);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.want[i].x) << c.what << " point " << i;
            EXPECT_EQ(got[i].y, c.want[i].y) << c.what << " point " << i;
        }
    }
}

// A lag is working time over the calendar: Monday to Friday, 8:00 to 17:00, here with Monday
// 8 March 2027 off in one case.
TEST(GanttLink, TheLagPointStepsOverTheCalendarsBreaks) {
    CCalendarCalculator week;
    week.Init(Calendar_definition{});
    CCalendarCalculator holiday;
    holiday.Init(Calendar_definition{480, 1020, 0x3E, {{CCalendarCalculator::day_of(vq_date(2027, 3, 8)),
                                                        CCalendarCalculator::day_of(vq_date(2027, 3, 9))}}});
    CCalendarCalculator never;
    never.Init(Calendar_definition{480, 1020, 0, {}});
    const auto at = [](int day, int hour, int minute = 0) { return vq_date(2027, 3, day) + hour * 60 + minute; };
    const vq_date mon = at(8, 8), fri_end = at(5, 17);
    using K = CGanttLinkDo;
    struct Case {
        const char* what;
        K::Kind kind;
        vq_date from_start, from_end, to_start;
        std::int32_t lag;
        const CCalendarCalculator* calendar;
        long mode;
        vq_date want;
    } cases[] = {
        {"no lag: the predecessor's finish", K::finish_start, at(1, 8), fri_end, at(9, 8), 0, &week, 0, fri_end},
        {"a working day from Friday evening ends on Monday evening", K::finish_start, at(1, 8), fri_end, at(9, 8),
         540, &week, 0, at(8, 17)},
        {"an hour from Friday 16:30 ends on Monday 8:30", K::finish_start, at(1, 8), at(5, 16, 30), at(9, 8), 60,
         &week, 0, at(8, 8, 30)},
        {"over a Monday off into Tuesday", K::finish_start, at(1, 8), fri_end, at(10, 8), 540, &holiday, 0,
         at(9, 17)},
        {"a lead goes back over the weekend from the start", K::start_start, mon, at(12, 17), at(9, 8), -540,
         &week, 0, at(5, 8)},
        {"without a calendar the lag is plain time", K::finish_start, at(1, 8), fri_end, at(9, 8), 1440, nullptr,
         0, at(6, 17)},
        {"a calendar with no working days: plain time", K::finish_start, at(1, 8), fri_end, at(9, 8), 60, &never,
         0, at(5, 18)},
        {"a lag of more working time than ten years hold counts as plain time", K::finish_start, at(1, 8),
         fri_end, at(9, 8), 6000000, &week, 0, fri_end + 6000000},
        {"mode 8 ignores the lag", K::finish_start, at(1, 8), fri_end, at(9, 8), 540, &week, 8, fri_end},
        {"mode 9 ignores the lag", K::finish_start, at(1, 8), fri_end, at(9, 8), 540, &week, 9, fri_end},
        {"mode 5: a lag that lands on the successor's start is not shown", K::finish_start, at(1, 8), fri_end,
         at(8, 17), 540, &week, 5, fri_end},
        {"mode 5: otherwise the lagged date", K::finish_start, at(1, 8), fri_end, at(9, 8), 540, &week, 5,
         at(8, 17)},
    };
    for (const Case& c : cases) {
        const vq_date got =
            K::lag_date(c.kind, c.from_start, c.from_end, c.to_start, c.to_start + 1440, c.lag, c.calendar, c.mode);
        EXPECT_EQ(got.GetData(), c.want.GetData()) << c.what;
    }
    // A start inside a break moves to the next working time first.
    EXPECT_EQ(CXBreaksNew(week).GetAreaEnd(at(6, 10), 60), at(8, 9));
    EXPECT_EQ(CXBreaksNew(week).GetAreaBegin(at(8, 9), 120), at(5, 16));
}

TEST(TaskOutline, MilestonesSummariesAndBracketsByTheirCorners) {
    using O = CWFTaskDo::Outline;
    struct Case {
        const char* what;
        RECT r;
        O kind;
        bool horizontal, forward;
        std::vector<POINT> want;
    };
    const std::vector<Case> cases = {
        {"a 10 by 7 milestone: a diamond of 8",
         {0, 0, 10, 7},
         O::milestone,
         true,
         true,
         {{0, 4}, {4, 0}, {8, 4}, {4, 8}, {0, 4}}},
        {"a plain bar", {0, 0, 100, 10}, O::bar, true, true, {{0, 10}, {0, 0}, {100, 0}, {100, 10}, {0, 10}}},
        {"a summary: the lower half cut between ends slanting down",
         {0, 0, 100, 10},
         O::summary,
         true,
         true,
         {{0, 0}, {100, 0}, {100, 10}, {95, 5}, {5, 5}, {0, 10}, {0, 0}}},
        {"a summary narrower than thick slants by half its width",
         {0, 0, 6, 10},
         O::summary,
         true,
         true,
         {{0, 0}, {6, 0}, {6, 10}, {3, 5}, {3, 5}, {0, 10}, {0, 0}}},
        {"a summary on a backward scale still slants inwards",
         {100, 0, 0, 10},
         O::summary,
         true,
         false,
         {{100, 0}, {0, 0}, {0, 10}, {5, 5}, {95, 5}, {100, 10}, {100, 0}}},
        {"a bracket: the upper half cut between ends slanting up",
         {0, 0, 100, 10},
         O::bracket,
         true,
         true,
         {{0, 0}, {5, 5}, {95, 5}, {100, 0}, {100, 10}, {0, 10}, {0, 0}}},
        {"a summary along y",
         {0, 0, 10, 100},
         O::summary,
         false,
         true,
         {{0, 100}, {0, 0}, {10, 0}, {5, 5}, {5, 95}, {10, 100}, {0, 100}}},
    };
    for (const Case& c : cases) {
        POINT p[8];
        const int n = CWFTaskDo::outline(c.r, c.kind, c.horizontal, c.forward, p);
        ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.what;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(p[i].x, c.want[static_cast<std::size_t>(i)].x) << c.what << " point " << i;
            EXPECT_EQ(p[i].y, c.want[static_cast<std::size_t>(i)].y) << c.what << " point " << i;
        }
    }
}

// The selection orders: by top edge, then by left edge, through qsort; equal edges answer 1 both ways.
TEST(GanttSelectionOrder, ByTopAndByLeftEdge) {
    CShape a, b, c;
    a.SetRect(RECT{30, 10, 40, 20});
    b.SetRect(RECT{10, 30, 20, 40});
    c.SetRect(RECT{20, 20, 30, 30});
    const struct {
        int (*order)(const void*, const void*);
        std::vector<const CShape*> want;
    } cases[] = {{&compare_shapes_by_top, {&a, &c, &b}}, {&compare_shapes_by_left, {&b, &c, &a}}};
    for (const auto& k : cases) {
        std::vector<const CShape*> shapes{&b, &a, &c};
        std::qsort(shapes.data(), shapes.size(), sizeof(void*), k.order);
        EXPECT_EQ(shapes, k.want);
    }
    CShape d;
    d.SetRect(RECT{30, 10, 50, 30}); // a's top and left
    const CShape* pa = &a;
    const CShape* pd = &d;
    for (const auto order : {&compare_shapes_by_top, &compare_shapes_by_left}) {
        EXPECT_EQ(order(&pa, &pd), 1);
        EXPECT_EQ(order(&pd, &pa), 1);
    }
}
