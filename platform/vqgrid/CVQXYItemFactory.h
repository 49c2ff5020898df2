// The factory of XY grids (charts, histograms, forms laid out on a raster): items placed on a raster
// of columns and rows, each covering a span of cells. Sizes are design units that the zoom (percent)
// and the scale divider turn into pixels. Items hear of layout changes through grid messages:
// 1 after a layout change, 6 after a zoom change, 8 after all items were drawn; none while the
// message counter is at 1 or more.
#pragma once

#include "vqgrid/CVQItemFactory.h"

#include <memory>
#include <vector>

class CVQGrabedGridItem;

class CVQXYItemFactory : public Item_factory_with_header_creatots {
public:
    enum : long {
        msg_layout = 1,
        msg_zoom = 6,
        msg_template_loaded = 7,
        msg_drawn = 8,
        msg_print_layout = 16
    };

    CVQXYItemFactory();
    ~CVQXYItemFactory() override;

    // The raster: column widths and row heights in design units.
    void SetRaster(std::vector<int> colWidths, std::vector<int> rowHeights);
    // Places an item (owned) at a cell with a span; false when the span leaves the raster or covers
    // a cell another item covers.
    bool AddItem(std::unique_ptr<CVQGrabedGridItem> item, int col, int row, int colSpan = 1, int rowSpan = 1);
    int GetItemCount() const noexcept { return static_cast<int>(m_items.size()); }
    // Walks the items: position 0 first; -1 after the last.
    CVQGrabedGridItem* GetFirstItem(int& position) const;
    CVQGrabedGridItem* GetNextItem(int& position) const;

    void SetZoom(int percent);
    int GetZoom() const noexcept { return m_nZoom; }
    void SetScaleDivider(int divider);
    int GetScaleDivider() const noexcept { return m_nDivider; }
    void SetFixedDensity(bool on) noexcept { m_bFixedDensity = on; }
    // Design units to pixels at the zoom, rounded to nearest.
    int ToPixels(int units) const;
    // While at 1 or more, no grid message reaches the items.
    void IncMessageCounter() noexcept { ++m_nMessageCounter; }
    void DecMessageCounter() noexcept {
        if (m_nMessageCounter > 0)
            --m_nMessageCounter;
    }
    // Tells every item; answers how many heard it.
    int SendGridMessage(long code);

    long GetRowsTotal() override { return static_cast<long>(m_rowHeights.size()); }
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    void FreeItem(CVQGridItem* item) override;
    int GetGridRowSize(long row) override;
    // Sets the items' grabbed rectangles from the grid's geometry, then message 1.
    void OnLayoutDone() override;
    void OnGridDrawn() override;

private:
    struct Placement {
        std::unique_ptr<CVQGrabedGridItem> item;
        int col, row, colSpan, rowSpan;
    };
    const Placement* PlacementAt(int col, long row) const;
    void ApplyColumnWidths();

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    std::vector<Placement> m_items;
    int m_nZoom = 100;
    int m_nDivider = 1;
    bool m_bFixedDensity = false;
    int m_nMessageCounter = 0;
};
