// Raster operations, blits, clipping and the pixels shapes cover.
#include "gdi_fixture.h"

#include "win32/gdi_smoothing.h"

#include <functional>

using gdi_test::Canvas;

namespace {

// Paints a few colours so XOR results differ from plain inversions.
void paint_background(Canvas& c, int w, int h) {
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(10, 200, 30), RGB(0, 0, 0), RGB(120, 60, 240)};
    for (int i = 0; i < 4; ++i) {
        HBRUSH b = CreateSolidBrush(colours[i]);
        const RECT r{i * w / 4, 0, (i + 1) * w / 4, h};
        FillRect(c.dc, &r, b);
        DeleteObject(b);
    }
}

} // namespace

TEST(RasterOps, XorFiguresDrawnTwiceRestoreThePixels) {
    struct Figure {
        const char* what;
        std::function<void(HDC)> draw;
    } figures[] = {
        {"line", [](HDC dc) { MoveToEx(dc, 3, 3, nullptr), LineTo(dc, 57, 31); }},
        {"polyline with shared joints",
         [](HDC dc) {
             const POINT p[] = {{5, 5}, {50, 5}, {50, 30}, {5, 30}, {5, 5}};
             Polyline(dc, p, 5);
         }},
        {"rubber band rectangle", [](HDC dc) { Rectangle(dc, 4, 4, 44, 28); }},
        {"ellipse", [](HDC dc) { Ellipse(dc, 6, 2, 50, 30); }},
        {"filled rectangle",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(GRAY_BRUSH));
             Rectangle(dc, 8, 8, 40, 24);
         }},
    };
    for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        for (const Figure& f : figures) {
            Canvas c(64, 36);
            paint_background(c, 64, 36);
            const auto before = c.pixels();
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 40, 90));
            SelectObject(c.dc, pen);
            SelectObject(c.dc, GetStockObject(NULL_BRUSH));
            SetROP2(c.dc, rop);
            f.draw(c.dc);
            EXPECT_NE(c.pixels(), before) << f.what << " drew nothing, rop " << rop;
            SelectObject(c.dc, GetStockObject(NULL_BRUSH));
            f.draw(c.dc);
            EXPECT_EQ(c.pixels(), before) << f.what << " not restored, rop " << rop;
            SelectObject(c.dc, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
    }
}

TEST(RasterOps, FocusRectAndInvertRectUndoThemselves) {
    Canvas c(40, 30);
    paint_background(c, 40, 30);
    const auto before = c.pixels();
    const RECT r{3, 4, 33, 25};
    DrawFocusRect(c.dc, &r);
    EXPECT_NE(c.pixels(), before);
    EXPECT_NE(c.at(3, 4), c.at(4, 4)) << "dotted: neighbours differ";
    EXPECT_EQ(c.at(10, 10), before[10 * 40 + 10]) << "inside untouched";
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(c.pixels(), before);
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.at(5, 5), RGB(0, 0, 0)) << "white inverted";
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.pixels(), before);
}

TEST(RasterOps, BinaryOperationsOnPenAndDestination) {
    const COLORREF dst = RGB(0x0F, 0xF0, 0x55), pen = RGB(0x33, 0x33, 0xCC);
    struct Case {
        int rop;
        COLORREF expect;
    } cases[] = {
        {R2_BLACK, 0},
        {R2_WHITE, 0xFFFFFF},
        {R2_COPYPEN, pen},
        {R2_NOTCOPYPEN, ~pen & 0xFFFFFF},
        {R2_NOP, dst},
        {R2_NOT, ~dst & 0xFFFFFF},
        {R2_XORPEN, pen ^ dst},
        {R2_NOTXORPEN, ~(pen ^ dst) & 0xFFFFFF},
        {R2_MASKPEN, pen & dst},
        {R2_MERGEPEN, pen | dst},
        {R2_MASKPENNOT, pen & ~dst & 0xFFFFFF},
        {R2_MERGENOTPEN, (~pen | dst) & 0xFFFFFF},
        {R2_NOTMERGEPEN, ~(pen | dst) & 0xFFFFFF},
    };
    for (const Case& k : cases) {
        Canvas c(10, 4);
        HBRUSH b = CreateSolidBrush(dst);
        const RECT all{0, 0, 10, 4};
        FillRect(c.dc, &all, b);
        DeleteObject(b);
        HPEN p = CreatePen(PS_SOLID, 1, pen);
        SelectObject(c.dc, p);
        SetROP2(c.dc, k.rop);
        MoveToEx(c.dc, 0, 1, nullptr);
        LineTo(c.dc, 10, 1);
        EXPECT_EQ(c.at(5, 1), k.expect) << "rop2 " << k.rop;
        EXPECT_EQ(c.at(5, 2), dst) << "rop2 " << k.rop << " spilled";
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(p);
    }
}

