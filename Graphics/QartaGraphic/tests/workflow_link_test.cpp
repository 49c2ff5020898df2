// The procedure diagram's links: which bends a drag leaves, how a drag from a segment's middle makes
// one, and the bends as their item keeps them.
#include "CWorkFlowLinkDo.h"

#include "figura/CMLShapeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<POINT> pts(std::initializer_list<POINT> list) {
    return std::vector<POINT>(list);
}

TEST(WorkFlowLink, ABendNearANeighbourOrOnTheLineBetweenThemGoes) {
    struct Case {
        const char* what;
        POINT p, c, n;
        bool removed;
    };
    const Case cases[] = {
        {"199 from its predecessor both ways", {0, 0}, {199, 199}, {3000, 0}, true},
        {"200 from its predecessor", {0, 0}, {200, 150}, {3000, 0}, false},
        {"near its successor", {0, 0}, {2900, 2900}, {3000, 3000}, true},
        {"nearly on the diagonal", {0, 0}, {500, 520}, {1000, 1000}, true},
        {"well off the diagonal", {0, 0}, {500, 900}, {1000, 1000}, false},
        {"off a horizontal line", {0, 0}, {1500, 10}, {3000, 0}, false},
        {"off a vertical line", {0, 0}, {10, 1500}, {0, 3000}, false},
        {"beyond the end of a vertical line", {0, 0}, {20, 4000}, {30, 3000}, false},
        // No slope from the predecessor: no division by zero, the bend stays.
        {"level with its predecessor", {0, 0}, {1500, 0}, {3000, 3000}, false},
    };
    for (const Case& c : cases) {
        CWorkFlowLinkDo link(nullptr, nullptr);
        link.SetPoints(pts({c.p, c.c, c.n}));
        EXPECT_EQ(link.RemoveRedundantPoint(1), c.removed) << c.what;
        EXPECT_EQ(link.GetPointNo(), c.removed ? 2 : 3) << c.what;
    }
    CWorkFlowLinkDo link(nullptr, nullptr);
    link.SetPoints(pts({{0, 0}, {10, 10}, {20, 20}}));
    EXPECT_FALSE(link.RemoveRedundantPoint(0)) << "the start never goes";
    EXPECT_FALSE(link.RemoveRedundantPoint(2)) << "the end never goes";
    EXPECT_FALSE(link.RemoveRedundantPoint(7));
}

TEST(WorkFlowLink, ADragFromASegmentsMiddleMakesABendThatTheDragMoves) {
    CWorkFlowLinkDo link(nullptr, nullptr);
    link.SetPoints(pts({{0, 0}, {10000, 10000}}));
    ASSERT_TRUE(link.OnBeginTracking(1, nullptr));
    EXPECT_TRUE(link.Track(50, 0, CWorkFlowLinkDo::first_middle_code, nullptr));
    EXPECT_TRUE(link.Track(50, 0, CWorkFlowLinkDo::first_middle_code, nullptr));
    link.OnEndTracking(1, nullptr);
    ASSERT_EQ(link.GetPointNo(), 3);
    EXPECT_EQ(link.GetPoints()[1].x, 5000 + std::lround(convDP2Himetric(100, 1.0f)));
    EXPECT_EQ(link.GetPoints()[1].y, 5000);

    // That bend dragged back near the line goes when the button comes up.
    link.OnBeginTracking(1, nullptr);
    link.Track(-98, 0, CWorkFlowLinkDo::first_bend_code, nullptr);
    EXPECT_EQ(link.GetPointNo(), 3) << "a bend stays while it is dragged";
    link.OnEndTracking(1, nullptr);
    EXPECT_EQ(link.GetPointNo(), 2);

    // The body does not move a link whose ends belong to its boxes.
    link.OnBeginTracking(1, nullptr);
    EXPECT_FALSE(link.Track(30, 30, 1, nullptr));
    link.OnEndTracking(1, nullptr);
    EXPECT_EQ(link.GetPoints()[0].x, 0);
    EXPECT_EQ(link.GetPoints()[1].x, 10000);
}

TEST(WorkFlowLink, BendsAsTheItemKeepsThem) {
    const std::vector<POINT> points = pts({{0, 0}, {100, -200}, {300, 400}, {9, 9}});
    EXPECT_EQ(CWorkFlowLinkDo::FormatBends(points), "100 -200;300 400");
    EXPECT_EQ(CWorkFlowLinkDo::FormatBends(pts({{0, 0}, {1, 1}})), "");
    const std::vector<POINT> read = CWorkFlowLinkDo::ParseBends("100 -200; 300 400;junk;5;7 8 9");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].x, 100);
    EXPECT_EQ(read[0].y, -200);
    EXPECT_EQ(read[1].x, 300);
    EXPECT_EQ(read[1].y, 400);
    EXPECT_TRUE(CWorkFlowLinkDo::ParseBends("").empty());
}

} // namespace
