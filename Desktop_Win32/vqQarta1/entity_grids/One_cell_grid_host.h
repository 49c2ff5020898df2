// The combo-style grid host: one cell in a grid of one row that fills the control, the cell served by
// a factory of one item that owns it.
#pragma once

#include "entity_grids/CVQGridControl.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"

#include <memory>

class CVQGridItem;

// A factory of one row and one cell: the same item for row 0, none for other rows. The factory owns
// the item; the grid handing it back frees nothing.
class CVQOneItemFactory : public Item_factory_with_header_creatots {
public:
    explicit CVQOneItemFactory(CVQGridItem* item = nullptr);
    ~CVQOneItemFactory() override;
    CVQOneItemFactory(const CVQOneItemFactory&) = delete;
    CVQOneItemFactory& operator=(const CVQOneItemFactory&) = delete;
    // Takes the item, deleting the one held before.
    void SetItem(CVQGridItem* item);
    CVQGridItem* GetOneItem() const noexcept { return m_pItem; }
    long GetRowsTotal() override { return m_pItem ? 1 : 0; }
    CVQGridItem* GetItem(int shown, long row) override;
    bool UpdateItem(CVQGridItem* item, int shown, long row) override;
    void FreeItem(CVQGridItem* item) override;

private:
    CVQGridItem* m_pItem = nullptr;
};

// A host of one cell: it owns the grid and the factory of that cell.
class One_cell_grid_host : public CVQGridControl {
public:
    // The grid of the combo hosts: no title row, no title column, the one cell fills it.
    class CGrid4EntityCombo : public CVQClassicGrid {
    public:
        CGrid4EntityCombo();
    };

    ~One_cell_grid_host() override;
    CVQOneItemFactory* GetFactory() const noexcept { return m_factory.get(); }
    CGrid4EntityCombo* GetComboGrid() const noexcept { return m_grid.get(); }

protected:
    explicit One_cell_grid_host(CVQGridItem* cell);
    // Creates the window of the class and puts the grid of the cell in it.
    BOOL CreateHost(const char* class_name, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id);

private:
    std::unique_ptr<CVQOneItemFactory> m_factory;
    std::unique_ptr<CGrid4EntityCombo> m_grid;
};
