#include "figura/CSuperLineInfo.h"
#include "figura/Super_line_toolkit.h"
#include "figura/gdi_objects.h"
#include "figura/uIcon.h"
#include "figura/ui_settings.h"

#include "vqutil/charset.h"

#include "memory_surface.h"

#include "win32/tests/offscreen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Colours, TransparentMeanings) {
    struct Case {
        COLORREF colour;
        bool transparent;
    } cases[] = {
        {0x1000000, true}, {0x7F000000, true},  {0x7F123456, true},  {0xFFFFFFFF, true},
        {0x00FF00, false}, {0x01000001, false}, {0x40FFFFFF, false}, {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTransparent(c.colour), c.transparent) << std::hex << c.colour;
}

TEST(Colours, UniColourParts) {
    EXPECT_EQ(CVQGDIObjects::UniColorGetAlpha(0x7F123456), 127);
    EXPECT_EQ(CVQGDIObjects::UniColorGetAlpha(0x80123456), 0) << "bit 31 is no part of the alpha";
    EXPECT_EQ(UniColorGetAlpha(0x40000000), 64);
    EXPECT_EQ(UniColorGetRGB(0x7F123456), 0x123456u);
}

// A memory context with a bitmap to draw on.
using Surface = Memory_surface<40>;

TEST_F(Surface, ObjectsAreCachedByValue) {
    CGDIObjectManager manager;
    HPEN red = manager.SetPen(dc, PS_SOLID, 2, RGB(255, 0, 0));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
    LOGPEN same{PS_SOLID, {2, 0}, RGB(255, 0, 0)};
    EXPECT_EQ(manager.SetPen(dc, same), red);
    EXPECT_NE(manager.SetPen(dc, PS_DOT, 2, RGB(255, 0, 0)), red);
    HBRUSH blue = manager.SetBrush(dc, RGB(0, 0, 255));
    EXPECT_EQ(manager.SetBrush(dc, RGB(0, 0, 255), 0, 3), blue);
    EXPECT_NE(manager.SetBrush(dc, RGB(0, 0, 255), BS_HATCHED, HS_CROSS), blue);
    EXPECT_EQ(manager.GetCachedCount(), 4u);
}

TEST_F(Surface, TransparentBrushPaintsNothing) {
    CGDIObjectManager manager;
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(manager.SetBrush(dc, vq_transparent_color), GetStockObject(NULL_BRUSH));
    manager.SetPen(dc, PS_NULL, 0, 0);
    Rectangle(dc, 0, 0, 40, 40);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 255, 255));
    manager.SetBrush(dc, RGB(0, 128, 0));
    Rectangle(dc, 0, 0, 40, 40);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 128, 0));
}

TEST_F(Surface, FontBackgroundSetsTheTextMode) {
    CGDIObjectManager manager;
    LOGFONT font;
    CGDIObjectManager::GetDefaultLogFont(font);
    manager.SetFont(dc, font, RGB(1, 2, 3), vq_transparent_color);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    manager.SetFont(dc, font, 0, RGB(200, 200, 200));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(200, 200, 200));
}

TEST_F(Surface, HatchedBrushOverTransparentBack) {
    CGDIObjectManager manager;
    manager.SetBrushEx(dc, vq_transparent_color, RGB(255, 0, 0), HS_CROSS);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    manager.SetBrushEx(dc, RGB(0, 0, 255), RGB(255, 0, 0), HS_CROSS);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 255));
    // -1 and anything outside the hatches is solid in the fore colour.
    HBRUSH solid = manager.SetBrushEx(dc, 0, RGB(255, 0, 0), -1);
    EXPECT_EQ(solid, manager.SetBrush(dc, RGB(255, 0, 0)));
}

TEST_F(Surface, FaceNameWithoutEndIsBounded) {
    CGDIObjectManager manager;
    LOGFONT font;
    CGDIObjectManager::GetDefaultLogFont(font);
    std::memset(font.lfFaceName, 'A', sizeof(font.lfFaceName)); // no terminating zero
    HFONT made = manager.SetFont(dc, font);
    ASSERT_NE(made, nullptr);
    LOGFONT back{};
    ASSERT_GT(GetObject(made, sizeof(back), &back), 0);
    EXPECT_EQ(strnlen(back.lfFaceName, LF_FACESIZE), static_cast<std::size_t>(LF_FACESIZE - 1));
    // Faces that differ only after the 31st character are one font.
    font.lfFaceName[LF_FACESIZE - 1] = 'B';
    EXPECT_EQ(manager.SetFont(dc, font), made);
}

