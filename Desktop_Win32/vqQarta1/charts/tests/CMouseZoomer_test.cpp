#include "charts/CMouseZoomer.h"

#include <gtest/gtest.h>

namespace {

TEST(Zoomer_view, TheSourceIsTheTargetOverTheFactorCentredOnTheMouse) {
    struct Case {
        const char* name;
        RECT client;
        int factor;
        POINT mouse;
        LONG target_right, target_bottom;
        POINT origin;
        SIZE size;
    };
    const Case cases[] = {
        {"100 px at 8 shows 12 source pixels over 96", {0, 0, 100, 60}, 8, {50, 40}, 96, 56, {44, 37}, {12, 7}},
        {"factor 1 copies pixel for pixel", {0, 0, 100, 60}, 1, {50, 40}, 100, 60, {0, 10}, {100, 60}},
        {"near the corner the source starts before it", {0, 0, 64, 64}, 4, {2, 3}, 64, 64, {-6, -5}, {16, 16}},
    };
    for (const Case& c : cases) {
        const zoomer_view::Magnified_view v = zoomer_view::PlanMagnifiedView(c.client, c.factor, c.mouse);
        EXPECT_EQ(v.target.right, c.target_right) << c.name;
        EXPECT_EQ(v.target.bottom, c.target_bottom) << c.name;
        EXPECT_EQ(v.source_origin.x, c.origin.x) << c.name;
        EXPECT_EQ(v.source_origin.y, c.origin.y) << c.name;
        EXPECT_EQ(v.source_size.cx, c.size.cx) << c.name;
        EXPECT_EQ(v.source_size.cy, c.size.cy) << c.name;
        EXPECT_EQ(v.source_origin.x + v.mark.x, c.mouse.x) << c.name;
        EXPECT_EQ(v.source_origin.y + v.mark.y, c.mouse.y) << c.name;
    }
}

} // namespace
