// Fonts and text: measured extents against drawn ink, metrics, alignment, DrawText layout.
#include "display/paint.h"
#include "gdi_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using gdi_test::Canvas;

namespace {

HFONT make_font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0) {
    return CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

} // namespace

TEST(Text, ExtentMatchesTheDrawnInk) {
    struct Case {
        const char* face;
        int height;
        int weight;
        const char* text;
    } cases[] = {
        {"Arial", -12, FW_NORMAL, "Hello, world"}, {"MS Sans Serif", -11, FW_NORMAL, "Activity 12"},
        {"Tahoma", -16, FW_BOLD, "WWWW mmmm"},     {"Courier New", -13, FW_NORMAL, "fixed pitch"},
        {"Arial", 20, FW_NORMAL, "Cell height"},   {"Arial", -13, FW_NORMAL, "Attivit\xC3\xA0 \xE2\x82\xAC"},
    };
    for (const Case& k : cases) {
        Canvas c(400, 60);
        HFONT f = make_font(k.face, k.height, k.weight);
        HGDIOBJ old = SelectObject(c.dc, f);
        const int n = static_cast<int>(std::strlen(k.text));
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(c.dc, k.text, n, &size)) << k.face;
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
        EXPECT_EQ(size.cy, tm.tmHeight) << k.face;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << k.face;
        if (k.height < 0)
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -k.height) << k.face << ": character height";
        else
            EXPECT_NEAR(tm.tmHeight, k.height, 1) << k.face << ": cell height";
        SetBkMode(c.dc, TRANSPARENT);
        ASSERT_TRUE(TextOut(c.dc, 10, 10, k.text, n));
        const RECT ink = c.ink();
        // Glyphs stay within the advance box, and the box is not much wider than the ink.
        EXPECT_GE(ink.left, 10 - 1) << k.face;
        EXPECT_LE(ink.right, 10 + size.cx + 1) << k.face;
        EXPECT_GE(ink.right, 10 + size.cx - tm.tmAveCharWidth) << k.face;
        EXPECT_GE(ink.top, 10) << k.face;
        EXPECT_LE(ink.bottom, 10 + size.cy) << k.face;
        EXPECT_GT(ink.bottom - ink.top, (tm.tmHeight - tm.tmInternalLeading) / 2) << k.face;
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(Text, OpaqueBackgroundFillsTheCell) {
    Canvas c(200, 40);
    HFONT f = make_font("Arial", -13);
    SelectObject(c.dc, f);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SetBkMode(c.dc, OPAQUE);
    SIZE size{};
    GetTextExtentPoint32(c.dc, "Box", 3, &size);
    TextOut(c.dc, 5, 5, "Box", 3);
    const RECT ink = c.ink();
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 5 + size.cx);
    EXPECT_EQ(ink.bottom, 5 + size.cy);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(Text, AlignmentMovesTheReferencePoint) {
    struct Case {
        UINT align;
        int dx_in_widths; // -2 = whole width left, -1 = half
        int dy;           // 0 top, 1 baseline, 2 bottom
    } cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},      {TA_RIGHT | TA_TOP, -2, 0},    {TA_CENTER | TA_TOP, -1, 0},
        {TA_LEFT | TA_BASELINE, 0, 1}, {TA_RIGHT | TA_BOTTOM, -2, 2},
    };
    for (const Case& k : cases) {
        Canvas c(300, 100);
        HFONT f = make_font("Arial", -20);
        SelectObject(c.dc, f);
        SetBkMode(c.dc, OPAQUE);
        SetBkColor(c.dc, RGB(0, 0, 0));
        SIZE size{};
        GetTextExtentPoint32(c.dc, "Align", 5, &size);
        TEXTMETRIC tm{};
        GetTextMetrics(c.dc, &tm);
        SetTextAlign(c.dc, k.align);
        TextOut(c.dc, 150, 50, "Align", 5);
        const RECT ink = c.ink();
        const int left = 150 + (k.dx_in_widths == -2 ? -size.cx : k.dx_in_widths == -1 ? -size.cx / 2 : 0);
        const int top = 50 - (k.dy == 1 ? tm.tmAscent : k.dy == 2 ? tm.tmHeight : 0);
        EXPECT_EQ(ink.left, left) << k.align;
        EXPECT_EQ(ink.top, top) << k.align;
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
}