TEST_F(Surface, LeastRecentlyUsedObjectsGo) {
    CGDIObjectManager manager;
    HPEN first = manager.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    HPEN second = manager.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 1));
    for (int i = 2; i < static_cast<int>(CGDIObjectManager::cache_capacity); ++i)
        manager.SetPen(dc, PS_SOLID, 1, RGB(0, 0, i % 256) | (i / 256) << 8);
    EXPECT_EQ(manager.GetCachedCount(), CGDIObjectManager::cache_capacity);
    EXPECT_EQ(manager.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0)), first) << "a hit makes it the most recent";
    manager.SetPen(dc, PS_SOLID, 5, RGB(9, 9, 9)); // one more: the oldest, second, goes
    EXPECT_EQ(manager.GetCachedCount(), CGDIObjectManager::cache_capacity);
    EXPECT_EQ(manager.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0)), first);
    EXPECT_EQ(GetObjectType(second), 0u) << "the evicted pen was deleted";
    manager.RemoveAll();
    EXPECT_EQ(manager.GetCachedCount(), 0u);
}

TEST_F(Surface, StateRestoresTheOriginalObjects) {
    CGDIObjectManager manager;
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
    {
        CGDIState state;
        manager.SetPen(dc, PS_SOLID, 3, RGB(1, 1, 1), &state);
        manager.SetPen(dc, PS_SOLID, 4, RGB(1, 1, 1), &state);
        manager.SetBrush(dc, RGB(2, 2, 2), 0, 3, &state);
        EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), pen);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
}

// A super line is its line part drawn with the context's pen between the two points, and a head at
// an end only where the document defines that end's part; a cell's "<start>, <line>, <end>" names them.
TEST_F(Surface, SuperLinesDrawTheirLineAndTheHeadsOfPartsTheDocumentDefines) {
    Super_line_parts parts;
    ASSERT_TRUE(Super_line_toolkit::parse_parts("3, -2, 5", parts));
    EXPECT_EQ(parts.start, 3);
    EXPECT_EQ(parts.line, -2);
    EXPECT_EQ(parts.end, 5);
    EXPECT_FALSE(Super_line_toolkit::parse_parts("3, 2", parts));
    EXPECT_EQ(parts.start, 3) << "untouched";
    for (const bool known : {false, true}) {
        const RECT all{0, 0, 40, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CSuperLineInfo info(0, 0, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1, 100, 100);
        UpdateSuperLine(info, parts, nullptr);
        EXPECT_EQ(info.GetEndPart(), 5);
        EXPECT_FALSE(info.IsSuperLineActiveEnd()) << "no document defines a part";
        if (known)
            info.SetParts(3, -2, 5, true, true, true);
        CGDIState state;
        gdi.SetPen(dc, PS_SOLID, 2, RGB(200, 0, 0), &state);
        info.DrawSuperLine(dc, {2, 20}, {38, 20}, 1000, 500, 1000, 7, 0, 0);
        EXPECT_EQ(GetPixel(dc, 20, 20), RGB(200, 0, 0)) << known;
        EXPECT_EQ(GetPixel(dc, 20, 17), RGB(255, 255, 255)) << known;
        // A head 8 pixels long widens the line near each end.
        EXPECT_EQ(GetPixel(dc, 32, 18) == RGB(200, 0, 0), known) << "end head";
        EXPECT_EQ(GetPixel(dc, 8, 18) == RGB(200, 0, 0), known) << "start head";
    }
}

TEST(DefaultFont, UsesTheDefaultCharset) {
    vqSetDefaultCharSet(EASTEUROPE_CHARSET);
    LOGFONT font;
    CGDIObjectManager::GetDefaultLogFont(font);
    EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
    vqSetDefaultCharSet(DEFAULT_CHARSET);
}

TEST(Fonts, Availability) {
    EXPECT_TRUE(gdi.is_font_available("Arial"));
    EXPECT_FALSE(gdi.is_font_available("No Such Face 4711"));
    EXPECT_FALSE(gdi.is_font_available(""));
    EXPECT_FALSE(gdi.is_font_available(nullptr));
}

TEST(SharedObjects, InitRemoveAndInitAgain) {
    CVQGDIObjects objects;
    EXPECT_EQ(objects.GetIcon(1), nullptr);
    objects.Init();
    ASSERT_TRUE(objects.IsInitialized());
    HICON open = objects.GetIcon(CVQGDIObjects::icon_node_open);
    HICON closed = objects.GetIcon(CVQGDIObjects::icon_node_closed);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(objects.GetIcon(3), nullptr);
    EXPECT_NE(objects.GetFont(0), nullptr);
    EXPECT_EQ(objects.GetFont(1), nullptr);
    EXPECT_EQ(objects.GetCursor(0), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(objects.GetCursor(1), LoadCursor(nullptr, IDC_SIZENS));

    // The closed glyph has the vertical stroke of its plus; the open one does not.
    const win32_test::Offscreen surface{16, 16};
    HDC dc = surface.dc();
    DrawIconEx(dc, 0, 0, closed, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 8, 6), RGB(0, 0, 0));
    DrawIconEx(dc, 0, 0, open, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 8, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 6, 8), RGB(0, 0, 0));

    objects.RemoveGDIObjects();
    EXPECT_FALSE(objects.IsInitialized());
    EXPECT_EQ(objects.GetIcon(1), nullptr);
    objects.Init();
    objects.Init();
    EXPECT_NE(objects.GetIcon(1), nullptr);
}

