// Where a description stands on its bar: inside at an anchor, or outside at an edge with the text
// alignment saying which of its points lies on the anchor; a bar running down turns the anchors. The
// settings and font strings, the dots' colours and how many dots a bar has room for.
#include "VorelGantt/CTaskDescription.h"

#include <gtest/gtest.h>

using namespace vorel_gantt;

namespace {

Description_layout layout(int h, int v, int align, bool outside, long dx = 5, long dy = 3) {
    Description_layout d;
    d.h_anchor = static_cast<std::uint8_t>(h);
    d.v_anchor = static_cast<std::uint8_t>(v);
    d.alignment = static_cast<std::uint8_t>(align);
    d.outside = outside;
    d.dx = dx;
    d.dy = dy;
    return d;
}

} // namespace

TEST(GanttDescriptionPlacement, InsideAndOutsideByAnchorAndAlignment) {
    const RECT bar{100, 50, 200, 70}; // 100 long, 20 thick
    const long w = 30, h = 10;
    struct Case {
        const char* what;
        Description_layout d;
        bool vertical;
        RECT want;
    } cases[] = {
        {"inside start top", layout(0, 0, 0, false), false, {105, 53, 135, 63}},
        {"inside end bottom", layout(2, 2, 0, false), false, {165, 57, 195, 67}},
        {"inside centre middle ignores the offsets", layout(1, 1, 0, false), false, {135, 55, 165, 65}},
        {"outside start top, right aligned: ends dx before the bar, dy above", layout(0, 0, 2, true), false,
         {65, 37, 95, 47}},
        {"outside end top, left aligned: starts dx after the end", layout(2, 0, 0, true), false,
         {205, 37, 235, 47}},
        {"outside end bottom, centred on the anchor", layout(2, 2, 1, true), false, {190, 73, 220, 83}},
        {"outside end bottom, right aligned", layout(2, 2, 2, true), false, {175, 73, 205, 83}},
        {"outside end middle", layout(2, 1, 0, true), false, {205, 58, 235, 68}},
        {"outside start middle", layout(0, 1, 0, true), false, {65, 58, 95, 68}},
        {"outside centre top adds the offsets", layout(1, 0, 0, true), false, {140, 37, 170, 47}},
        // Down the page the start is at the bottom and the top at the left.
        {"vertical: start edge, top lies at the left and bottom", layout(0, 0, 0, false), true,
         {105, 57, 135, 67}},
    };
    for (const Case& k : cases) {
        const RECT r = place_box(bar, k.d, k.vertical, w, h);
        EXPECT_EQ(r.left, k.want.left) << k.what;
        EXPECT_EQ(r.top, k.want.top) << k.what;
        EXPECT_EQ(r.right, k.want.right) << k.what;
        EXPECT_EQ(r.bottom, k.want.bottom) << k.what;
    }
}

TEST(GanttDescriptionPlacement, AnchorsTurnWithABarRunningDown) {
    struct Case {
        int h, v;
        Anchor want;
    } cases[] = {
        {0, 3, {Pos::none, Pos::high}}, {2, 3, {Pos::none, Pos::low}}, {1, 3, {Pos::none, Pos::mid}},
        {3, 0, {Pos::low, Pos::none}},  {3, 2, {Pos::high, Pos::none}}, {3, 1, {Pos::mid, Pos::none}},
    };
    for (const Case& k : cases) {
        const Anchor a = anchor_in_effect(layout(k.h, k.v, 0, false), true);
        EXPECT_EQ(a.x, k.want.x) << k.h << "/" << k.v;
        EXPECT_EQ(a.y, k.want.y) << k.h << "/" << k.v;
    }
    EXPECT_EQ(text_alignment_flags(layout(0, 2, 2, true), false), static_cast<UINT>(DT_RIGHT | DT_BOTTOM));
    EXPECT_EQ(text_alignment_flags(layout(0, 1, 1, true), false), static_cast<UINT>(DT_CENTER | DT_VCENTER));
    EXPECT_EQ(text_alignment_flags(layout(0, 0, 7, true), false), static_cast<UINT>(DT_LEFT));
}

TEST(GanttDescriptionSettings, ThirteenFieldsAndAFont) {
    const Description_settings s = Description_settings::parse("self.Name;258;1;2;0;1;100;-50;1;2;200;5000;1");
    EXPECT_EQ(s.expression, "self.Name");
    EXPECT_EQ(s.layout.h_anchor, 2) << "only the low byte";
    EXPECT_EQ(s.layout.v_anchor, 1);
    EXPECT_EQ(s.layout.alignment, 2);
    EXPECT_EQ(s.filter, 0u);
    EXPECT_TRUE(s.task_flag);
    EXPECT_EQ(s.layout.dx, 100);
    EXPECT_EQ(s.layout.dy, -50);
    EXPECT_TRUE(s.layout.outside);
    EXPECT_EQ(s.layout.kind, 2);
    EXPECT_EQ(s.layout.size1, 200);
    EXPECT_EQ(s.layout.size2, 5000);
    EXPECT_EQ(s.layout.size3, 1);
    const Description_settings empty = Description_settings::parse("");
    EXPECT_EQ(empty.expression, "");
    EXPECT_FALSE(empty.layout.outside);
    EXPECT_EQ(Description_settings::parse("x;0;0;0;-4").filter, 0u) << "no item has a negative handle";

    EXPECT_EQ(Description_font::parse("Arial;8;700;1"), (Description_font{"Arial", 8, 700, true}));
    EXPECT_EQ(Description_font::parse(""), Description_font{});
    EXPECT_EQ(Description_font::parse("F;100000").points, 0) << "a size no font has keeps the program's";
    EXPECT_EQ(Description_font::parse("F;8,5;;x").points, 8) << "a comma is no decimal point";
    EXPECT_EQ(Description_font::parse(";10.5;700"), (Description_font{"", 10, 700, false}));
}

TEST(GanttDescriptionDots, ColoursAndTheRunABarHasRoomFor) {
    EXPECT_EQ(parse_colours("255:65280::16711680:"), (std::vector<long>{255, 65280, 16711680}));
    EXPECT_TRUE(parse_colours("").empty());
    const std::string long_piece(2000, '7'); // longer than any fixed buffer: still one piece
    EXPECT_EQ(parse_colours(long_piece + ":1").size(), 2u);

    struct Case {
        const char* what;
        long colours, d, gap;
        bool inside;
        long avail;
        long count, total;
    } cases[] = {
        {"twelve 2 mm dots inside a run of five steps", 12, 8, 4, true, 65, 5, 60},
        {"the same outside: all twelve", 12, 8, 4, false, 65, 12, 144},
        {"room enough inside", 3, 8, 4, true, 100, 3, 36},
        {"no colours", 0, 8, 4, true, 100, 0, 0},
        {"a step of nothing draws nothing", 5, 0, 0, true, 0, 0, 0},
        {"no room", 5, 8, 4, true, 0, 0, 0},
    };
    for (const Case& k : cases) {
        const Dot_run run = dot_run(k.colours, k.d, k.gap, k.inside, k.avail);
        EXPECT_EQ(run.count, k.count) << k.what;
        EXPECT_EQ(run.total, k.total) << k.what;
    }
}
