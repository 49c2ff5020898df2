// The plug-in's pieces on their own: the task tracker's hit codes and link handles, the fade scale,
// the link routes and the kinds read from link items.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/CWFTaskTracker.h"

#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Test_task : public CWFTaskDo {
public:
    Test_task(bool horizontal, bool forward, bool milestone)
        : CWFTaskDo(nullptr, nullptr), h(horizontal), f(forward) {
        m_data.milestone = milestone;
        SetRect(RECT{100, 40, 200, 60});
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
    EXPECT_NE(items[2].tool, nullptr) << "the crew handle has its own tool";
    CWFTaskTracker::full().SetShape(nullptr);
}

TEST(TaskTracker, ExternalLinkMarkerShrinksItsRectangle) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, 10, 10};
    DrawExternalLinkMarker(dc, r);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 7);
    EXPECT_EQ(GetPixel(dc, 0, 5), RGB(0, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GanttSettings, FadePercentOnTheBlendScale) {
    const std::pair<long, int> cases[] = {{100, 126}, {50, 63}, {1, 1}, {0, 0}, {150, 126}, {-5, 0}};
    for (const auto& [percent, alpha] : cases)
        EXPECT_EQ(Gantt_settings::fade_to_alpha(percent), alpha) << percent;
}

TEST(GanttLink, KindsAndRoutes) {
    EXPECT_EQ(CGanttLinkDo::kind_of("ss"), CGanttLinkDo::start_start);
    EXPECT_EQ(CGanttLinkDo::kind_of("FF"), CGanttLinkDo::finish_finish);
    EXPECT_EQ(CGanttLinkDo::kind_of("Sf"), CGanttLinkDo::start_finish);
    EXPECT_EQ(CGanttLinkDo::kind_of("FS"), CGanttLinkDo::finish_start);
    EXPECT_EQ(CGanttLinkDo::kind_of("what"), CGanttLinkDo::finish_start);

    const RECT a{100, 10, 200, 20}, later{260, 30, 300, 40}, earlier{120, 30, 160, 40};
    using P = std::vector<POINT>;
    struct Case {
        const char* what;
        CGanttLinkDo::Kind kind;
        RECT to;
        bool across;
        P want;
    } cases[] = {
        {"FS with room", CGanttLinkDo::finish_start, later, false,
         P{{200, 15}, {230, 15}, {230, 35}, {260, 35}}},
        {"FS behind: round the bars", CGanttLinkDo::finish_start, earlier, false,
         P{{200, 15}, {206, 15}, {206, 25}, {114, 25}, {114, 35}, {120, 35}}},
        {"SS", CGanttLinkDo::start_start, later, false, P{{100, 15}, {94, 15}, {94, 35}, {260, 35}}},
        {"FF", CGanttLinkDo::finish_finish, earlier, false, P{{200, 15}, {206, 15}, {206, 35}, {160, 35}}},
        {"SF with room back", CGanttLinkDo::start_finish, RECT{20, 30, 60, 40}, false,
         P{{100, 15}, {80, 15}, {80, 35}, {60, 35}}},
        {"FS across", CGanttLinkDo::finish_start, RECT{30, 260, 40, 300}, true,
         P{{15, 200}, {15, 230}, {35, 230}, {35, 260}}},
    };
    for (const Case& c : cases) {
        const RECT from = c.across ? RECT{10, 100, 20, 200} : a;
        const P got = CGanttLinkDo::route(c.kind, from, c.to, c.across);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.want[i].x) << c.what << " point " << i;
            EXPECT_EQ(got[i].y, c.want[i].y) << c.what << " point " << i;
        }
    }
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
