// Colour conversions between RGB and hue/value/saturation, the greys of the palette and the nearest
// palette colour.
#include "controls/hvs_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using controls::Hvs;

TEST(HvsColor, KnownColoursConvertExactly) {
    struct Case {
        const char* name;
        COLORREF rgb;
        Hvs hvs;
    } const cases[] = {
        {"red", RGB(255, 0, 0), {0, 120, 240}},     {"green", RGB(0, 255, 0), {80, 120, 240}},
        {"blue", RGB(0, 0, 255), {160, 120, 240}},  {"yellow", RGB(255, 255, 0), {40, 120, 240}},
        {"black", RGB(0, 0, 0), {160, 0, 0}},       {"white", RGB(255, 255, 255), {160, 240, 0}},
        {"dark red", RGB(128, 0, 0), {0, 60, 240}}, {"pale blue", RGB(128, 128, 255), {160, 180, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controls::hvs_of(c.rgb), c.hvs);
        EXPECT_EQ(controls::rgb_of(c.hvs), c.rgb);
    }
}

TEST(HvsColor, EveryColourComesBackCloseAfterTheRoundTrip) {
    // 240 steps cannot hold 256: every colour, checked, comes back within this.
    int worst = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const COLORREF c = RGB(r, g, b);
                worst =
                    std::max(worst, controls::squared_rgb_distance(controls::rgb_of(controls::hvs_of(c)), c));
            }
    EXPECT_LE(worst, 30);
    // A colour that survives exactly is unnoticed; a real change is noticed.
    EXPECT_FALSE(controls::is_noticeable_change(RGB(255, 0, 0), RGB(255, 0, 0)));
    EXPECT_TRUE(controls::is_noticeable_change(RGB(10, 10, 10), RGB(11, 12, 11)));
}

TEST(HvsColor, OutOfRangeComponentsAreLimited) {
    WORD r = 0, g = 0, b = 0;
    HVS2RGB(0, 1000, 0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    WORD h = 0, v = 0, s = 0;
    RGB2HVS(999, 999, 999, &h, &v, &s);
    EXPECT_EQ(v, 240);
    EXPECT_EQ(s, 0);
}

TEST(HvsColor, GreyTonesStartBlackAndGrowLighter) {
    const int n = 10;
    EXPECT_EQ(controls::grey_color(0, n), RGB(0, 0, 0));
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        const COLORREF c = controls::grey_color(i, n);
        EXPECT_EQ(GetRValue(c), GetGValue(c));
        EXPECT_EQ(GetGValue(c), GetBValue(c));
        EXPECT_GT(static_cast<int>(GetRValue(c)), previous) << i;
        previous = GetRValue(c);
    }
    // t = 5/10 - 1 = -0.5, v = 0.75: value 180 of 240.
    EXPECT_EQ(controls::grey_color(5, n), controls::rgb_of(Hvs{160, 180, 0}));
}

TEST(HvsColor, GreysFindTheirOwnCellOfTheGreyColumn) {
    const int n = 10;
    // Each cell's own colour maps back to that cell, so a grey picked from the column stays selected.
    for (int cell = 0; cell < n; ++cell)
        EXPECT_EQ(controls::grey_cell_of(controls::grey_cell_color(cell, n), n), cell) << cell;
    struct Case {
        const char* name;
        COLORREF color;
        int cell;
    } const cases[] = {
        {"black", RGB(0, 0, 0), 1},
        {"white", RGB(255, 255, 255), n - 1},
        {"no colour", controls::no_color, 0},
        {"a red is no grey", RGB(200, 0, 0), -1},
        {"just above black", RGB(2, 2, 2), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controls::grey_cell_of(c.color, n), c.cell) << c.name;
    // A middle grey lands in the middle of the column, not on black.
    const int mid = controls::grey_cell_of(RGB(128, 128, 128), n);
    EXPECT_GT(mid, 2);
    EXPECT_LT(mid, n - 1);
}

TEST(HvsColor, NearestColourWeighsDistanceNotDirection) {
    // A far entry below the target in every component must not beat a near one above it.
    const std::vector<Hvs> palette{{0, 20, 20}, {105, 104, 103}, {200, 200, 200}};
    double distance = -1;
    EXPECT_EQ(controls::find_nearest_color(palette, Hvs{100, 100, 100}, &distance), 1);
    EXPECT_GT(distance, 0.0);
    EXPECT_LT(distance, 20.0);
    EXPECT_EQ(controls::find_nearest_color(palette, Hvs{199, 201, 200}), 2);

    EXPECT_EQ(controls::find_nearest_color({}, Hvs{1, 2, 3}, &distance), -1);
    EXPECT_DOUBLE_EQ(distance, std::cbrt(3.0 * 255 * 255 * 255));
}
