#include "entity_grids/CEntityComboGrid.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/entity_cells.h"

#include "vqkernel/qItem.h"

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

CGrid4EntityCombo::CGrid4EntityCombo() {
    SetHeaderRowsNo(0);
}

// ---- One_cell_grid_host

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
    SetSunkenBorder(false);
    SetGridStyle(0);
    if (!CreateAs(class_name, name, style, rect, parent, id))
        return FALSE;
    if (!InitGrid(m_factory.get(), m_grid.get()))
        return FALSE;
    m_factory->Init(m_grid.get());
    m_grid->RereadRows(-1, 1, 1);
    return TRUE;
}

// ---- CEntityComboGrid

CEntityComboGrid::CEntityComboGrid(const std::string& dataExpression, const std::string& action)
    : CEntityComboGrid(new CEntityListGridItem(), dataExpression, action) {}

CEntityComboGrid::CEntityComboGrid(CEntityListGridItem* cell, const std::string& dataExpression,
                                   const std::string& action)
    : One_cell_grid_host(cell), m_pCell(cell) {
    m_pCell->SetDataExpression(dataExpression);
    if (!action.empty())
        m_pCell->SetDestExpression(action);
}

CEntityComboGrid::~CEntityComboGrid() = default;

BOOL CEntityComboGrid::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateHost("ETComboGrid", name, style, rect, parent, id);
}

void CEntityComboGrid::SetPresentationData(long number, const std::string& text) {
    m_nPresentation = number;
    m_presentationText = text;
}

void CEntityComboGrid::SetDataItem(qItem* item) {
    m_pCell->SetRowItem(item);
    m_pCell->SetEditable(item != nullptr);
    m_pCell->Update();
    m_pCell->InvalidateItem();
}

// ---- CDateCombo

CDateCombo::CDateCombo() : CDateCombo(new CEntityDateGridItem()) {}

CDateCombo::CDateCombo(CEntityDateGridItem* cell) : One_cell_grid_host(cell), m_pCell(cell) {}

CDateCombo::~CDateCombo() = default;

BOOL CDateCombo::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateHost("DateCombo", name, style, rect, parent, id);
}

void CDateCombo::ApplyExpressions() {
    m_pCell->SetExpressions(m_data, m_action.empty() ? m_defaultAction : m_action);
}

void CDateCombo::SetExpressions(const std::string& action, const std::string& data) {
    m_action = action;
    m_data = data;
    ApplyExpressions();
}

void CDateCombo::SetDefaultAction(const std::string& text) {
    m_defaultAction = text;
    ApplyExpressions();
}

void CDateCombo::SetDataItem(qItem* item) {
    m_pCell->SetRowItem(item);
    m_pCell->SetEditable(item != nullptr);
    m_pCell->Update();
    m_pCell->InvalidateItem();
}