TEST(Blits, TernaryOperationsCombineSourcePatternDestination) {
    const COLORREF src = RGB(0xF0, 0x0F, 0x3C), dst = RGB(0x55, 0xAA, 0x0F), pat = RGB(0x81, 0x42, 0x24);
    struct Case {
        const char* what;
        DWORD rop;
        COLORREF expect;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, src},
        {"SRCPAINT", SRCPAINT, src | dst},
        {"SRCAND", SRCAND, src & dst},
        {"SRCINVERT", SRCINVERT, src ^ dst},
        {"SRCERASE", SRCERASE, src & ~dst & 0xFFFFFF},
        {"NOTSRCCOPY", NOTSRCCOPY, ~src & 0xFFFFFF},
        {"NOTSRCERASE", NOTSRCERASE, ~(src | dst) & 0xFFFFFF},
        {"MERGECOPY", MERGECOPY, src & pat},
        {"MERGEPAINT", MERGEPAINT, (~src | dst) & 0xFFFFFF},
        {"PATCOPY", PATCOPY, pat},
        {"PATPAINT", PATPAINT, (pat | ~src | dst) & 0xFFFFFF},
        {"PATINVERT", PATINVERT, pat ^ dst},
        {"DSTINVERT", DSTINVERT, ~dst & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"DSPDxax (generic path)", 0x00E20746, (src & dst) | (~src & pat & 0xFFFFFF)},
    };
    Canvas source(8, 8);
    HBRUSH sb = CreateSolidBrush(src);
    const RECT all{0, 0, 8, 8};
    FillRect(source.dc, &all, sb);
    DeleteObject(sb);
    for (const Case& k : cases) {
        Canvas c(8, 8);
        HBRUSH db = CreateSolidBrush(dst);
        FillRect(c.dc, &all, db);
        DeleteObject(db);
        HBRUSH pb = CreateSolidBrush(pat);
        SelectObject(c.dc, pb);
        ASSERT_TRUE(BitBlt(c.dc, 2, 2, 3, 3, source.dc, 0, 0, k.rop)) << k.what;
        EXPECT_EQ(c.at(3, 3), k.expect) << k.what;
        EXPECT_EQ(c.at(1, 1), dst) << k.what << " outside the rectangle";
        EXPECT_EQ(c.at(5, 5), dst) << k.what << " outside the rectangle";
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pb);
    }
}

TEST(Blits, CopiesStretchesMirrorsAndOverlaps) {
    Canvas src(4, 2);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 3, 0, RGB(0, 0, 255));
    SetPixel(src.dc, 1, 1, RGB(0, 255, 0));
    Canvas dst(16, 8);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), RGB(255, 0, 0)) << "each source pixel becomes 2x2";
    EXPECT_EQ(dst.at(7, 0), RGB(0, 0, 255));
    EXPECT_EQ(dst.at(2, 3), RGB(0, 255, 0));
    EXPECT_EQ(dst.at(8, 0), RGB(255, 255, 255));
    // Mirrored horizontally by a negative source width.
    ASSERT_TRUE(StretchBlt(dst.dc, 8, 4, 4, 2, src.dc, 3, 0, -4, 2, SRCCOPY));
    EXPECT_EQ(dst.at(8, 4), RGB(0, 0, 255));
    EXPECT_EQ(dst.at(11, 4), RGB(255, 0, 0));
    // Scrolling a DC onto itself reads the pixels as they were.
    Canvas s(10, 1);
    for (int x = 0; x < 10; ++x)
        SetPixel(s.dc, x, 0, RGB(x * 20, 0, 0));
    ASSERT_TRUE(BitBlt(s.dc, 2, 0, 8, 1, s.dc, 0, 0, SRCCOPY));
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(s.at(x, 0), RGB((x - 2) * 20, 0, 0)) << x;
    // A blit that reads a source fails without one; PatBlt refuses such operations.
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(dst.at(0, 0), RGB(0, 0, 0));
}

