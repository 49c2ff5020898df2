#include "controls/CPaletteCombo.h"

#include "controls/control_window.h"

#include "entity_grids/CVQOneItemFactory.h"
#include "entity_grids/entity_cells.h"

#include "vqkernel/script_value.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

CPaletteCombo::CPaletteCombo()
    : CPaletteCombo(new CEntityPaletteGridItem(nullptr, nullptr, 0, RECT{}, 0xFFFFFF)) {}

CPaletteCombo::CPaletteCombo(CEntityPaletteGridItem* cell) : One_cell_grid_host(cell) {
    controls::register_control_class(window_class, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
                                     COLOR_WINDOW + 1);
}

CPaletteCombo::~CPaletteCombo() = default;

BOOL CPaletteCombo::Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CreateHost(window_class, name, style, rect, parent, id))
        return FALSE;
    SetSunkenBorder(true);
    return TRUE;
}

CEntityPaletteGridItem* CPaletteCombo::GetPaletteItem() const {
    return dynamic_cast<CEntityPaletteGridItem*>(GetOneItemFactory()->GetItem());
}

void CPaletteCombo::SetPaletteExpression(const std::string& data_expression, const std::string& action_code) {
    if (CEntityPaletteGridItem* cell = GetPaletteItem(); cell != nullptr)
        cell->SetExpressions(data_expression, action_code);
}

void CPaletteCombo::SetColorSource(CDocument* source) {
    if (CEntityPaletteGridItem* cell = GetPaletteItem(); cell != nullptr)
        cell->SetColorSource(source);
}

void CPaletteCombo::UpdateCell() {
    CEntityPaletteGridItem* cell = GetPaletteItem();
    if (cell == nullptr)
        return;
    // The cell shows and writes the item this control's server shows.
    show_row_item(cell, GetEvaluatorItem());
}

std::string CPaletteCombo::GetTooltipText() {
    return EvaluateText(m_tooltipExpr);
}

INT_PTR CPaletteCombo::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    m_tipText = const_cast<CPaletteCombo*>(this)->GetTooltipText();
    return controls::whole_window_tool(m_hWnd, m_tipText, point, pTI);
}

long CPaletteCombo::Run(long code) {
    const long result = One_cell_grid_host::Run(code);
    if (code == run_redraw)
        UpdateCell();
    return result;
}

int CPaletteCombo::OnRun(long code, long index, CFitFace* sender, long extra) {
    CFitDlgControl::OnRun(code, index, sender, extra);
    Run(code);
    return 1;
}

void CPaletteCombo::Activate() {
    if (!m_bUpdatedOnce && GetPaletteItem() != nullptr) {
        UpdateCell();
        m_bUpdatedOnce = true;
    }
    CFitDlgControl::Activate();
}

bool CPaletteCombo::ProcessQueuedSensors() {
    const bool base = CFitDlgControl::ProcessQueuedSensors();
    TimersKick(16, 0, 0, 0);
    return base;
}

void CPaletteCombo::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    if (m_bUpdatedOnce)
        UpdateCell();
}