// A glyph keeps the icon's picture at its own size and turns it by quarter turns: the open node's
// minus stands upright after a quarter turn, and turning back gives the first picture.
TEST(SharedObjects, AGlyphKeepsTheIconsPictureAndTurnsIt) {
    CVQGDIObjects objects;
    objects.Init();
    uIcon glyph;
    EXPECT_FALSE(glyph.reset(nullptr, SIZE{32, 32}));
    EXPECT_TRUE(glyph.is_empty());
    EXPECT_FALSE(glyph.reset(objects.GetIcon(CVQGDIObjects::icon_node_open), SIZE{0, 32}));
    ASSERT_TRUE(glyph.reset(objects.GetIcon(CVQGDIObjects::icon_node_open), SIZE{32, 32}));
    EXPECT_EQ(glyph.size().cx, 32);
    struct Case {
        int degrees;
        COLORREF across, upright; // (6, 8) on the minus's line, (8, 6) across it
    };
    for (const Case& c :
         {Case{0, RGB(0, 0, 0), RGB(255, 255, 255)}, Case{90, RGB(255, 255, 255), RGB(0, 0, 0)},
          Case{450, RGB(255, 255, 255), RGB(0, 0, 0)}, Case{360, RGB(0, 0, 0), RGB(255, 255, 255)}}) {
        glyph.set_rotation(c.degrees);
        const win32_test::Offscreen surface{16, 16};
        glyph.draw(surface.dc(), 0, 0, 16, 16);
        EXPECT_EQ(GetPixel(surface.dc(), 6, 8), c.across) << c.degrees;
        EXPECT_EQ(GetPixel(surface.dc(), 8, 6), c.upright) << c.degrees;
    }
}

TEST(Interface, ModeWordAndResolution) {
    EXPECT_EQ(GetUIMode(), 1);
    SetUIMode(1 | 2 | 4);
    EXPECT_EQ(GetUIMode(), 7);
    SetUIMode(1);
    EXPECT_EQ(get_system_current_dpi(), 96);
    auto& settings = User_interface_settings::instance();
    EXPECT_EQ(&User_interface_settings::instance(), &settings);
    EXPECT_GT(settings.width_of_position_indicator_at_status_bar(), 0);
    settings.set_width_of_position_indicator_at_status_bar(-5);
    EXPECT_GT(settings.width_of_position_indicator_at_status_bar(), 0);
}

} // namespace
