// The rectangle that marks a sheet on a drawing: filled, framed and captioned in a darker shade,
// repainted with a margin around it, kept in HIMETRIC and drawn at the zoom of its manager.
#include "sheet_view/Spredsheet_rect_do.h"

#include "sheet_fixture.h"

#include "figura/CMLShapeManager.h"
#include "figura/xdraw.h"

#include <gtest/gtest.h>

namespace {

// How many pixels inside the rectangle (edges excluded) differ from the colour.
int count_inside(const sheet_test::Offscreen& o, const RECT& r, COLORREF colour) {
    int n = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x)
            n += o.pixel(x, y) != colour ? 1 : 0;
    return n;
}

// Places the shape on the pixels of a drawing at zoom 1.
void place(Spredsheet_rect_do& shape, const RECT& px) {
    shape.set_position(static_cast<LONG>(convDP2Himetric(px.left)),
                       static_cast<LONG>(convDP2Himetric(px.top)));
    shape.set_size(static_cast<LONG>(convDP2Himetric(px.right - px.left)),
                   static_cast<LONG>(convDP2Himetric(px.bottom - px.top)));
}

TEST(SheetRectShape, FillsFramesAndCaptionsInADarkerShade) {
    const COLORREF fill = RGB(200, 220, 120);
    const COLORREF dark = xdraw::get_darker_color(fill, Spredsheet_rect_do::shade);
    EXPECT_EQ(dark, RGB(120, 140, 40));

    struct Case {
        const char* what;
        const char* caption;
        bool marks_inside;
    };
    const Case cases[] = {
        {"an empty caption draws the filled, framed rectangle only", "", false},
        {"a caption writes at the top left", "Attivita", true},
    };
    for (const Case& c : cases) {
        sheet_test::Offscreen o(200, 120);
        Spredsheet_rect_do shape(nullptr);
        EXPECT_EQ(shape.GetShapeKind(), Spredsheet_rect_do::object_kind);
        EXPECT_EQ(shape.GetDataLayer(), 2);
        EXPECT_EQ(shape.GetZOrder(), 1000);
        EXPECT_NE(shape.GetShapeFlags() & Spredsheet_rect_do::do_flag, 0u);
        EXPECT_EQ(shape.GetTracker(nullptr), nullptr) << "the shape cannot be dragged or sized";
        shape.set_fill_color(fill);
        shape.set_caption(vq_string(c.caption));
        place(shape, RECT{30, 20, 150, 90});
        const RECT r = shape.GetRect();
        ASSERT_EQ(r.left, 30);
        ASSERT_EQ(r.bottom, 90);
        shape.Draw(o.dc, 0, nullptr);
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

TEST(SheetRectShape, RepaintsWithAMarginAndClipsItsCaption) {
    sheet_test::Offscreen o(120, 60);
    Spredsheet_rect_do shape(nullptr);
    place(shape, RECT{40, 20, 80, 30});
    const RECT d = shape.GetDrawRect();
    EXPECT_EQ(d.left, 20);
    EXPECT_EQ(d.top, 0);
    EXPECT_EQ(d.right, 100);
    EXPECT_EQ(d.bottom, 50);
    shape.set_fill_color(RGB(90, 90, 200));
    shape.set_caption(vq_string("Una didascalia ben piu lunga del rettangolo"));
    shape.Draw(o.dc, 0, nullptr);
    for (int x = 0; x < 120; ++x)
        for (int y : {10, 35})
            EXPECT_EQ(o.pixel(x, y), RGB(255, 255, 255)) << x << "," << y;
    for (int x = 81; x < 120; ++x)
        EXPECT_EQ(o.pixel(x, 22), RGB(255, 255, 255)) << x;
}

// A move on the data layer shows once the layer is invalidated; before that the shape keeps the
// rectangle its manager computed last.
TEST(SheetRectShape, FollowsItsDataLayerAfterAnInvalidation) {
    CMLShapeManager manager;
    Spredsheet_rect_do shape(&manager);
    place(shape, RECT{10, 10, 50, 20});
    shape.invalidate_layer();
    EXPECT_EQ(shape.GetRect().left, 10);
    shape.set_position(static_cast<LONG>(convDP2Himetric(60)), static_cast<LONG>(convDP2Himetric(10)));
    shape.invalidate_layer();
    EXPECT_EQ(shape.GetRect().left, 60);
    EXPECT_EQ(shape.GetRect().right, 100) << "the size stays";
}

} // namespace
