#include "forms/CEntityComboGrid.h"

#include "entity_grids/CVQOneItemFactory.h"
#include "entity_grids/entity_cells.h"

#include "vqkernel/qItem.h"

namespace {

// A refresh of the shown value (codes 2 and 0x800; bit 0 does not count).
bool refreshes_value(long code) {
    const long c = code & ~1L;
    return c == 2 || c == 0x800;
}

// A statement that does not take the value from UserInput gets it assigned from there: the user's value
// is bound, never pasted into the code.
std::string bound_statement(const std::string& action) {
    if (action.empty() || CFitDlgControl::MentionsUserInput(action))
        return action;
    return action + " = UserInput";
}

} // namespace

// ---- CEntityComboGrid

CEntityComboGrid::CEntityComboGrid(const std::string& dataExpression, const std::string& action)
    : CEntityComboGrid(new CEntityListGridItem(), dataExpression, action) {}

CEntityComboGrid::CEntityComboGrid(CEntityListGridItem* cell, const std::string& dataExpression,
                                   const std::string& action)
    : One_cell_grid_host(cell), m_pCell(cell) {
    m_pCell->SetDataExpression(dataExpression);
    if (!action.empty())
        m_pCell->SetDestExpression(bound_statement(action));
    // The cell is served by its control: it lives as long as the control does.
    m_pCell->link(this, 0, 0);
}

CEntityComboGrid::~CEntityComboGrid() = default;

BOOL CEntityComboGrid::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateHost(window_class, name, style, rect, parent, id);
}

void CEntityComboGrid::SetPresentationData(long number, const std::string& text) {
    m_nPresentation = number;
    m_presentationText = text;
}

void CEntityComboGrid::SetDataItem(qItem* item) {
    show_row_item(m_pCell, item);
}

void CEntityComboGrid::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    SetDataItem(GetEvaluatorItem());
}

int CEntityComboGrid::OnRun(long code, long index, CFitFace* sender, long extra) {
    const int result = CFitDlgControl::OnRun(code, index, sender, extra);
    if (refreshes_value(code))
        SetDataItem(GetEvaluatorItem());
    return result;
}

// ---- CDateCombo

CDateCombo::CDateCombo() : CDateCombo(new CEntityDateGridItem()) {}

CDateCombo::CDateCombo(CEntityDateGridItem* cell) : One_cell_grid_host(cell), m_pCell(cell) {
    m_pCell->link(this, 0, 0);
}

CDateCombo::~CDateCombo() = default;

BOOL CDateCombo::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateHost(window_class, name, style, rect, parent, id);
}

void CDateCombo::ApplyExpressions() {
    m_pCell->SetExpressions(m_data, bound_statement(m_action.empty() ? m_defaultAction : m_action));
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
    show_row_item(m_pCell, item);
}

void CDateCombo::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    SetDataItem(GetEvaluatorItem());
}

int CDateCombo::OnRun(long code, long index, CFitFace* sender, long extra) {
    const int result = CFitDlgControl::OnRun(code, index, sender, extra);
    if (refreshes_value(code))
        SetDataItem(GetEvaluatorItem());
    return result;
}
