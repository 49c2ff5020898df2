// A thinned paint draws each stroke once: the claims answer true only for the first stroke of the
// same ends, width and colour in a paint, forget everything at the next paint, and keep every claim
// as their table grows.
#include "figura/stroke_claims.h"

#include <gtest/gtest.h>

namespace {

TEST(StrokeClaims, AStrokeIsGrantedOncePerPaintByItsEndsWidthAndColour) {
    Stroke_claims claims;
    claims.begin_paint();
    EXPECT_TRUE(claims.claim(POINT{0, 0}, POINT{10, 20}, 2, 0x102030));
    EXPECT_FALSE(claims.claim(POINT{0, 0}, POINT{10, 20}, 2, 0x102030));
    // Any difference is another stroke: the ends (also swapped), the width, the colour.
    struct Case {
        POINT a, b;
        int width;
        COLORREF colour;
    };
    for (const Case& k : {Case{{0, 0}, {10, 21}, 2, 0x102030}, Case{{10, 20}, {0, 0}, 2, 0x102030},
                          Case{{0, 0}, {10, 20}, -2, 0x102030}, Case{{0, 0}, {10, 20}, 2, 0x102031},
                          Case{{-1, 0}, {10, 20}, 2, 0x102030}, Case{{0, -1}, {10, 20}, 2, 0x102030}}) {
        EXPECT_TRUE(claims.claim(k.a, k.b, k.width, k.colour));
        EXPECT_FALSE(claims.claim(k.a, k.b, k.width, k.colour));
    }
    EXPECT_EQ(claims.size(), 7u);
    // The next paint starts with nothing claimed.
    claims.begin_paint();
    EXPECT_EQ(claims.size(), 0u);
    EXPECT_TRUE(claims.claim(POINT{0, 0}, POINT{10, 20}, 2, 0x102030));
}

TEST(StrokeClaims, EveryClaimOutlivesTheTablesGrowth) {
    Stroke_claims claims;
    for (int paint = 0; paint < 3; ++paint) {
        claims.begin_paint();
        // Far more distinct strokes than the first table holds, each asked twice.
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(claims.claim(POINT{i % 97, i / 97}, POINT{i, -i}, 1, 0)) << "paint " << paint;
        for (int i = 0; i < 5000; ++i)
            ASSERT_FALSE(claims.claim(POINT{i % 97, i / 97}, POINT{i, -i}, 1, 0)) << "paint " << paint;
        EXPECT_EQ(claims.size(), 5000u);
    }
}

} // namespace