TEST(Clipping, NothingLandsOutsideTheClipRegion) {
    Canvas c(40, 40);
    HRGN a = CreateRectRgn(0, 0, 20, 20);
    HRGN hole = CreateEllipticRgn(5, 5, 15, 15);
    CombineRgn(a, a, hole, RGN_DIFF);
    EXPECT_EQ(SelectClipRgn(c.dc, a), COMPLEXREGION);
    // The DC keeps its own copy: changing or deleting the region afterwards changes nothing.
    SetRectRgn(a, 0, 0, 1, 1);
    DeleteObject(a);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(c.dc, 0, 0, 40, 40, PATCOPY);
    EXPECT_EQ(c.at(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.at(10, 10), RGB(255, 255, 255)) << "hole";
    EXPECT_EQ(c.at(25, 25), RGB(255, 255, 255)) << "outside";
    EXPECT_EQ(c.ink().right, 20);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 20);
    const RECT far{30, 30, 35, 35}, near{18, 18, 25, 25};
    EXPECT_FALSE(RectVisible(c.dc, &far));
    EXPECT_TRUE(RectVisible(c.dc, &near));

    // Text, lines and blits obey it too.
    ExcludeClipRect(c.dc, 0, 0, 40, 40);
    const auto before = c.pixels();
    TextOut(c.dc, 0, 0, "clipped", 7);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 39, 39);
    Ellipse(c.dc, 0, 0, 30, 30);
    EXPECT_EQ(c.pixels(), before);
    EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION) << "clipping removed";
    PatBlt(c.dc, 30, 30, 2, 2, PATCOPY);
    EXPECT_EQ(c.at(31, 31), RGB(0, 0, 0));
}

TEST(Clipping, IntersectAndExcludeInLogicalUnits) {
    Canvas c(40, 40);
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    IntersectClipRect(c.dc, 0, 0, 10, 10); // device 10..20
    ExcludeClipRect(c.dc, 0, 0, 5, 5);     // device 10..15
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(c.dc, -10, -10, 40, 40, PATCOPY);
    EXPECT_EQ(c.at(12, 12), RGB(255, 255, 255));
    EXPECT_EQ(c.at(17, 17), RGB(0, 0, 0));
    EXPECT_EQ(c.at(21, 17), RGB(255, 255, 255));
    const RECT ink = c.ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 20);
}

TEST(Shapes, CoverTheDocumentedPixels) {
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        RECT ink;
    } cases[] = {
        {"line leaves out its last pixel",
         [](HDC dc) { MoveToEx(dc, 2, 5, nullptr), LineTo(dc, 10, 5); },
         {2, 5, 10, 6}},
        {"line drawn leftwards leaves out its last pixel",
         [](HDC dc) { MoveToEx(dc, 10, 5, nullptr), LineTo(dc, 2, 5); },
         {3, 5, 11, 6}},
        {"line drawn upwards leaves out its last pixel",
         [](HDC dc) { MoveToEx(dc, 5, 10, nullptr), LineTo(dc, 5, 2); },
         {5, 3, 6, 11}},
        {"polyline leaves out its last point only",
         [](HDC dc) {
             const POINT p[] = {{12, 2}, {2, 2}, {2, 9}};
             Polyline(dc, p, 3);
         },
         {2, 2, 13, 9}},
        {"rectangle up to right-1, bottom-1", [](HDC dc) { Rectangle(dc, 2, 3, 12, 9); }, {2, 3, 12, 9}},
        {"rectangle without pen is one smaller",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             Rectangle(dc, 2, 3, 12, 9);
         },
         {2, 3, 11, 8}},
        {"ellipse inside its box", [](HDC dc) { Ellipse(dc, 4, 4, 24, 14); }, {4, 4, 24, 14}},
        {"fill rect",
         [](HDC dc) {
             const RECT r{1, 1, 7, 4};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         {1, 1, 7, 4}},
        {"frame rect",
         [](HDC dc) {
             const RECT r{1, 1, 7, 4};
             FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         {1, 1, 7, 4}},
        {"reversed rectangle is normalised", [](HDC dc) { Rectangle(dc, 12, 9, 2, 3); }, {2, 3, 12, 9}},
    };
    for (const Case& k : cases) {
        Canvas c(30, 20);
        k.draw(c.dc);
        const RECT ink = c.ink();
        EXPECT_EQ(ink.left, k.ink.left) << k.what;
        EXPECT_EQ(ink.top, k.ink.top) << k.what;
        EXPECT_EQ(ink.right, k.ink.right) << k.what;
        EXPECT_EQ(ink.bottom, k.ink.bottom) << k.what;
    }
}

