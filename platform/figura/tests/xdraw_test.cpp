// The drawing helpers: corner marks, XOR outlines that a second drawing takes away, flags, the kind of
// device, colours in hue, lightness and saturation, and the size a text takes.
#include "figura/CGraphicsManager.h"
#include "figura/xdraw.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include "memory_surface.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Drawing = Memory_surface<60>;

void clear(HDC dc) {
    const RECT all{0, 0, 60, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

TEST_F(Drawing, CornerMarksStandOnTheFourCorners) {
    clear(dc);
    xtrack::DrawRectCorners(dc, RECT{30, 30, 10, 20}, 2, RGB(0, 0, 200), true, false); // given reversed
    for (const POINT p : {POINT{10, 20}, POINT{30, 20}, POINT{30, 30}, POINT{10, 30}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(0, 0, 200)) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(dc, 20, 25), RGB(255, 255, 255)) << "the middle stays";
}

TEST_F(Drawing, AnXorOutlineDrawnTwiceLeavesThePictureAsItWas) {
    clear(dc);
    const RECT blue{5, 5, 25, 25};
    const win32::Brush brush{CreateSolidBrush(RGB(0, 0, 255))};
    FillRect(dc, &blue, brush.get());
    const POINT line[] = {{0, 10}, {50, 10}, {50, 40}};
    const COLORREF before = GetPixel(dc, 10, 10);
    xdraw::DrawXorPolyline(dc, line, 3);
    EXPECT_NE(GetPixel(dc, 10, 10), before);
    xdraw::DrawXorPolyline(dc, line, 3);
    EXPECT_EQ(GetPixel(dc, 10, 10), before);
    EXPECT_EQ(GetPixel(dc, 40, 10), RGB(255, 255, 255));
    xdraw::DrawXorRoundRect(dc, RECT{40, 20, 8, 50}, SIZE{6, 6});
    xdraw::DrawXorRoundRect(dc, RECT{40, 20, 8, 50}, SIZE{6, 6});
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 255));
}

// A flag's cloth flies from the head of its stem toward later times: up from its foot along x, to the
// left of it along y; a framed flag leaves its cloth's inside.
TEST_F(Drawing, AFlagStandsOnItsStem) {
    struct Case {
        bool horizontal;
        int style;
        POINT cloth;
        COLORREF inside;
    } cases[] = {
        {true, 0, {36, 14}, RGB(255, 0, 0)},
        {true, 1, {36, 14}, RGB(255, 255, 255)},
        {false, 0, {14, 36}, RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        clear(dc);
        DrawFlag(dc, POINT{30, 30}, SIZE{12, 24}, 1, RGB(255, 0, 0), c.style, c.horizontal);
        EXPECT_EQ(GetPixel(dc, c.horizontal ? 30 : 18, c.horizontal ? 18 : 30), RGB(255, 0, 0)) << "the stem";
        EXPECT_EQ(GetPixel(dc, c.cloth.x, c.cloth.y), c.inside) << "the cloth";
        EXPECT_EQ(GetPixel(dc, c.horizontal ? 24 : 14, c.horizontal ? 14 : 24), RGB(255, 255, 255))
            << "nothing before the stem";
    }
}

TEST_F(Drawing, TheDeviceKindComesFromTheContext) {
    EXPECT_FALSE(Output_device_kinds::is_metafile(dc));
    EXPECT_FALSE(Output_device_kinds::is_non_screen(dc));
    ASSERT_TRUE(win32::detail::set_dc_device(dc, DT_RASPRINTER, 300, 300));
    EXPECT_FALSE(Output_device_kinds::is_metafile(dc));
    EXPECT_TRUE(Output_device_kinds::is_non_screen(dc));
    ASSERT_TRUE(win32::detail::set_dc_device(dc, DT_METAFILE, 96, 96));
    EXPECT_TRUE(Output_device_kinds::is_metafile(dc));
}

TEST(Colours, HueLightnessAndSaturationGoBackToTheSameColour) {
    for (const COLORREF c :
         {RGB(0, 0, 0), RGB(255, 255, 255), RGB(70, 120, 200), RGB(200, 40, 40), RGB(1, 2, 3)}) {
        int h = 0, l = 0, s = 0;
        xdraw::RGBtoHLS(c, h, l, s);
        const COLORREF back = xdraw::HLStoRGB(h, l, s);
        EXPECT_LE(std::abs(GetRValue(back) - GetRValue(c)), 2) << std::hex << c;
        EXPECT_LE(std::abs(GetGValue(back) - GetGValue(c)), 2) << std::hex << c;
        EXPECT_LE(std::abs(GetBValue(back) - GetBValue(c)), 2) << std::hex << c;
    }
    int h = 0, l = 0, s = 0;
    xdraw::RGBtoHLS(RGB(255, 255, 255), h, l, s);
    EXPECT_EQ(l, 255);
    EXPECT_EQ(s, 0);
}

TEST(TextSize, ALongerTextInALargerFontTakesMore) {
    LOGFONT small{};
    small.lfHeight = -10;
    LOGFONT large = small;
    large.lfHeight = -20;
    const SIZE a = CGraphicsManager::CalcTextSize(nullptr, "Wall", small);
    const SIZE b = CGraphicsManager::CalcTextSize(nullptr, "Wall and more", small);
    const SIZE c = CGraphicsManager::CalcTextSize(nullptr, "Wall", large);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(b.cx, a.cx);
    EXPECT_GT(c.cy, a.cy);
    EXPECT_GT(CGraphicsManager::CalcTextSize(nullptr, "", small).cy, 0) << "an empty text still has a height";
}

} // namespace
