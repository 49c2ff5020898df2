// The rectangle that marks a sheet on a drawing: filled, framed and captioned in a darker shade, and
// repainted with a margin around it.
#include "sheet_view/Spredsheet_rect_do.h"

#include "sheet_fixture.h"

#include "figura/xdraw.h"

#include <gtest/gtest.h>

namespace {

// How many pixels of the colour lie inside the rectangle (edges excluded).
int count_inside(const sheet_test::Offscreen& o, const RECT& r, COLORREF colour) {
    int n = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x)
            n += o.pixel(x, y) != colour ? 1 : 0;
    return n;
}

TEST(SheetRectShape, FillsFramesAndCaptionsInADarkerShade) {
    const COLORREF fill = RGB(200, 220, 120);
    const COLORREF dark = xdraw::get_darker_color(fill, Spredsheet_rect_do::shade);
    EXPECT_EQ(dark, RGB(120, 140, 40));
    EXPECT_EQ(xdraw::get_darker_color(RGB(30, 200, 90), 80), RGB(0, 120, 10)) << "stops at black";

    struct Case {
        const char* what;
        const char* caption;
        bool marks_inside;
    };
    const Case cases[] = {
        {"an empty caption draws the filled, framed rectangle only", "", false},
        {"a caption writes at the top left", "Activities", true},
    };
    for (const Case& c : cases) {
        sheet_test::Offscreen o(200, 120);
        Spredsheet_rect_do shape(nullptr);
        EXPECT_EQ(shape.GetShapeKind(), Spredsheet_rect_do::object_kind);
        shape.set_fill_color(fill);
        shape.set_caption(c.caption);
        shape.set_rect(RECT{150, 90, 30, 20}); // corners swapped: taken normalised
        const RECT r = shape.GetRect();
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.bottom, 90);
        shape.Draw(o.dc);
        EXPECT_EQ(o.pixel(r.left, 50), dark) << c.what << ": the frame";
        EXPECT_EQ(o.pixel(r.right - 1, 50), dark) << c.what;
        EXPECT_EQ(o.pixel(100, r.bottom - 1), dark) << c.what;
        EXPECT_EQ(o.pixel(100, r.top), dark) << c.what;
        EXPECT_EQ(o.pixel(r.right - 10, r.bottom - 10), fill) << c.what << ": the fill";
        EXPECT_EQ(o.pixel(r.right, r.bottom), RGB(255, 255, 255)) << c.what << ": nothing outside";
        const RECT caption_area{r.left, r.top, r.left + 80, r.top + 16};
        EXPECT_EQ(count_inside(o, caption_area, fill) > 0, c.marks_inside) << c.what;
    }
}

TEST(SheetRectShape, RepaintsWithAMarginAndCannotLeaveItsRectangle) {
    sheet_test::Offscreen o(120, 60);
    Spredsheet_rect_do shape(nullptr);
    shape.set_rect(RECT{40, 20, 80, 30});
    const RECT d = shape.GetDrawRect();
    EXPECT_EQ(d.left, 20);
    EXPECT_EQ(d.top, 0);
    EXPECT_EQ(d.right, 100);
    EXPECT_EQ(d.bottom, 50);
    EXPECT_EQ(shape.GetZOrder(), 1000);
    // A caption longer than the rectangle is clipped to it.
    shape.set_fill_color(RGB(90, 90, 200));
    shape.set_caption("A caption far longer than the rectangle");
    shape.Draw(o.dc);
    for (int x = 0; x < 120; ++x)
        for (int y : {10, 35})
            EXPECT_EQ(o.pixel(x, y), RGB(255, 255, 255)) << x << "," << y;
    for (int x = 81; x < 120; ++x)
        EXPECT_EQ(o.pixel(x, 22), RGB(255, 255, 255)) << x;
}

} // namespace
