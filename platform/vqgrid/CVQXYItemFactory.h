// The factory of XY grids (charts, histograms, forms laid out on a raster): items placed on a raster
// of columns and rows, each covering a span of cells. Sizes are design units that the zoom (percent)
// and the scale divider turn into pixels. Items hear of layout changes through grid messages:
// 1 after a layout change, 6 after a zoom change, 8 after all items were drawn; none while the
// message counter is at 1 or more.
#pragma once

#include "vqgrid/CVQItemFactory.h"
#include "win32/win32_types.h"

#include <memory>
#include <vector>

class CVQGrabedGridItem;
class CVQGridItem;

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
    // a cell another item covers. Any grid item may be placed; grabbed items also hear the grid
    // messages and keep their grabbed rectangle themselves.
    bool AddItem(std::unique_ptr<CVQGridItem> item, int col, int row, int colSpan = 1, int rowSpan = 1);
    int GetItemCount() const noexcept { return static_cast<int>(m_items.size()); }
    // Walks the items: position 0 first; -1 after the last.
    CVQGridItem* GetFirstItem(int& position) const;
    CVQGridItem* GetNextItem(int& position) const;
    // The rectangle an item covers with its span at the last layout; (-1, -1, -1, -1) while its first
    // row is not loaded or for an item the factory does not hold.
    RECT GetGrabbedRect(const CVQGridItem* item) const;
    // Removes every placed item (the grid lets go of them first).
    void RemoveAllItems();

    void SetZoom(int percent);
    int GetZoom() const noexcept { return m_nZoom; }
    void SetScaleDivider(int divider);
    int GetScaleDivider() const noexcept { return m_nDivider; }
    void SetFixedDensity(bool on) noexcept { m_bFixedDensity = on; }
    bool IsFixedDensity() const noexcept { return m_bFixedDensity; }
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
    // The raster at 100 per cent over pages: page breaks fall between raster columns and rows, an
    // item covering a break is printed on each page it reaches, and the items hear message 16 before
    // and message 1 after. Answers the pages made.
    int PrintPages(print::Page_renderer& pages) override;

private:
    struct Placement {
        std::unique_ptr<CVQGridItem> item;
        int col, row, colSpan, rowSpan;
        RECT grabbed{-1, -1, -1, -1};
    };
    const Placement* PlacementAt(int col, long row) const;
    static void Tell(CVQGridItem* item, long code);
    void ApplyColumnWidths();

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    std::vector<Placement> m_items;
    int m_nZoom = 100;
    int m_nDivider = 1;
    bool m_bFixedDensity = false;
    int m_nMessageCounter = 0;
};