// Each segment of a polyline starts on the pixel the one before left out, so an inverting pen crosses
// every pixel of a closed outline once, whichever way round it is drawn, and a second pass undoes it.
TEST(Shapes, AnInvertedOutlineTouchesEachPixelOnce) {
    const POINT clockwise[] = {{3, 3}, {12, 3}, {12, 9}, {3, 9}, {3, 3}};
    const POINT anticlockwise[] = {{3, 3}, {3, 9}, {12, 9}, {12, 3}, {3, 3}};
    for (const POINT* outline : {clockwise, anticlockwise}) {
        Canvas c(20, 14);
        SetROP2(c.dc, R2_NOT);
        Polyline(c.dc, outline, 5);
        for (const POINT corner : {POINT{3, 3}, POINT{12, 3}, POINT{12, 9}, POINT{3, 9}})
            EXPECT_EQ(c.at(corner.x, corner.y), RGB(0, 0, 0)) << corner.x << "," << corner.y;
        EXPECT_EQ(c.at(7, 3), RGB(0, 0, 0));
        EXPECT_EQ(c.at(7, 6), RGB(255, 255, 255)) << "inside";
        Polyline(c.dc, outline, 5);
        EXPECT_EQ(c.ink().right, 0) << "the second pass leaves the canvas as it was";
    }
}

TEST(Shapes, ArcsTurnCounterClockwise) {
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        RECT box; // where the ink must be, give or take a pixel
    } cases[] = {
        {"right to top is the upper-right quarter",
         [](HDC dc) { Arc(dc, 0, 0, 21, 21, 20, 10, 10, 0); },
         {10, 0, 21, 11}},
        {"top to right goes the long way round",
         [](HDC dc) { Arc(dc, 0, 0, 21, 21, 10, 0, 20, 10); },
         {0, 0, 21, 21}},
        {"pie of the lower-left quarter",
         [](HDC dc) { Pie(dc, 0, 0, 21, 21, 0, 10, 10, 20); },
         {0, 10, 11, 21}},
        {"chord of the upper half", [](HDC dc) { Chord(dc, 0, 0, 21, 21, 20, 10, 0, 10); }, {0, 0, 21, 11}},
    };
    for (const Case& k : cases) {
        Canvas c(30, 30);
        k.draw(c.dc);
        const RECT ink = c.ink();
        EXPECT_NEAR(ink.left, k.box.left, 1) << k.what;
        EXPECT_NEAR(ink.top, k.box.top, 1) << k.what;
        EXPECT_NEAR(ink.right, k.box.right, 1) << k.what;
        EXPECT_NEAR(ink.bottom, k.box.bottom, 1) << k.what;
    }
}

TEST(Shapes, OpaqueHatchesAndDashesFillTheirGaps) {
    struct Case {
        int bk_mode;
        bool gaps_filled;
    } cases[] = {{OPAQUE, true}, {TRANSPARENT, false}};
    for (const Case& k : cases) {
        Canvas c(40, 10);
        SetBkMode(c.dc, k.bk_mode);
        SetBkColor(c.dc, RGB(0, 255, 0));
        HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
        const RECT r{0, 0, 16, 8};
        FillRect(c.dc, &r, hatch);
        DeleteObject(hatch);
        HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 255));
        SelectObject(c.dc, dot);
        MoveToEx(c.dc, 20, 5, nullptr);
        LineTo(c.dc, 40, 5);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(dot);
        EXPECT_GT(c.count(RGB(255, 0, 0)), 0);
        EXPECT_GT(c.count(RGB(0, 0, 255)), 4) << "dots";
        EXPECT_LT(c.count(RGB(0, 0, 255)), 19) << "with gaps";
        // FillRect paints a hatch's gaps with the background colour only in opaque mode.
        EXPECT_EQ(c.count(RGB(0, 255, 0)) > 0, k.gaps_filled) << k.bk_mode;
    }
}

