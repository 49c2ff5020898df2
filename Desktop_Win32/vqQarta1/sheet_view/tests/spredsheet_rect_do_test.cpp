// The labelled rectangle a sheet's knob puts on a drawing: filled with its colour and framed in a
// darker shade, never dragged, and drawn again over a margin around it.
#include "sheet_view/Spredsheet_rect_do.h"

#include "figura/CShape.h"
#include "figura/xdraw.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(Spredsheet_rect_do, ItFillsItsRectangleAndFramesItInADarkerShade) {
    CShapeManager manager;
    Spredsheet_rect_do rect(&manager);
    EXPECT_EQ(rect.GetDataLayer(), 2);
    EXPECT_EQ(rect.GetTracker(nullptr), nullptr) << "it cannot be dragged or sized";
    rect.set_fill_color(RGB(200, 150, 100));
    rect.set_caption(vq_string("Scavo"));
    rect.SetRect(RECT{5, 5, 45, 25});
    const RECT draw = rect.GetDrawRect(nullptr);
    EXPECT_EQ(draw.left, 5 - 20);
    EXPECT_EQ(draw.bottom, 25 + 20);

    const win32_test::Offscreen surface{60, 40};
    HDC dc = surface.dc();
    RECT all{0, 0, 60, 40};
    win32::fill_solid(dc, all, RGB(255, 255, 255));
    rect.Draw(dc, 0, nullptr);
    const COLORREF darker = xdraw::get_darker_color(RGB(200, 150, 100), 80);
    EXPECT_EQ(GetPixel(dc, 40, 22), RGB(200, 150, 100)) << "inside, below the caption";
    EXPECT_EQ(GetPixel(dc, 5, 15), darker) << "the left side";
    // A frame lies inside its rectangle: its right and bottom sides on the last column and row.
    EXPECT_EQ(GetPixel(dc, 44, 15), darker) << "the right side";
    EXPECT_EQ(GetPixel(dc, 25, 24), darker) << "the bottom side";
    EXPECT_EQ(GetPixel(dc, 45, 15), RGB(255, 255, 255)) << "nothing right of the rectangle";
    EXPECT_EQ(GetPixel(dc, 50, 15), RGB(255, 255, 255)) << "nothing outside";

    // Moved and sized in the drawing's data units, it keeps the corner it does not move.
    rect.SetHimetricRect(RECT{100, 200, 300, 400});
    rect.set_size(15000, 400);
    rect.set_position(700, 900);
    const RECT r = rect.GetHimetricRect();
    EXPECT_EQ(r.left, 700);
    EXPECT_EQ(r.top, 900);
    EXPECT_EQ(r.right - r.left, 15000);
    EXPECT_EQ(r.bottom - r.top, 400);
}

} // namespace
