// Handles: stock objects, selection, deletion, stale and forged handles, saved DC states.
#include "display/surface.h"
#include "gdi_fixture.h"
#include "win32/gdi_detail.h"

#include <cstdint>
#include <cstring>

using gdi_test::Canvas;

namespace {
HGDIOBJ forged(std::uintptr_t v) {
    return reinterpret_cast<HGDIOBJ>(v);
}
} // namespace

TEST(GdiHandles, StaleAndForgedHandlesFailCleanly) {
    Canvas c(8, 8);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_NE(brush, nullptr);
    ASSERT_TRUE(DeleteObject(brush));
    HBRUSH reused = CreateSolidBrush(RGB(4, 5, 6)); // may take the freed slot
    const HGDIOBJ bad[] = {brush,
                           forged(1),
                           forged(0xDEADBEEF),
                           forged(~std::uintptr_t{0}),
                           forged(std::uintptr_t{1} << 40),
                           static_cast<HGDIOBJ>(c.dc)};
    for (HGDIOBJ h : bad) {
        if (h == static_cast<HGDIOBJ>(c.dc))
            continue;
        EXPECT_EQ(SelectObject(c.dc, h), nullptr);
        EXPECT_FALSE(DeleteObject(h));
        EXPECT_EQ(GetObjectType(h), 0u);
        LOGBRUSH lb{};
        EXPECT_EQ(GetObject(h, sizeof lb, &lb), 0);
    }
    EXPECT_FALSE(DeleteObject(c.dc)) << "a DC is not deleted with DeleteObject";
    const RECT r{0, 0, 2, 2};
    EXPECT_EQ(FillRect(c.dc, &r, brush), 0);
    EXPECT_EQ(FillRect(reinterpret_cast<HDC>(brush), &r, reused), 0);
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(forged(77)), 0, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(reused)));
    EXPECT_TRUE(DeleteObject(reused));
}

TEST(GdiHandles, SelectReturnsPreviousAndDeletedObjectsStayUsable) {
    Canvas c(8, 8);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ first = SelectObject(c.dc, red);
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), red);
    // Deleting a selected pen kills the handle; the DC keeps drawing with the pen.
    EXPECT_TRUE(DeleteObject(red));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 5, 1);
    EXPECT_EQ(c.at(2, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetObjectType(red), 0u);
    EXPECT_EQ(SelectObject(c.dc, first), red) << "the old handle is still reported";
}

TEST(GdiHandles, StockObjectsSurviveDeletion) {
    for (int i : {WHITE_BRUSH, BLACK_PEN, NULL_BRUSH, DEFAULT_GUI_FONT, SYSTEM_FONT}) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, nullptr) << i;
        EXPECT_TRUE(DeleteObject(h));
        EXPECT_EQ(GetStockObject(i), h);
        EXPECT_NE(GetObjectType(h), 0u);
    }
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-5), nullptr);
}

TEST(GdiHandles, BitmapGoesIntoOneMemoryDcAtATime) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(a, 4, 4);
    HGDIOBJ old = SelectObject(a, bm);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    SelectObject(a, old);
    EXPECT_NE(SelectObject(b, bm), nullptr) << "free again once deselected";
    DeleteDC(b); // deleting the DC frees the bitmap too
    EXPECT_NE(SelectObject(a, bm), nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmBitsPixel, 32) << "compatible with a fresh memory DC still means colour";
    DeleteDC(a);
    EXPECT_TRUE(DeleteObject(bm));
}

TEST(GdiHandles, SaveAndRestoreState) {
    Canvas c(8, 8);
    SetTextColor(c.dc, RGB(1, 1, 1));
    const int level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    SetTextColor(c.dc, RGB(2, 2, 2));
    SetMapMode(c.dc, MM_HIMETRIC);
    IntersectClipRect(c.dc, 0, 0, 1, -1);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetTextColor(c.dc, RGB(3, 3, 3));
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(2, 2, 2));
    EXPECT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    RECT box{};
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.right, 8) << "clipping restored too";
    EXPECT_FALSE(RestoreDC(c.dc, -1)) << "nothing left to restore";
    EXPECT_FALSE(RestoreDC(c.dc, 5));
}