// A hatch keeps to the brush origin: an area filled in pieces that start anywhere along a row shows
// the same lines as the area filled at once, in either background mode.
TEST(Shapes, AHatchFilledInPiecesMatchesOneFill) {
    for (const int mode : {OPAQUE, TRANSPARENT}) {
        for (const int style : {HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS}) {
            Canvas whole(40, 12), pieces(40, 12);
            for (Canvas* c : {&whole, &pieces}) {
                SetBkMode(c->dc, mode);
                SetBkColor(c->dc, RGB(0, 255, 0));
            }
            HBRUSH hatch = CreateHatchBrush(style, RGB(255, 0, 0));
            const RECT all{1, 1, 39, 11};
            FillRect(whole.dc, &all, hatch);
            for (const RECT& r :
                 {RECT{1, 1, 6, 11}, RECT{6, 1, 19, 11}, RECT{19, 1, 20, 11}, RECT{20, 1, 39, 11}})
                FillRect(pieces.dc, &r, hatch);
            DeleteObject(hatch);
            EXPECT_GT(whole.count(RGB(255, 0, 0)), 30) << mode << " " << style;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(whole.at(x, y), pieces.at(x, y))
                        << mode << " " << style << " at " << x << "," << y;
        }
    }
}

TEST(Shapes, BrushesAndEdges) {
    Canvas c(40, 20);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{0, 0, 16, 16};
    HGDIOBJ old = SelectObject(c.dc, hatch);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    HRGN area = CreateRectRgnIndirect(&r);
    PaintRgn(c.dc, area);
    DeleteObject(area);
    const int red = c.count(RGB(255, 0, 0));
    EXPECT_GT(red, 16);
    EXPECT_LT(red, 16 * 16 / 2) << "transparent gaps";
    SelectObject(c.dc, old);
    DeleteObject(hatch);
    RECT edge{20, 0, 40, 20};
    ASSERT_TRUE(DrawEdge(c.dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(edge.left, 22);
    EXPECT_EQ(edge.bottom, 18);
    EXPECT_EQ(c.at(20, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.at(39, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.at(21, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.at(30, 10), GetSysColor(COLOR_BTNFACE));
}

TEST(Regions, ShapesAndCombination) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode, kind;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {6, 6}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {2, 2}, {6, 6}},
        {RGN_DIFF, COMPLEXREGION, {2, 2}, {6, 6}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << k.mode;
        EXPECT_TRUE(PtInRegion(out, k.in.x, k.in.y)) << k.mode;
        EXPECT_FALSE(PtInRegion(out, k.out.x, k.out.y)) << k.mode;
    }
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    RECT box{};
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 20);
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(t, 2, 2));
    EXPECT_FALSE(PtInRegion(t, 15, 15));
    EXPECT_EQ(OffsetRgn(t, 100, 0), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(t, 102, 2));
    for (HRGN h : {a, b, out, e, t})
        EXPECT_TRUE(DeleteObject(h));
}

TEST(Blits, ScrollDcMovesPixelsAndReportsTheUncoveredStrip) {
    Canvas c(20, 10);
    for (int x = 0; x < 20; ++x)
        SetPixel(c.dc, x, 5, RGB(x * 10, 0, 0));
    const RECT all{0, 0, 20, 10};
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT bounds{};
    ASSERT_TRUE(ScrollDC(c.dc, -5, 0, &all, &all, update, &bounds));
    EXPECT_EQ(c.at(0, 5), RGB(50, 0, 0)) << "moved left by 5";
    EXPECT_EQ(c.at(14, 5), RGB(190, 0, 0));
    EXPECT_EQ(bounds.left, 15);
    EXPECT_EQ(bounds.right, 20);
    EXPECT_EQ(bounds.bottom, 10);
    EXPECT_TRUE(PtInRegion(update, 17, 3));
    EXPECT_FALSE(PtInRegion(update, 10, 3));
    DeleteObject(update);
    EXPECT_FALSE(ScrollDC(c.dc, 1, 1, &all, &all, reinterpret_cast<HRGN>(update), nullptr)) << "stale region";
}

TEST(Paths, RecordedShapesFillClipAndBecomeRegions) {
    Canvas c(40, 40);
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 20, 0);
    LineTo(c.dc, 0, 20);
    CloseFigure(c.dc);
    Rectangle(c.dc, 25, 25, 35, 35);
    EXPECT_EQ(c.ink().right, 0) << "recording draws nothing";
    EXPECT_EQ(PathToRegion(c.dc), nullptr) << "still open";
    ASSERT_TRUE(EndPath(c.dc));
    HRGN r = PathToRegion(c.dc);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(PtInRegion(r, 3, 3));
    EXPECT_FALSE(PtInRegion(r, 15, 15));
    EXPECT_TRUE(PtInRegion(r, 30, 30));
    DeleteObject(r);
    EXPECT_FALSE(FillPath(c.dc)) << "a path is used once";

    // The same path as a clip: only the triangle and the square take paint.
    BeginPath(c.dc);
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    Polygon(c.dc, tri, 3);
    Rectangle(c.dc, 25, 25, 35, 35);
    EndPath(c.dc);
    ASSERT_TRUE(SelectClipPath(c.dc, RGN_COPY));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(c.dc, 0, 0, 40, 40, PATCOPY);
    EXPECT_EQ(c.at(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(c.at(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(c.at(30, 30), RGB(0, 0, 0));
    SelectClipRgn(c.dc, nullptr);

    Canvas f(40, 40);
    BeginPath(f.dc);
    Ellipse(f.dc, 5, 5, 35, 35);
    EndPath(f.dc);
    SelectObject(f.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(FillPath(f.dc));
    EXPECT_EQ(f.at(20, 20), RGB(0, 0, 0));
    EXPECT_EQ(f.at(6, 6), RGB(255, 255, 255)) << "corner outside the ellipse";
}

// An arc recorded in a path follows the ellipse, counter-clockwise from its start to its end, and
// draws nothing while recording: a rounded corner cuts the square's corner off the region.
TEST(Paths, ArcsAreRecordedAlongTheirEllipse) {
    Canvas c(40, 40);
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 10, 0, nullptr);
    ArcTo(c.dc, 0, 0, 21, 21, 10, 0, 0, 10); // the top-left quarter
    LineTo(c.dc, 0, 30);
    LineTo(c.dc, 30, 30);
    LineTo(c.dc, 30, 0);
    LineTo(c.dc, 10, 0);
    EXPECT_EQ(c.ink().right, 0) << "recording draws nothing";
    ASSERT_TRUE(EndPath(c.dc));
    HRGN r = PathToRegion(c.dc);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(PtInRegion(r, 1, 1)) << "outside the rounded corner";
    EXPECT_TRUE(PtInRegion(r, 6, 6));
    EXPECT_TRUE(PtInRegion(r, 20, 20));
    POINT at{};
    GetCurrentPositionEx(c.dc, &at);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 0);
    DeleteObject(r);
}

TEST(Paths, StrokeFollowsTheRecordedLines) {
    Canvas c(30, 30);
    BeginPath(c.dc);
    MoveToEx(c.dc, 2, 2, nullptr);
    LineTo(c.dc, 20, 2);
    LineTo(c.dc, 20, 20);
    EndPath(c.dc);
    ASSERT_TRUE(StrokePath(c.dc));
    EXPECT_EQ(c.at(10, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.at(20, 10), RGB(0, 0, 0));
    EXPECT_EQ(c.at(10, 10), RGB(255, 255, 255));
    EXPECT_FALSE(StrokePath(c.dc));
    EXPECT_FALSE(EndPath(c.dc)) << "no path open";
}

TEST(Glyphs, FrameControlsAndStates) {
    struct Case {
        const char* what;
        UINT type, state;
        POINT glyph; // a pixel inside the glyph
    } cases[] = {
        {"scroll down arrow", DFC_SCROLL, DFCS_SCROLLDOWN, {10, 9}},
        {"combo arrow", DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT, {10, 9}},
        {"checked box", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, {0, 0}},
        {"caption close", DFC_CAPTION, DFCS_CAPTIONCLOSE, {10, 10}},
    };
    for (const Case& k : cases) {
        Canvas c(21, 21);
        RECT r{0, 0, 21, 21};
        ASSERT_TRUE(DrawFrameControl(c.dc, &r, k.type, k.state)) << k.what;
        EXPECT_NE(c.at(k.glyph.x, k.glyph.y), RGB(255, 255, 255)) << k.what;
        EXPECT_GT(c.count(GetSysColor(COLOR_BTNTEXT)), 0) << k.what << ": glyph drawn";
    }
    Canvas c(80, 20);
    const char* caption = "&Save";
    ASSERT_TRUE(DrawState(c.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(caption), 0, 2, 2, 0, 0,
                          DST_PREFIXTEXT | DSS_DISABLED));
    EXPECT_GT(c.count(GetSysColor(COLOR_BTNSHADOW)), 0) << "embossed look";
    EXPECT_FALSE(DrawState(c.dc, nullptr, nullptr, 0, 0, 0, 0, 0, 0, DST_ICON)) << "no icon";
}

TEST(Metafiles, ARecordedPictureFramesWhatWasDrawnAndPlaysBackFittedIntoARectangle) {
    Canvas reference(200, 150);
    HDC recorder = CreateEnhMetaFileA(reference.dc, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT box{40, 30, 80, 50};
    FillRect(recorder, &box, red);
    DeleteObject(red);
    HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(CloseEnhMetaFile(recorder), nullptr) << "closed once";

    ENHMETAHEADER header{};
    ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
    EXPECT_EQ(header.dSignature, static_cast<DWORD>(ENHMETA_SIGNATURE));
    EXPECT_EQ(header.rclBounds.left, 40);
    EXPECT_EQ(header.rclBounds.top, 30);
    EXPECT_EQ(header.rclBounds.right, 80);
    EXPECT_EQ(header.rclBounds.bottom, 50);
    EXPECT_EQ(header.rclFrame.right - header.rclFrame.left, 40 * 2540 / 96 + 1) << "hundredths of a mm";
    EXPECT_GT(header.nRecords, 0u);

    // A copy outlives its source and draws the box twice as large into a rectangle twice the size.
    HENHMETAFILE copy = CopyEnhMetaFileA(picture, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(DeleteEnhMetaFile(picture));
    EXPECT_FALSE(DeleteEnhMetaFile(picture)) << "a deleted handle is refused";
    Canvas target(200, 150);
    const RECT into{10, 10, 90, 50};
    EXPECT_TRUE(PlayEnhMetaFile(target.dc, copy, &into));
    const RECT ink = target.ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_NEAR(ink.right, 90, 1);
    EXPECT_NEAR(ink.bottom, 50, 1);
    EXPECT_EQ(target.at(50, 30), RGB(255, 0, 0));
    EXPECT_TRUE(DeleteEnhMetaFile(copy));
    EXPECT_FALSE(PlayEnhMetaFile(target.dc, copy, &into));
    EXPECT_EQ(CreateEnhMetaFileA(reference.dc, "picture.emf", nullptr, nullptr), nullptr)
        << "only metafiles in memory";
}

// A slanted line has only the pen's colour and the paper's unless the context smooths its edges; the
// mode travels with SaveDC and RestoreDC, and a mode outside 0-6 changes nothing.
TEST(Smoothing, AntiAliasModesBlendEdgesAndTheModeIsKeptWithTheContext) {
    struct Case {
        int mode;
        bool blended;
    } cases[] = {{win32::smoothing_default, false},
                 {win32::smoothing_none, false},
                 {win32::smoothing_high_quality, true},
                 {win32::smoothing_anti_alias, true}};
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        EXPECT_EQ(win32::set_smoothing_mode(canvas.dc, c.mode), win32::smoothing_default);
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, 2, 3, nullptr);
        LineTo(canvas.dc, 37, 30);
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
        int between = 0;
        for (const COLORREF p : canvas.pixels())
            between += p != RGB(0, 0, 0) && p != RGB(255, 255, 255);
        EXPECT_EQ(between > 0, c.blended) << c.mode;
    }
    Canvas canvas(4, 4);
    EXPECT_EQ(win32::set_smoothing_mode(canvas.dc, win32::smoothing_anti_alias), win32::smoothing_default);
    const int saved = SaveDC(canvas.dc);
    EXPECT_EQ(win32::set_smoothing_mode(canvas.dc, win32::smoothing_none), win32::smoothing_anti_alias);
    RestoreDC(canvas.dc, saved);
    EXPECT_EQ(win32::get_smoothing_mode(canvas.dc), win32::smoothing_anti_alias);
    EXPECT_EQ(win32::set_smoothing_mode(canvas.dc, 7), -1);
    EXPECT_EQ(win32::set_smoothing_mode(canvas.dc, -1), -1);
    EXPECT_EQ(win32::get_smoothing_mode(canvas.dc), win32::smoothing_anti_alias);
    EXPECT_EQ(win32::set_smoothing_mode(nullptr, win32::smoothing_none), -1);
}
