#include "charts/Time_location_layout.h"

#include <gtest/gtest.h>

namespace {

using charts::Chart_extent;
using charts::Time_location_axes;
using charts::Time_scale;

// Hundredths of a millimetre to pixels at 96 dpi, truncated, as the drawing's layers convert them.
void tl_test_to_pixels(LONG& x, LONG& y) {
    x = static_cast<LONG>(static_cast<double>(x) * 96.0 / 2540.0);
    y = static_cast<LONG>(static_cast<double>(y) * 96.0 / 2540.0);
}

bool layout_same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Time_location_layout, TheExtentAndMarginsGiveTheDrawingMirroredOnAReversedAxis) {
    const Chart_extent extent{0, 0, 1000, 500, 10, 10, 10, 10};
    // (-10, -10, 1010, 510) and (0, 0, 1020, 520) in pixels.
    const RECT d{0, 0, 38, 19};
    const RECT p{0, 0, 38, 19};
    struct Case {
        const char* name;
        Time_location_axes axes;
        RECT drawing;
    };
    const Case cases[] = {
        {"time along, nothing reversed", {4, 2, false, false}, d},
        {"time along, reversed", {4, 2, true, false}, {d.left - d.right, d.top, 0, d.bottom}},
        {"location down, reversed", {4, 2, false, true}, {d.left, d.top - d.bottom, d.right, 0}},
        {"time down, reversed", {2, 4, true, false}, {d.left, d.top - d.bottom, d.right, 0}},
        {"location along, reversed", {2, 4, false, true}, {d.left - d.right, d.top, 0, d.bottom}},
        {"both reversed", {4, 2, true, true}, {d.left - d.right, d.top - d.bottom, 0, 0}},
        {"a reversed scale on neither axis's mode", {8, 1, true, true}, d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = charts::layout_time_location(extent, tl_test_to_pixels, c.axes);
        EXPECT_TRUE(layout_same_rect(r.drawing, c.drawing));
        EXPECT_TRUE(layout_same_rect(r.physical, p));
        EXPECT_EQ(r.top_left.x, c.drawing.left);
        EXPECT_EQ(r.top_left.y, c.drawing.top);
    }
}

TEST(Time_location_layout, AnExtentAwayFromTheOriginKeepsItsPlaceButThePhysicalRectStartsAtZero) {
    const Chart_extent extent{2540, 5080, 25400, 2540, 254, 0, 0, 254};
    const auto r = charts::layout_time_location(extent, tl_test_to_pixels, {});
    EXPECT_TRUE(layout_same_rect(r.drawing, RECT{86, 192, 1056, 297}));
    EXPECT_TRUE(layout_same_rect(r.physical, RECT{0, 0, 969, 105}));
    // Without a conversion (an unbound extent) everything stays at the origin.
    const auto unbound = charts::layout_time_location(Chart_extent{}, nullptr, {});
    EXPECT_TRUE(layout_same_rect(unbound.drawing, RECT{0, 0, 0, 0}));
}

TEST(Time_location_layout, TheViewDateIsClampedToTheEndFirstThenToTheStart) {
    const vq_date start(2026, 3, 1), end(2026, 6, 30);
    struct Case {
        const char* name;
        vq_date date, start, end, expected;
    };
    const Case cases[] = {
        {"inside", vq_date(2026, 4, 15), start, end, vq_date(2026, 4, 15)},
        {"before the start", vq_date(2025, 1, 1), start, end, start},
        {"after the end", vq_date(2027, 1, 1), start, end, end},
        {"a range that starts after it ends gives its start", vq_date(2026, 4, 15), end, start, end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charts::clamp_view_date(c.date, c.start, c.end), c.expected);
    }
}

TEST(Time_location_layout, TheLeftEdgeStaysInsideTheDrawing) {
    struct Case {
        const char* name;
        long x;
        RECT drawing;
        long width;
        long expected;
    };
    const Case cases[] = {
        {"room to the right", 300, {0, 0, 2000, 100}, 500, 300},
        {"near the right edge", 1800, {0, 0, 2000, 100}, 500, 1500},
        {"left of the drawing", -50, {0, 0, 2000, 100}, 500, 0},
        {"a drawing narrower than the window", 100, {0, 0, 300, 100}, 500, 0},
        {"a reversed drawing", -400, {-2000, 0, 0, 100}, 500, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charts::left_edge_for(c.x, c.drawing, c.width), c.expected);
    }
}

TEST(Time_location_layout, ATimeAxisSheetIsTheWindowInCentimetres) {
    const auto sheet = charts::user_sheet_size(RECT{0, 0, 800, 40});
    EXPECT_NEAR(sheet.width, 21.166666666666668, 1e-12);
    EXPECT_NEAR(sheet.height, 1.0583333333333333, 1e-12);
    EXPECT_EQ(charts::axis_height(60, 40), 60);
    EXPECT_EQ(charts::axis_height(20, 40), 40); // a smaller bound height is ignored
    // A sheet as wide as the range spreads the range across it.
    const vq_date start(2026, 1, 1);
    EXPECT_DOUBLE_EQ(charts::density_for_sheet(start, start + 30 * 1440, 21.6, 1.44), 30 * 1440 / 21600.0);
    EXPECT_DOUBLE_EQ(charts::density_for_sheet(start, start, 21.6, 1.44), 1.44);
    EXPECT_DOUBLE_EQ(charts::density_for_sheet(start, start + 60, 0, 1.44), 1.44);
}

TEST(Time_location_layout, ADateAndItsXGoBackAndForthWithoutDrifting) {
    const vq_date start(2026, 1, 1);
    struct Case {
        const char* name;
        double minutes_per_himetric;
        double zoom;
        bool reversed;
        long origin;
    };
    const Case cases[] = {
        {"a day per centimetre", 1.44, 1.0, false, 0},
        {"zoomed in twice", 1.44, 2.0, false, 0},
        {"reversed", 1.44, 1.0, true, 0},
        {"an hour per millimetre", 0.6, 1.0, false, 0},
        {"the start 40 pixels in", 1.44, 1.0, false, 40},
        {"the start 40 pixels in, reversed", 1.44, 1.0, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Time_scale scale{start,  start + 100 * 1440, c.minutes_per_himetric,
                               c.zoom, c.reversed,         c.origin};
        EXPECT_EQ(scale.date_to_x(start), c.reversed ? -c.origin : c.origin);
        EXPECT_EQ(scale.date_to_x(start + 1440) != 0, true);
        for (long x = -200; x <= 4000; x += 37) {
            const long along = c.reversed ? -x : x;
            EXPECT_EQ(scale.date_to_x(scale.x_to_date(along)), along) << "x " << along;
        }
    }
    // A day per centimetre at 96 dpi: ten days are 377 pixels (377.95 truncated).
    EXPECT_EQ((Time_scale{start, start, 1.44, 1.0, false}.date_to_x(start + 10 * 1440)), 377);
    // An unusable density maps every date to the start.
    const Time_scale broken{start, start, 0.0, 1.0, false};
    EXPECT_EQ(broken.date_to_x(start + 5000), 0);
    EXPECT_EQ(broken.x_to_date(120), start);
}

} // namespace