TEST(GdiHandles, ObjectDescriptions) {
    HPEN pen = CreatePen(PS_DASH, 3, RGB(9, 8, 7));
    LOGPEN lp{};
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, 96, 72);
    std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName); // unterminated face from a file
    HFONT font = CreateFontIndirect(&lf);
    LOGFONTA back{};
    ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -11);
    EXPECT_EQ(back.lfFaceName[LF_FACESIZE - 1], '\0');
    EXPECT_EQ(GetObject(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
    DeleteObject(pen);
    DeleteObject(font);
}

TEST(GdiCaps, PrinterAndMetafilePagesReportTheirKindAndResolution) {
    Canvas c(600, 300);
    EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), DT_RASDISPLAY);
    ASSERT_TRUE(win32::detail::set_dc_device(c.dc, DT_RASPRINTER, 600, 300));
    EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(c.dc, HORZSIZE), 25); // 600 pixels at 600 dpi: one inch
    EXPECT_EQ(GetDeviceCaps(c.dc, VERTSIZE), 25);
    ASSERT_TRUE(win32::detail::set_dc_device(c.dc, DT_METAFILE, 96, 96));
    EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), DT_METAFILE);
    // Only memory DCs stand for pages, and only at a real resolution.
    EXPECT_FALSE(win32::detail::set_dc_device(c.dc, DT_RASPRINTER, 0, 600));
    EXPECT_FALSE(win32::detail::set_dc_device(nullptr, DT_RASPRINTER, 600, 600));
}

TEST(GdiCaps, ScreenFacts) {
    Canvas c(30, 20);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), 30);
    EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(999), 0u);
    // Class brushes given as colour index + 1 fill with that colour.
    const RECT r{0, 0, 5, 5};
    FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1)));
    EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_HIGHLIGHT));
    FillRect(c.dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    EXPECT_EQ(c.at(2, 2), GetSysColor(COLOR_BTNSHADOW));
}

TEST(SurfaceDc, DrawsAtItsOriginInsideItsVisibleArea) {
    display::Surface surface(50, 40);
    win32::detail::Region visible(0, 0, 20, 10);
    HDC dc = win32::detail::create_surface_dc(&surface, POINT{10, 5}, visible, nullptr);
    ASSERT_NE(dc, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    PatBlt(dc, -100, -100, 1000, 1000, PATCOPY);
    EXPECT_EQ(surface.pixel(10, 5), 0u) << "device (0,0) is surface (10,5)";
    EXPECT_EQ(surface.pixel(29, 14), 0u);
    EXPECT_EQ(surface.pixel(30, 14), 0xFFFFFFu) << "outside the visible area";
    EXPECT_EQ(surface.pixel(9, 5), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    // Once the surface is gone the DC paints nothing and reads nothing, but stays a valid handle.
    win32::detail::forget_surface(&surface);
    surface.fill(0xFFFFFF);
    PatBlt(dc, 0, 0, 5, 5, PATCOPY);
    EXPECT_EQ(surface.pixel(12, 7), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_TRUE(win32::detail::release_surface_dc(dc));
    EXPECT_FALSE(win32::detail::release_surface_dc(dc)) << "twice";
}

// A window DC tells, when let go, whether anything was drawn through it: one taken only to measure
// or read leaves the window's picture as it was, and the window has nothing new to show.
TEST(SurfaceDc, TellsWhetherAnythingWasDrawnThroughIt) {
    struct Case {
        const char* what;
        bool draws;
        void (*use)(HDC);
    };
    const Case cases[] = {
        {"nothing", false, [](HDC) {}},
        {"text measured", false,
         [](HDC dc) {
             SIZE size{};
             GetTextExtentPoint32(dc, "Activity", 8, &size);
             TEXTMETRIC tm{};
             GetTextMetrics(dc, &tm);
         }},
        {"text laid out", false,
         [](HDC dc) {
             RECT r{0, 0, 40, 10};
             DrawText(dc, "a long label that wraps", -1, &r, DT_CALCRECT | DT_WORDBREAK);
         }},
        {"device asked and pixel read", false,
         [](HDC dc) {
             GetDeviceCaps(dc, LOGPIXELSY);
             GetPixel(dc, 1, 1);
         }},
        {"rectangle filled", true,
         [](HDC dc) {
             RECT r{0, 0, 5, 5};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"text drawn", true, [](HDC dc) { TextOut(dc, 0, 0, "A", 1); }},
        {"text drawn in a box", true,
         [](HDC dc) {
             RECT r{0, 0, 40, 10};
             DrawText(dc, "A", -1, &r, DT_SINGLELINE);
         }},
        {"line drawn", true,
         [](HDC dc) {
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 10, 10);
         }},
        {"region painted", true,
         [](HDC dc) {
             HRGN rgn = CreateRectRgn(0, 0, 4, 4);
             FillRgn(dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             DeleteObject(rgn);
         }},
    };
    display::Surface surface(50, 40);
    for (const Case& c : cases) {
        HDC dc = win32::detail::create_surface_dc(&surface, POINT{0, 0}, win32::detail::Region(0, 0, 50, 40),
                                                  nullptr);
        ASSERT_NE(dc, nullptr);
        c.use(dc);
        bool written = !c.draws;
        EXPECT_TRUE(win32::detail::release_surface_dc(dc, &written));
        EXPECT_EQ(written, c.draws) << c.what;
    }
}
