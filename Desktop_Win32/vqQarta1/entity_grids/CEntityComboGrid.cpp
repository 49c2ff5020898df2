#include "entity_grids/CEntityComboGrid.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/entity_cells.h"

#include "vqkernel/qItem.h"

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

// ---- CEntityComboGrid

CEntityComboGrid::CEntityComboGrid(const std::string& dataExpression, const std::string& action)
    : m_pCell(new CEntityListGridItem()) {
    m_pCell->SetDataExpression(dataExpression);
    if (!action.empty())
        m_pCell->SetDestExpression(action);
    m_factory = std::make_unique<Combo_factory>(m_pCell);
    m_grid = std::make_unique<CGrid4EntityCombo>();
}

CEntityComboGrid::~CEntityComboGrid() {
    ReleaseGrid();
    if (m_grid && m_grid->m_hWnd != nullptr)
        m_grid->DestroyWindow();
    m_grid.reset();
    m_factory.reset();
}

BOOL CEntityComboGrid::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    SetSunkenBorder(false);
    SetGridStyle(0);
    if (!CreateAs("ETComboGrid", name, style, rect, parent, id))
        return FALSE;
    if (!InitGrid(m_factory.get(), m_grid.get()))
        return FALSE;
    m_factory->Init(m_grid.get());
    m_grid->RereadRows(-1, 1, 1);
    return TRUE;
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

CDateCombo::CDateCombo() : m_pCell(new CEntityDateGridItem()) {
    m_factory = std::make_unique<Combo_factory>(m_pCell);
    m_grid = std::make_unique<CGrid4EntityCombo>();
}

CDateCombo::~CDateCombo() {
    ReleaseGrid();
    if (m_grid && m_grid->m_hWnd != nullptr)
        m_grid->DestroyWindow();
    m_grid.reset();
    m_factory.reset();
}

BOOL CDateCombo::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    SetSunkenBorder(false);
    SetGridStyle(0);
    if (!CreateAs("DateCombo", name, style, rect, parent, id))
        return FALSE;
    if (!InitGrid(m_factory.get(), m_grid.get()))
        return FALSE;
    m_factory->Init(m_grid.get());
    m_grid->RereadRows(-1, 1, 1);
    return TRUE;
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
