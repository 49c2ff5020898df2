#include "entity_grids/One_cell_grid_host.h"

#include "vqgrid/grid_items.h"
#include "win32/win32_user.h"

using CGrid4EntityCombo = One_cell_grid_host::CGrid4EntityCombo;

namespace {

// The one cell fills the grid's client area.
class Combo_factory : public CVQOneItemFactory {
public:
    explicit Combo_factory(CVQGridItem* item) : CVQOneItemFactory(item) { InitCustomColumns(1, 0); }
    int GetGridRowSize(long) override {
        RECT r{};
        if (GetGrid() != nullptr && GetGrid()->m_hWnd != nullptr)
            ::GetClientRect(GetGrid()->m_hWnd, &r);
        return r.bottom > 0 ? static_cast<int>(r.bottom) : 0;
    }
    void Init(CVQGrid* grid) override {
        CVQOneItemFactory::Init(grid);
        if (grid != nullptr && grid->m_hWnd != nullptr) {
            RECT r{};
            ::GetClientRect(grid->m_hWnd, &r);
            SetShownColumnWidth(0, r.right > 0 ? static_cast<int>(r.right) : 80);
        }
    }
};

} // namespace

// ---- CVQOneItemFactory

CVQOneItemFactory::CVQOneItemFactory(CVQGridItem* item) : m_pItem(item) {}

CVQOneItemFactory::~CVQOneItemFactory() {
    // The grid lets go of the item while this factory's FreeItem, which never frees it, still answers.
    if (GetGrid() != nullptr)
        GetGrid()->FactoryGone(this);
    delete m_pItem;
}

void CVQOneItemFactory::SetItem(CVQGridItem* item) {
    if (item == m_pItem)
        return;
    CVQGridItem* old = m_pItem;
    m_pItem = item;
    // The grid lets go of the old item before it is deleted.
    if (GetGrid() != nullptr)
        GetGrid()->RemoveItems();
    delete old;
    if (GetGrid() != nullptr)
        GetGrid()->RereadRows(-1, 1, 1);
}

CVQGridItem* CVQOneItemFactory::GetItem(int shown, long row) {
    return row == 0 && shown == 0 ? m_pItem : nullptr;
}

bool CVQOneItemFactory::UpdateItem(CVQGridItem* item, int shown, long row) {
    return item == m_pItem && row == 0 && shown == 0;
}

void CVQOneItemFactory::FreeItem(CVQGridItem* item) {
    // The one item is its owner's; anything else (the title cells) was made here.
    if (item != m_pItem)
        delete item;
}

// ---- One_cell_grid_host

CGrid4EntityCombo::CGrid4EntityCombo() {
    SetHeaderRowsNo(0);
    SetHeaderColumnsNo(0);
}

One_cell_grid_host::One_cell_grid_host(CVQGridItem* cell)
    : m_factory(std::make_unique<Combo_factory>(cell)), m_grid(std::make_unique<CGrid4EntityCombo>()) {}

One_cell_grid_host::~One_cell_grid_host() {
    ReleaseGrid();
    if (m_grid && m_grid->m_hWnd != nullptr)
        m_grid->DestroyWindow();
    m_grid.reset();
    m_factory.reset();
}

BOOL One_cell_grid_host::CreateHost(const char* class_name, const char* name, DWORD style, const RECT& rect,
                                    CWnd* parent, UINT id) {
    SetGridStyle(0);
    if (!CreateAs(class_name, name, style, rect, parent, id))
        return FALSE;
    if (!InitGrid(m_factory.get(), m_grid.get()))
        return FALSE;
    m_factory->Init(m_grid.get());
    m_grid->RereadRows(-1, 1, 1);
    return TRUE;
}
