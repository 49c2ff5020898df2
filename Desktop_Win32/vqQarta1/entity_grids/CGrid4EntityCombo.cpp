#include "entity_grids/CGrid4EntityCombo.h"

#include "entity_grids/CVQOneItemFactory.h"

namespace {

// The one cell fills the grid's client area.
class Filling_one_item_factory : public CVQOneItemFactory {
public:
    explicit Filling_one_item_factory(CVQGridItem* item) : CVQOneItemFactory(item) {}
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

CGrid4EntityCombo::CGrid4EntityCombo() {
    SetHeaderRowsNo(0);
    SetHeaderColumnsNo(0);
}

One_cell_grid_host::One_cell_grid_host(CVQGridItem* cell)
    : m_factory(std::make_unique<Filling_one_item_factory>(cell)),
      m_grid(std::make_unique<CGrid4EntityCombo>()) {}

One_cell_grid_host::~One_cell_grid_host() {
    ReleaseGrid();
    if (m_grid && m_grid->m_hWnd != nullptr)
        m_grid->DestroyWindow();
    m_grid.reset();
    m_factory.reset();
}

BOOL One_cell_grid_host::CreateHost(const char* windowClass, const char* name, DWORD style, const RECT& rect,
                                    CWnd* parent, UINT id) {
    SetSunkenBorder(false);
    SetGridStyle(0);
    if (!CreateAs(windowClass, name, style, rect, parent, id))
        return FALSE;
    if (!InitGrid(m_factory.get(), m_grid.get()))
        return FALSE;
    m_factory->Init(m_grid.get());
    m_grid->RereadRows(-1, 1, 1);
    return TRUE;
}
