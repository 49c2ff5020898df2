// XY grids: items on a raster with spans, zoom and scale divider, and the grid messages.
#include "grid_fixture.h"

#include "vqgrid/CVQXYItemFactory.h"

#include "mfc/afx_gdi.h"

using gridtest::make_parent;

namespace {

TEST(XYFactory, DesignUnitsBecomePixelsRoundedToNearest) {
    CVQXYItemFactory f;
    struct Case {
        int zoom;
        int divider;
        int units;
        int pixels;
    } cases[] = {
        {100, 1, 50, 50}, {200, 1, 50, 100}, {150, 1, 5, 8},
        {50, 1, 5, 3},    {100, 4, 10, 3},   {100, 4, -10, -3},
    };
    for (const Case& c : cases) {
        f.SetZoom(c.zoom);
        f.SetScaleDivider(c.divider);
        EXPECT_EQ(f.ToPixels(c.units), c.pixels) << c.zoom << "% /" << c.divider << " of " << c.units;
    }
}

TEST(XYFactory, ItemsCoverTheirSpanAndHearLayoutZoomAndDrawing) {
    HWND parent = make_parent(500, 300);
    {
        CVQClassicGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 300}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        CVQXYItemFactory f;
        f.SetRaster({50, 50, 50, 50}, {20, 20, 20});
        auto item = std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}, RGB(255, 0, 0));
        CVQGrabedGridItem* raw = item.get();
        ASSERT_TRUE(f.AddItem(std::move(item), 1, 0, 2, 2));
        EXPECT_FALSE(f.AddItem(std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}), 2, 1)) << "covered cell";
        EXPECT_FALSE(f.AddItem(std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}), 3, 2, 2, 1))
            << "off the raster";
        EXPECT_TRUE(f.AddItem(std::make_unique<CVQGrabedGridItem>(nullptr, RECT{}), 3, 2));
        grid.Init(&f);
        f.SetZoom(200);
        EXPECT_EQ(raw->GetLastGridMessage(), CVQXYItemFactory::msg_zoom);
        EXPECT_EQ(raw->GetItemRect().left, 100);
        EXPECT_EQ(raw->GetItemRect().right, 200);
        const RECT g = raw->get_grabbed_rect();
        EXPECT_EQ(g.left, 100);
        EXPECT_EQ(g.right, 300);
        EXPECT_EQ(g.top, 0);
        EXPECT_EQ(g.bottom, 80);
        grid.DrawGrid(grid.get_back_buffer());
        EXPECT_EQ(raw->GetLastGridMessage(), CVQXYItemFactory::msg_drawn);
        EXPECT_EQ(GetPixel(grid.get_back_buffer()->GetSafeHdc(), 250, 60), RGB(255, 0, 0))
            << "the item paints its whole span";
        const int heard = raw->GetGridMessageCount();
        f.IncMessageCounter();
        grid.RereadRows(-1, 1, 1);
        EXPECT_EQ(raw->GetGridMessageCount(), heard);
        f.DecMessageCounter();
        int position = 0;
        int count = 0;
        for (CVQGridItem* it = f.GetFirstItem(position); it != nullptr; it = f.GetNextItem(position))
            ++count;
        EXPECT_EQ(count, 2);
    }
    DestroyWindow(parent);
}

} // namespace