TEST(Text, UpdateCurrentPositionAdvances) {
    Canvas c(200, 40);
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 10, 5, nullptr);
    SIZE size{};
    GetTextExtentPoint32(c.dc, "ab", 2, &size);
    TextOut(c.dc, 0, 0, "ab", 2);
    POINT p{};
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 10 + size.cx);
    EXPECT_EQ(p.y, 5);
}

TEST(Text, ExtTextOutOpaqueAndClipped) {
    Canvas c(100, 40);
    SetBkColor(c.dc, RGB(255, 0, 0));
    const RECT r{10, 10, 30, 20};
    ASSERT_TRUE(
        ExtTextOut(c.dc, 12, 10, ETO_OPAQUE | ETO_CLIPPED, &r, "Wide text that overflows", 24, nullptr));
    const RECT ink = c.ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 30);
    EXPECT_EQ(ink.bottom, 20);
    // Per-character advances place each glyph.
    Canvas d(200, 40);
    const INT dx[] = {40, 40, 40};
    SetBkMode(d.dc, TRANSPARENT);
    ExtTextOut(d.dc, 0, 0, 0, nullptr, "iii", 3, dx);
    EXPECT_GE(d.ink().right, 80);
}

TEST(Text, DrawTextLayout) {
    Canvas c(300, 200);
    HFONT f = make_font("Arial", -12);
    SelectObject(c.dc, f);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    SIZE one{};
    GetTextExtentPoint32(c.dc, "alpha beta", 10, &one);

    RECT calc{0, 0, 1000, 0};
    EXPECT_EQ(DrawText(c.dc, "alpha beta", -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc.right, one.cx);
    EXPECT_EQ(calc.bottom, tm.tmHeight);
    EXPECT_EQ(c.ink().right, 0) << "measuring draws nothing";

    RECT lines{0, 0, 1000, 0};
    EXPECT_EQ(DrawText(c.dc, "one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

    // Word wrap in a narrow box: every line fits unless a single word is too wide.
    RECT wrap{0, 0, one.cx / 2 + 10, 0};
    const int h = DrawText(c.dc, "alpha beta alpha beta", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 4 * tm.tmHeight);
    EXPECT_LE(wrap.right, one.cx / 2 + 10);

    // Prefix: "&&" is a literal ampersand, "&F" is hidden and underlines F.
    RECT a{0, 0, 1000, 0}, b{0, 0, 1000, 0};
    DrawText(c.dc, "&File && more", -1, &a, DT_SINGLELINE | DT_CALCRECT);
    DrawText(c.dc, "File & more", -1, &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(a.right, b.right);

    // Centred and clipped in a box.
    RECT box{50, 50, 250, 100};
    SetBkMode(c.dc, TRANSPARENT);
    DrawText(c.dc, "centre", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT ink = c.ink();
    EXPECT_NEAR((ink.left + ink.right) / 2, 150, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 75, 4);

    // End ellipsis keeps the text inside the box.
    Canvas e(300, 40);
    SelectObject(e.dc, f);
    RECT narrow{0, 0, 60, 20};
    SetBkMode(e.dc, TRANSPARENT);
    DrawText(e.dc, "A rather long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(e.ink().right, 60);
    SelectObject(e.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(Text, TabsAndFitting) {
    Canvas c(400, 40);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    const INT stops[] = {100};
    const DWORD ext = GetTabbedTextExtent(c.dc, "a\tb\tc", 5, 1, stops);
    SIZE c_size{};
    GetTextExtentPoint32(c.dc, "c", 1, &c_size);
    EXPECT_EQ(LOWORD(ext), 200 + c_size.cx) << "one stop repeats";
    EXPECT_EQ(HIWORD(ext), tm.tmHeight);
    int fit = 0;
    INT dx[5] = {};
    SIZE total{};
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, "abcde", 5, 20, &fit, dx, &total));
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, 5);
    EXPECT_LE(dx[fit - 1], 20);
    EXPECT_GT(dx[fit], 20);
    EXPECT_EQ(dx[4], total.cx);
}

TEST(Text, HimetricFontsScale) {
    // A 10 pt font asked in HIMETRIC units draws as the same pixel font as in MM_TEXT.
    Canvas a(10, 10), b(10, 10);
    HFONT px = make_font("Arial", -MulDiv(10, 96, 72));
    HFONT hm = make_font("Arial", -MulDiv(10, 2540, 72));
    SelectObject(a.dc, px);
    SetMapMode(b.dc, MM_HIMETRIC);
    SelectObject(b.dc, hm);
    TEXTMETRIC ta{}, tb{};
    GetTextMetrics(a.dc, &ta);
    GetTextMetrics(b.dc, &tb);
    EXPECT_NEAR(MulDiv(tb.tmHeight, 96, 2540), ta.tmHeight, 1);
    SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(px);
    DeleteObject(hm);
}

TEST(Text, FontFamiliesAreEnumerated) {
    Canvas c(4, 4);
    struct Seen {
        int count = 0;
        bool arial = false;
        bool courier_fixed = false;
    } seen;
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    auto proc = [](const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM p) -> int {
        auto* s = reinterpret_cast<Seen*>(p);
        ++s->count;
        EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        EXPECT_GT(tm->tmHeight, 0);
        const std::string face = lf->lfFaceName;
        s->arial = s->arial || face == "Arial";
        if (face == "Courier New")
            s->courier_fixed = (lf->lfPitchAndFamily & 3) == FIXED_PITCH;
        return 1;
    };
    EXPECT_EQ(EnumFontFamiliesEx(c.dc, &all, proc, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_TRUE(seen.arial);
    EXPECT_TRUE(seen.courier_fixed);
    // One family by name; a callback returning 0 stops the walk.
    Seen one;
    EnumFontFamilies(c.dc, "Tahoma", proc, reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(one.count, 1);
    int calls = 0;
    auto stop = [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM p) -> int {
        ++*reinterpret_cast<int*>(p);
        return 0;
    };
    EXPECT_EQ(EnumFontFamiliesEx(c.dc, &all, stop, reinterpret_cast<LPARAM>(&calls), 0), 0);
    EXPECT_EQ(calls, 1);
}

// An ellipsis keeps the longest start of the text (whole characters) that fits with its "..." (a path
// keeps its last part whole), at every box width from none to the whole text.
TEST(Text, EllipsisKeepsTheLongestStartThatFits) {
    Canvas c(600, 40);
    HFONT f = make_font("Arial", -13);
    SelectObject(c.dc, f);
    const auto extent = [&](const std::string& s) {
        SIZE size{};
        GetTextExtentPoint32(c.dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    const auto expected = [&](const std::string& head, const std::string& tail, int width) {
        std::string kept = head;
        while (!kept.empty() && extent(kept + "..." + tail) > width) {
            // One whole character off the end: its continuation bytes, then its first byte.
            while ((static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80)
                kept.pop_back();
            kept.pop_back();
        }
        return extent(kept + "..." + tail);
    };
    struct Case {
        std::string text;
        UINT format;
        std::string head, tail; // what the ellipsis shortens and what it keeps
    } cases[] = {
        {"Activity 12 of the north wing, second floor", DT_END_ELLIPSIS,
         "Activity 12 of the north wing, second floor", ""},
        {"Attivit\xC3\xA0 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC citt\xC3\xA0 lunga", DT_END_ELLIPSIS,
         "Attivit\xC3\xA0 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC citt\xC3\xA0 lunga", ""},
        {"/home/planner/projects/site/north.qvp", DT_PATH_ELLIPSIS, "/home/planner/projects/site", "/north.qvp"},
    };
    for (const Case& k : cases) {
        const int whole = extent(k.text);
        for (int width = 0; width <= whole + 4; width += 3) {
            RECT box{0, 0, width, 20};
            DrawText(c.dc, k.text.c_str(), -1, &box, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX | k.format);
            const int want = whole <= width ? whole : expected(k.head, k.tail, width);
            EXPECT_EQ(box.right, want) << k.text << " in " << width;
        }
    }
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

// A line drawn from the kept shaped lines lands on the very pixels of one laid out as it is drawn: every
// case paints with none kept, then twice with them kept (shaped at the first draw, taken from the table at
// the second), and the three pictures must be the same.
TEST(Text, KeptShapedLinesDrawTheSamePixels) {
    struct Style {
        const char* face = "Arial";
        int height = -13;
        int weight = FW_NORMAL;
        bool italic = false, underline = false, strike = false;
        int escapement = 0;
    };
    const auto font = [](const Style& s) {
        return CreateFont(s.height, 0, s.escapement, s.escapement, s.weight, s.italic, s.underline, s.strike,
                          ANSI_CHARSET, 0, 0, 0, 0, s.face);
    };
    const auto draw = [](HDC dc, const char* text, RECT box, UINT format) {
        DrawText(dc, text, -1, &box, format);
    };
    const auto ext = [](HDC dc, int x, int y, RECT clip, const char* text) {
        ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, text, static_cast<UINT>(std::strlen(text)), nullptr);
    };
    const char* polish = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84";
    const UINT line = DT_SINGLELINE | DT_NOPREFIX;
    struct Case {
        const char* name;
        Style style;
        std::function<void(HDC)> paint;
    } cases[] = {
        {"left",
         {},
         [&](HDC dc) {
             draw(dc, "Activity 12 - Foundations", {3, 2, 300, 20}, line);
         }},
        {"centred",
         {},
         [&](HDC dc) {
             draw(dc, "Start 01.02.2026", {0, 0, 297, 37}, line | DT_CENTER | DT_VCENTER);
         }},
        {"right",
         {},
         [&](HDC dc) {
             draw(dc, "1234567.89", {0, 5, 291, 30}, line | DT_RIGHT | DT_BOTTOM);
         }},
        {"clipped mid-glyph",
         {},
         [&](HDC dc) {
             ext(dc, 7, 4, {20, 6, 71, 14}, "WWW clipped AV To");
         }},
        {"end ellipsis",
         {},
         [&](HDC dc) {
             draw(dc, "A rather long caption of a cell", {2, 2, 93, 30}, line | DT_END_ELLIPSIS);
         }},
        {"word-wrapped lines",
         {"Tahoma", -11},
         [&](HDC dc) {
             draw(dc, "alpha beta gamma delta epsilon zeta eta theta", {1, 1, 120, 80},
                  DT_WORDBREAK | DT_CENTER);
         }},
        {"bold",
         {"Tahoma", -16, FW_BOLD},
         [&](HDC dc) {
             draw(dc, "Bold fi fl ffi", {4, 4, 300, 40}, line);
         }},
        {"italic serif",
         {"Times New Roman", -17, FW_NORMAL, true},
         [&](HDC dc) {
             draw(dc, "Italic Wave", {4, 4, 300, 40}, line);
         }},
        {"fixed pitch",
         {"Courier New", -13},
         [&](HDC dc) {
             ext(dc, 5, 5, {0, 0, 300, 40}, "0123 |.| 4567");
         }},
        {"cell height",
         {"Arial", 20},
         [&](HDC dc) {
             draw(dc, "Cell height", {2, 2, 300, 40}, line);
         }},
        {"diacritics",
         {},
         [&](HDC dc) {
             draw(dc, polish, {2, 2, 300, 40}, line);
         }},
        {"underlined",
         {"Arial", -13, FW_NORMAL, false, true},
         [&](HDC dc) {
             draw(dc, "  padded  underline ", {6, 3, 300, 40}, line);
         }},
        {"underlined wide space at the end",
         {"Arial", -13, FW_NORMAL, false, true},
         [&](HDC dc) {
             draw(dc, "\xE3\x80\x80", {6, 3, 300, 40}, line);
         }},
        {"struck out",
         {"Arial", -14, FW_NORMAL, false, false, true},
         [&](HDC dc) {
             ext(dc, 9, 7, {0, 0, 300, 40}, "Cancelled task");
         }},
        {"both decorations, three scripts",
         {"Times New Roman", -18, FW_NORMAL, false, true, true},
         [&](HDC dc) {
             draw(dc,
                  "\xC5\xBB\xC3\xB3\xC5\x82w \xD0\x96\xD1\x83\xD0\xBA "
                  "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
                  {4, 4, 300, 40}, line);
         }},
        {"underlined fallback font",
         {"Arial", -13, FW_NORMAL, false, true},
         [&](HDC dc) {
             draw(dc, "Plan \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 x", {4, 4, 300, 40}, line);
         }},
        {"opaque colours",
         {},
         [&](HDC dc) {
             SetBkMode(dc, OPAQUE);
             SetBkColor(dc, RGB(255, 240, 120));
             SetTextColor(dc, RGB(200, 20, 40));
             ext(dc, 10, 10, {0, 0, 300, 40}, "Late by 3 days");
         }},
        {"baseline, centred reference",
         {},
         [&](HDC dc) {
             SetTextAlign(dc, TA_BASELINE | TA_CENTER);
             TextOut(dc, 150, 25, "Milestone", 9);
         }},
        {"font change",
         {},
         [&](HDC dc) {
             draw(dc, "Same text", {2, 2, 300, 20}, line);
             HFONT other =
                 CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
             HGDIOBJ was = SelectObject(dc, other);
             draw(dc, "Same text", {2, 20, 300, 40}, line);
             SelectObject(dc, was);
             DeleteObject(other);
         }},
        {"colour change",
         {},
         [&](HDC dc) {
             draw(dc, "Recoloured", {2, 2, 300, 20}, line);
             SetTextColor(dc, RGB(0, 90, 200));
             draw(dc, "Recoloured", {2, 20, 300, 40}, line);
         }},
        {"laid out as drawn: format characters",
         {},
         [&](HDC dc) {
             ext(dc, 2, 2, {0, 0, 300, 40}, "soft\xC2\xADhy zero\xE2\x80\x8Bwidth line\xE2\x80\xA8sep");
         }},
        {"laid out as drawn: underlined tab, right-to-left",
         {"Arial", -13, FW_NORMAL, false, true},
         [&](HDC dc) {
             ext(dc, 2, 2, {0, 0, 300, 40}, "a\tb \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12");
         }},
        {"rotated",
         {"Arial", -13, FW_NORMAL, false, false, false, 450},
         [&](HDC dc) { TextOut(dc, 40, 36, "Rotated", 7); }},
    };
    const auto picture = [&](const Case& k) {
        Canvas c(300, 40);
        HFONT f = font(k.style);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        k.paint(c.dc);
        SelectObject(c.dc, old);
        DeleteObject(f);
        return c.pixels();
    };
    const std::size_t kept = 512 * 1024;
    for (const Case& k : cases) {
        display::set_shaped_text_limit(0);
        const std::vector<COLORREF> laid_out = picture(k);
        display::set_shaped_text_limit(kept);
        const std::vector<COLORREF> shaped_now = picture(k);
        const std::vector<COLORREF> from_table = picture(k);
        EXPECT_NE(laid_out, std::vector<COLORREF>(laid_out.size(), RGB(255, 255, 255))) << k.name << ": ink";
        EXPECT_TRUE(shaped_now == laid_out) << k.name << ": first draw";
        EXPECT_TRUE(from_table == laid_out) << k.name << ": drawn from the table";
    }
}

// A text of megabytes in a cell (a project's name, say): drawn, shortened with an ellipsis or measured
// for the cell, it is laid out only as far as it can show, and it shows just what its first few thousand
// characters show. A rectangle the text would overflow gets the same answer too.
TEST(Text, ALongTextInACellIsLaidOutOnlyAsFarAsItShows) {
    std::string text = "/srv/progetti/";
    while (text.size() < (std::size_t(4) << 20))
        text += "Sede nord, lotto " + std::to_string(text.size()) + " - ";
    text += "/piano.qvp";
    const std::string head = text.substr(0, 3000) + "/piano.qvp";
    const UINT line = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
    const struct Case {
        const char* name;
        std::function<int(HDC, const std::string&)> use; // answers what the caller would go on with
    } cases[] = {
        {"drawn",
         [&](HDC dc, const std::string& t) {
             RECT box{10, 2, 180, 22};
             return DrawText(dc, t.c_str(), -1, &box, line);
         }},
        {"end ellipsis",
         [&](HDC dc, const std::string& t) {
             RECT box{10, 2, 180, 22};
             return DrawText(dc, t.c_str(), -1, &box, line | DT_END_ELLIPSIS);
         }},
        {"path ellipsis",
         [&](HDC dc, const std::string& t) {
             RECT box{10, 2, 180, 22};
             return DrawText(dc, t.c_str(), -1, &box, line | DT_PATH_ELLIPSIS);
         }},
        {"ellipsis measured",
         [&](HDC dc, const std::string& t) {
             RECT box{10, 2, 180, 22};
             DrawText(dc, t.c_str(), -1, &box, line | DT_END_ELLIPSIS | DT_CALCRECT);
             return static_cast<int>(box.right);
         }},
        {"one word broken into lines",
         [&](HDC dc, const std::string& t) {
             std::string word = t;
             std::replace(word.begin(), word.end(), ' ', '_');
             RECT box{10, 2, 180, 40};
             return DrawText(dc, word.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
         }},
        {"clipped",
         [&](HDC dc, const std::string& t) {
             const RECT clip{10, 2, 180, 22};
             return static_cast<int>(ExtTextOut(dc, 12, 4, ETO_CLIPPED | ETO_OPAQUE, &clip, t.c_str(),
                                                static_cast<UINT>(t.size()), nullptr));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas whole(200, 44), start(200, 44);
        const std::uint64_t before = display::shaped_characters();
        const int answer = c.use(whole.dc, text);
        EXPECT_LT(display::shaped_characters() - before, 50000u);
        EXPECT_EQ(answer, c.use(start.dc, head));
        EXPECT_EQ(whole.pixels(), start.pixels()) << "the long text shows what its start shows";
    }
}
