// The grid of the report editor. Each cell of a report layout (its bands and columns) holds a drawing
// of its own; the grid makes them one editing surface: one pointer tool selects shapes across every
// cell (click, toggle, rubber band), one track tool drags the selected shapes of every cell together,
// the keyboard copies, cuts, pastes, deletes and selects all, Tab walks from shape to shape and from
// cell to cell, and the grid publishes what is selected to its data clients.
//
// Every walk visits the cells row by row, column by column within a row, and sees only the cells
// whose item is a graphic item showing a drawing ("the areas").
#pragma once

#include "entity_grids/CFitEntityGrid.h"

#include "figura/CTool.h"
#include "vqcore/h_ptr.h"

#include <memory>
#include <vector>

class CDocument;
class CDrawArea;
class CReportPointerTool;
class CVQGridItem;

// The context menu's properties entry is the base grid's: it asks the program for the property sheet
// that shows what is selected.
class CReportGrid : public CBaseGrid, public IToolMessageSource {
public:
    explicit CReportGrid(CDocument* document);
    ~CReportGrid() override;

    CDocument* GetDocument() const noexcept { return m_pDocument; }
    CReportPointerTool* GetPointerTool() const noexcept { return m_pointerTool.get(); }
    // The server that publishes the selection of every area; null before the first selection.
    CFitServer* GetSelectionServer() const noexcept { return m_selectionServer.get(); }
    // The cell last clicked; null for none or once it is gone.
    CVQGridItem* GetCurrentItem() const noexcept;
    void SetCurrentItem(CVQGridItem* item);

    // ---- The areas
    // Every area, in visiting order.
    std::vector<CDrawArea*> GetAreas() const;
    // The area of the cell under a client point; null over none.
    CDrawArea* area_at(int x, int y) const;
    // The area of the cell last clicked.
    CDrawArea* current_area() const;
    // The area of the cell in the same column and the next (or previous) row; null at the grid's edge
    // or on a header cell (column 0 or row 0).
    CDrawArea* neighbour_area(const CDrawArea* area, bool next) const;
    // Selected shapes in every area.
    int selection_count() const;
    // Areas with a selection.
    int selected_area_count() const;
    // The area with a selection when exactly one area has one.
    CDrawArea* single_selected_area() const;
    // Links the areas anew and publishes the selection: a multi-server over every area with a
    // selection, else the current cell's item.
    void refresh_selection();

    // Paints what is pending now (deferred painting carries out the grid's queued request).
    void BringUpToDate();
    // The whole client area painted again, now.
    void RepaintGrid();

    // ---- Tool message source: the grid keeps the mouse for the length of a press.
    void OnToolPressBegin(CTool& tool) override;
    void OnToolPressEnd(CTool& tool) override;

    // The properties entry reads its caption from the string table.
    static constexpr UINT properties_string = 16;
    bool OnContextMenuBuild() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    // False while the base grid resizes a column: the release is its own.
    bool OnLButtonUp(POINT point);
    void OnKeyDown(UINT key);
    // Tab and Shift+Tab: the next (previous) shape of the area, then of the cells below (above).
    bool OnTab(bool back);

    std::unique_ptr<CReportPointerTool> m_pointerTool;
    std::unique_ptr<CFitServer> m_selectionServer;
    h_ptr m_currentItem;
    // Kept for the document's sake; the grid itself reads nothing of it.
    CDocument* m_pDocument;
};
