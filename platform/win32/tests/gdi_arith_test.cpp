// MulDiv rounding and the mapping-mode conversions built on it.
#include "gdi_fixture.h"

using gdi_test::Canvas;

TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
    struct Case {
        const char* what;
        int a, b, c, expect;
    } cases[] = {
        {"HIMETRIC to pixels", 500, 96, 2540, 19},
        {"points to pixels", 8, 96, 72, 11},
        {"exact", 10, 10, 5, 20},
        {"half up", 1, 1, 2, 1},
        {"half of negative goes down", -1, 1, 2, -1},
        {"negative divisor", 3, 1, -2, -2},
        {"both negative", -3, 1, -2, 2},
        {"below half truncates", 4, 1, 10, 0},
        {"just above half", 6, 1, 10, 1},
        {"64-bit product", 100000, 100000, 100000, 100000},
        {"large but in range", 0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
        {"zero divisor", 5, 5, 0, -1},
        {"overflow", 0x7FFFFFFF, 4, 1, -1},
        {"negative overflow", -0x7FFFFFFF, 4, 1, -1},
        {"most negative fits", -0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expect) << k.what;
    EXPECT_EQ(-MulDiv(8, 96, 72), -11);
}

TEST(Mapping, ConvertsBothWaysPerMode) {
    struct Case {
        const char* what;
        int mode;
        POINT window_org, viewport_org;
        SIZE window_ext, viewport_ext; // used for the two scalable modes
        POINT logical, device;
    } cases[] = {
        {"text is identity", MM_TEXT, {0, 0}, {0, 0}, {}, {}, {7, 9}, {7, 9}},
        {"text with origins", MM_TEXT, {10, 20}, {3, 4}, {}, {}, {15, 25}, {8, 9}},
        {"himetric: an inch is 96 px, y up", MM_HIMETRIC, {0, 0}, {0, 0}, {}, {}, {2540, -2540}, {96, 96}},
        {"himetric rounds like MulDiv", MM_HIMETRIC, {0, 0}, {0, 0}, {}, {}, {500, -500}, {19, 19}},
        {"lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {}, {}, {254, -127}, {96, 48}},
        {"loenglish", MM_LOENGLISH, {0, 0}, {0, 0}, {}, {}, {100, -50}, {96, 48}},
        {"twips", MM_TWIPS, {0, 0}, {0, 0}, {}, {}, {1440, -720}, {96, 48}},
        {"anisotropic hundredths of an inch",
         MM_ANISOTROPIC,
         {0, 0},
         {0, 0},
         {100, 100},
         {96, 96},
         {100, 50},
         {96, 48}},
        {"anisotropic with origins and flip",
         MM_ANISOTROPIC,
         {50, 50},
         {10, 200},
         {100, 100},
         {200, -100},
         {100, 100},
         {110, 150}},
        {"isotropic keeps one scale",
         MM_ISOTROPIC,
         {0, 0},
         {0, 0},
         {100, 100},
         {200, 400},
         {10, 10},
         {20, 20}},
    };
    for (const Case& k : cases) {
        Canvas c(4, 4);
        ASSERT_NE(SetMapMode(c.dc, k.mode), 0) << k.what;
        if (k.mode == MM_ANISOTROPIC || k.mode == MM_ISOTROPIC) {
            SetWindowExtEx(c.dc, k.window_ext.cx, k.window_ext.cy, nullptr);
            SetViewportExtEx(c.dc, k.viewport_ext.cx, k.viewport_ext.cy, nullptr);
        }
        SetWindowOrgEx(c.dc, k.window_org.x, k.window_org.y, nullptr);
        SetViewportOrgEx(c.dc, k.viewport_org.x, k.viewport_org.y, nullptr);
        POINT p = k.logical;
        ASSERT_TRUE(LPtoDP(c.dc, &p, 1));
        EXPECT_EQ(p.x, k.device.x) << k.what;
        EXPECT_EQ(p.y, k.device.y) << k.what;
        ASSERT_TRUE(DPtoLP(c.dc, &p, 1));
        // Back to logical, within the rounding of one device pixel.
        SIZE we{}, ve{};
        GetWindowExtEx(c.dc, &we);
        GetViewportExtEx(c.dc, &ve);
        const LONG slack = std::max<LONG>(0, std::abs(we.cx / ve.cx));
        EXPECT_LE(std::abs(p.x - k.logical.x), slack) << k.what;
        EXPECT_LE(std::abs(p.y - k.logical.y), slack) << k.what;
    }
}

TEST(Mapping, ExtentsOnlyChangeInScalableModes) {
    Canvas c(4, 4);
    SIZE s{};
    EXPECT_TRUE(SetWindowExtEx(c.dc, 500, 500, nullptr));
    GetWindowExtEx(c.dc, &s);
    EXPECT_EQ(s.cx, 1) << "ignored in MM_TEXT";
    SetMapMode(c.dc, MM_ANISOTROPIC);
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 10, nullptr)) << "a zero extent would divide by zero";
    EXPECT_TRUE(SetWindowExtEx(c.dc, 500, 250, nullptr));
    GetWindowExtEx(c.dc, &s);
    EXPECT_EQ(s.cx, 500);
    EXPECT_EQ(s.cy, 250);
    EXPECT_EQ(SetMapMode(c.dc, MM_TEXT), MM_ANISOTROPIC);
    POINT p{5, 5};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 5);
}

TEST(Mapping, DrawingGoesThroughTheMapping) {
    // A HIMETRIC rectangle of one inch lands on 96 pixels.
    Canvas c(120, 120);
    SetMapMode(c.dc, MM_HIMETRIC);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 0, 0, 2540, -2540);
    const RECT ink = c.ink();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
    EXPECT_EQ(ink.right, 96);
    EXPECT_EQ(ink.bottom, 96);
}

TEST(Rects, SetOperations) {
    struct Case {
        const char* what;
        RECT a, b;
        BOOL intersects;
        RECT inter, uni, sub;
    } cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}},
        {"edge touch is no overlap",
         {0, 0, 10, 10},
         {10, 0, 20, 10},
         FALSE,
         {0, 0, 0, 0},
         {0, 0, 20, 10},
         {0, 0, 10, 10}},
        {"cut across the right side",
         {0, 0, 10, 10},
         {6, -5, 20, 20},
         TRUE,
         {6, 0, 10, 10},
         {0, -5, 20, 20},
         {0, 0, 6, 10}},
        {"empty second", {0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& k : cases) {
        RECT r{};
        EXPECT_EQ(IntersectRect(&r, &k.a, &k.b), k.intersects) << k.what;
        EXPECT_TRUE(EqualRect(&r, &k.inter)) << k.what;
        UnionRect(&r, &k.a, &k.b);
        EXPECT_TRUE(EqualRect(&r, &k.uni)) << k.what;
        SubtractRect(&r, &k.a, &k.b);
        EXPECT_TRUE(EqualRect(&r, &k.sub)) << k.what;
    }
    RECT r{0, 0, 4, 4};
    InflateRect(&r, 1, 2);
    OffsetRect(&r, 10, 0);
    const RECT expect{9, -2, 15, 6};
    EXPECT_TRUE(EqualRect(&r, &expect));
    EXPECT_TRUE(PtInRect(&r, POINT{9, -2}));
    EXPECT_FALSE(PtInRect(&r, POINT{15, 0})) << "right edge is outside";
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}
