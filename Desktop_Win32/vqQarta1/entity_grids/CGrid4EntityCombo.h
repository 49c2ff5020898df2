// The grid of the combo-style hosts and the host of one cell: a grid window of one row without header
// rows, header columns or scroll bars, fed by a one-item factory that the host owns.
#pragma once

#include "entity_grids/CVQGridControl.h"

#include "vqgrid/CVQGrid.h"

#include <memory>

class CVQGridItem;
class CVQOneItemFactory;
class qItem;

// Shows the item in a combo's cell, editable only with an item, and repaints the cell.
template <class Cell> void show_row_item(Cell* cell, qItem* item) {
    cell->SetRowItem(item);
    cell->SetEditable(item != nullptr);
    cell->Update();
    cell->InvalidateItem();
}

class CGrid4EntityCombo : public CVQClassicGrid {
public:
    CGrid4EntityCombo();
};

class One_cell_grid_host : public CVQGridControl {
public:
    ~One_cell_grid_host() override;
    One_cell_grid_host(const One_cell_grid_host&) = delete;
    One_cell_grid_host& operator=(const One_cell_grid_host&) = delete;
    CVQOneItemFactory* GetOneItemFactory() const noexcept { return m_factory.get(); }
    CGrid4EntityCombo* GetComboGrid() const noexcept { return m_grid.get(); }

protected:
    // The host takes the cell (its factory owns it).
    explicit One_cell_grid_host(CVQGridItem* cell);
    // Creates the window of the class, puts the grid of the cell in it and lets the cell fill it.
    BOOL CreateHost(const char* windowClass, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id);

private:
    std::unique_ptr<CVQOneItemFactory> m_factory;
    std::unique_ptr<CGrid4EntityCombo> m_grid;
};
