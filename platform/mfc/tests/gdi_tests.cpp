// The device context's shared GDI objects.
#include <afxwin.h>

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

// The halftone brush paints single black and white pixels in turn, aligned on the device context's
// brush origin, and is the same brush on every call.
TEST(HalftoneBrush, AlternatesSinglePixelsFromTheBrushOrigin) {
    CBrush* halftone = CDC::GetHalftoneBrush();
    ASSERT_NE(halftone, nullptr);
    ASSERT_NE(static_cast<HBRUSH>(*halftone), nullptr);
    EXPECT_EQ(CDC::GetHalftoneBrush(), halftone);
    const win32::Memory_dc memory{nullptr};
    const win32::Bitmap surface{::CreateBitmap(20, 20, 1, 32, nullptr)};
    const win32::Selection selected{memory.get(), surface.get()};
    HDC dc = memory.get();
    const RECT all{0, 0, 20, 20};
    ::FillRect(dc, &all, static_cast<HBRUSH>(*halftone));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(::GetPixel(dc, x, y), ((x + y) & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0))
                << x << "," << y;
    POINT before{};
    ::SetBrushOrgEx(dc, 1, 0, &before);
    ::FillRect(dc, &all, static_cast<HBRUSH>(*halftone));
    EXPECT_EQ(::GetPixel(dc, 1, 0), RGB(0, 0, 0)) << "the pattern starts at the origin";
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 255, 255));
}

// A size in pixels becomes hundredths of a millimetre at the device's own pixels per inch.
TEST(DeviceContext, PixelsBecomeHimetricAtTheDevicesDensity) {
    struct Case {
        int dpi_x, dpi_y;
        SIZE pixels, himetric;
    };
    const Case cases[] = {
        {96, 96, {10000, 10000}, {264583, 264583}},
        {150, 300, {10000, 10000}, {169333, 84667}},
        {96, 96, {-96, 0}, {-2540, 0}},
    };
    for (const Case& c : cases) {
        const win32::Memory_dc memory{nullptr};
        ASSERT_TRUE(win32::detail::set_dc_device(memory.get(), DT_RASDISPLAY, c.dpi_x, c.dpi_y));
        CDC* dc = CDC::FromHandle(memory.get());
        SIZE size = c.pixels;
        dc->DPtoHIMETRIC(&size);
        EXPECT_EQ(size.cx, c.himetric.cx) << c.dpi_x;
        EXPECT_EQ(size.cy, c.himetric.cy) << c.dpi_y;
    }
}
