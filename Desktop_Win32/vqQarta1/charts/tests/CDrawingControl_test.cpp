#include "charts/CDrawingControl.h"

#include <gtest/gtest.h>

namespace {

using namespace drawing_view;

constexpr RECT big_drawing{0, 0, 4000, 4000};
constexpr RECT client_300x200{0, 0, 300, 200};

TEST(Drawing_view, TheTopLeftStaysWithinTheDrawingAndItsLowerBoundWins) {
    struct Case {
        const char* name;
        RECT drawing;
        POINT p;
        POINT expected;
    };
    const Case cases[] = {
        {"inside stays", big_drawing, {100, 50}, {100, 50}},
        {"before the start comes back to it", big_drawing, {-20, -5}, {0, 0}},
        {"past the end stops where the edges meet", big_drawing, {3900, 3900}, {3700, 3800}},
        {"a drawing smaller than the window keeps its top-left edge", RECT{10, 20, 110, 120}, {50, 60}, {10, 20}},
    };
    for (const Case& c : cases) {
        const POINT got = ClampTopLeft(c.p, c.drawing, client_300x200);
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
    }
}

TEST(Drawing_view, AGrownWindowPullsTheTopLeftBackToShowTheDrawingsEnd) {
    const POINT p = FitTopLeft(POINT{3800, 3850}, big_drawing, client_300x200);
    EXPECT_EQ(p.x, 3700);
    EXPECT_EQ(p.y, 3800);
    const POINT kept = FitTopLeft(POINT{100, 100}, big_drawing, client_300x200);
    EXPECT_EQ(kept.x, 100);
    EXPECT_EQ(kept.y, 100);
}

TEST(Drawing_view, HolderScrollsMoveByHimetricOrToAFraction) {
    struct Case {
        const char* name;
        bool vertical;
        int mode;
        long amount;
        RECT drawing;
        POINT expected;
        bool known;
    };
    const RECT low_drawing{0, 0, 4000, 150};
    const Case cases[] = {
        {"a wheel notch towards the user moves 19 px down", true, scroll_by_himetric, WheelAmount(-120),
         big_drawing, {100, 119}, true},
        {"a notch away moves 19 px up", true, scroll_by_himetric, WheelAmount(120), big_drawing, {100, 81}, true},
        {"a zero delta counts as away", true, scroll_by_himetric, WheelAmount(0), big_drawing, {100, 81}, true},
        {"horizontal moves x", false, scroll_by_himetric, 500, big_drawing, {119, 100}, true},
        {"the whole way puts the bottom at the window's edge", true, scroll_to_fraction, 10000, big_drawing,
         {100, 3800}, true},
        {"halfway", false, scroll_to_fraction, 5000, big_drawing, {2000, 100}, true},
        {"a drawing lower than the window stays at 0", true, scroll_to_fraction, 10000, low_drawing, {100, 0},
         true},
        {"an unknown mode moves nothing", true, 7, 5000, big_drawing, {100, 100}, false},
    };
    for (const Case& c : cases) {
        POINT p{100, 100};
        EXPECT_EQ(ScrollTarget(p, c.vertical, c.mode, c.amount, c.drawing, client_300x200), c.known) << c.name;
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

TEST(Drawing_view, ScrollStatesAndFractionsGuardAnEmptyRange) {
    const Scroll_state h = HorizontalState(big_drawing, client_300x200, POINT{1000, 500});
    EXPECT_EQ(h.minimum, 0);
    EXPECT_EQ(h.maximum, 3999);
    EXPECT_EQ(h.page, 300);
    EXPECT_EQ(h.position, 1000);
    const Scroll_state v = VerticalState(big_drawing, client_300x200, POINT{1000, 500});
    EXPECT_EQ(v.page, 200);
    EXPECT_EQ(v.position, 500);
    EXPECT_EQ(ScrollFraction(h.position, h.maximum), 2500);
    EXPECT_EQ(ScrollFraction(h.page, h.maximum), 750);
    EXPECT_EQ(ScrollFraction(10, 0), 0);
    EXPECT_EQ(ScrollFraction(10, -1), 0);
}

TEST(Drawing_view, TheVisibleRectIsTheMovedDrawingWithinTheClient) {
    const RECT v = VisibleRect(RECT{0, 0, 250, 4000}, client_300x200, POINT{100, 10});
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.right, 150);
    EXPECT_EQ(v.bottom, 200);
}

TEST(Drawing_view, ZoomKeepsTheCentreAndZoomToRectFillsTheView) {
    // Centre (250, 200) doubled is (500, 400): the new top-left leaves half the view before it.
    const POINT p = TopLeftKeepingCentre(POINT{100, 100}, SIZE{300, 200}, 2.0);
    EXPECT_EQ(p.x, 350);
    EXPECT_EQ(p.y, 300);
    const POINT near_origin = TopLeftKeepingCentre(POINT{0, 0}, SIZE{300, 200}, 0.5);
    EXPECT_EQ(near_origin.x, 0);
    EXPECT_EQ(near_origin.y, 0);

    double zoom = 0;
    EXPECT_FALSE(ZoomFillingRect(RECT{0, 0, 10, 100}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_FALSE(ZoomFillingRect(RECT{0, 0, 100, 10}, SIZE{300, 200}, 1.0, zoom));
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 30, 25}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 8.0); // the height limits: 200 / 25
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 200, 200}, SIZE{300, 200}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 5.0);
    ASSERT_TRUE(ZoomFillingRect(RECT{0, 0, 11, 11}, SIZE{300, 300}, 1.0, zoom));
    EXPECT_DOUBLE_EQ(zoom, 20.0);
}

} // namespace
