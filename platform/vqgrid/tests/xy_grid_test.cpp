// XY grids: items on a raster with spans, zoom and scale divider, and the grid messages.
#include "grid_fixture.h"

#include "vqgrid/CVQXYItemFactory.h"
#include "vqgrid/grid_items.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"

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

// The grid takes an item in once, the first time it lays it out, and not at each later layout; a chart
// item lies over its whole span.
TEST(XYFactory, TheGridTakesEachItemInOnceBeforeItsFirstLayout) {
    struct Counting : CVQXYGridItem {
        Counting() : CVQXYGridItem(nullptr, RECT{}, 1, 2) {}
        void Init(CWnd* pGrid) override {
            EXPECT_EQ(GetRect().right, 0) << "taken in before it is laid out";
            CVQXYGridItem::Init(pGrid);
            ++taken;
        }
        int taken = 0;
    };
    HWND parent = make_parent(300, 200);
    {
        CVQClassicGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        CVQXYItemFactory f;
        f.SetRaster({100, 100}, {50});
        auto item = std::make_unique<Counting>();
        Counting* raw = item.get();
        ASSERT_TRUE(f.AddItem(std::move(item), 0, 0, 2, 1));
        grid.Init(&f);
        EXPECT_EQ(raw->taken, 1);
        EXPECT_EQ(raw->GetGrid(), &grid);
        f.SetZoom(150);
        grid.RereadRows(-1, 1, 1);
        EXPECT_EQ(raw->taken, 1) << "a later layout does not take it in again";
        // A chart lies over its whole span.
        EXPECT_EQ(raw->GetItemRect().left, 0);
        EXPECT_EQ(raw->GetItemRect().right, 300);
        EXPECT_EQ(raw->get_grabbed_rect().right, 300);
    }
    DestroyWindow(parent);
}

TEST(XYFactory, ChartCellsAreGrabbedItemsThatNameTheirClassExactly) {
    const RECT none{0, 0, 0, 0};
    std::unique_ptr<CVQGridItem> items[] = {std::make_unique<CVQGrabedGridItem>(nullptr, none),
                                            std::make_unique<CVQXYGridItem>(nullptr, none, 1, 2),
                                            std::make_unique<Spreadsheet_xy_cell>(nullptr, none, 1, 2)};
    const char* names[] = {"CVQGrabedGridItem", "CVQXYGridItem", "Spreadsheet_xy_cell"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(dynamic_cast<CVQGrabedGridItem*>(items[i].get()), nullptr) << names[i];
        EXPECT_EQ(items[i]->Clone(), nullptr) << names[i] << " is not copied";
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(items[i]->IsExactly(names[j]), i == j) << names[i] << " / " << names[j];
    }
    EXPECT_EQ(static_cast<CVQXYGridItem*>(items[1].get())->GetSecondWord(), 2);
}

TEST(XYFactory, AGraphicItemsDrawingFollowsItsSpanAndPaintsInIt) {
    HWND parent = make_parent(500, 300);
    {
        CVQClassicGrid grid;
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 300}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        CVQXYItemFactory f;
        f.SetRaster({50, 50, 50}, {20, 40});
        auto item = std::make_unique<CGraphicItem>(nullptr, RECT{});
        CGraphicItem* cell = item.get();
        EXPECT_EQ(cell->GetDrawArea(), nullptr) << "no drawing yet";
        auto manager = std::make_unique<CShapeManager>();
        auto shape = std::make_unique<CRectShape>(manager.get());
        shape->SetRect(RECT{5, 5, 25, 25});
        shape->SetFillColor(RGB(200, 0, 0));
        manager->AddShape(std::move(shape));
        CDrawArea* area = cell->SetShapeManager(std::move(manager));
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(f.AddItem(std::move(item), 1, 0, 2, 2));
        grid.Init(&f);
        struct Case {
            int zoom;
            RECT physical;
        } cases[] = {{100, {50, 0, 150, 60}}, {200, {100, 0, 300, 120}}};
        for (const Case& c : cases) {
            f.SetZoom(c.zoom);
            const RECT r = area->GetPhysicalRect();
            EXPECT_TRUE(::EqualRect(&r, &c.physical)) << c.zoom << "%: the area covers the span";
            EXPECT_EQ(area->GetWindowHandle(), grid.m_hWnd);
            const POINT lp = area->Medium2AreaLP(POINT{c.physical.left + 15, c.physical.top + 15});
            EXPECT_EQ(lp.x, 15);
            EXPECT_EQ(lp.y, 15);
            grid.DrawGrid(grid.get_back_buffer());
            HDC dc = grid.get_back_buffer()->GetSafeHdc();
            EXPECT_EQ(GetPixel(dc, c.physical.left + 15, c.physical.top + 15), RGB(200, 0, 0))
                << c.zoom << "%: the shape is painted in the cell";
            EXPECT_NE(GetPixel(dc, c.physical.left + 40, c.physical.top + 40), RGB(200, 0, 0));
        }
        EXPECT_EQ(cell->SetShapeManager(nullptr), nullptr);
        EXPECT_EQ(cell->GetDrawArea(), nullptr);
    }
    DestroyWindow(parent);
}

} // namespace
