#include "desktop/CReportEditorCtrl.h"

#include "desktop/CReportGrid.h"

CReportEditorCtrl::CReportEditorCtrl(CDocument* document) : m_pDocument(document) {}

CReportEditorCtrl::~CReportEditorCtrl() = default;

std::unique_ptr<CFitGrid> CReportEditorCtrl::CreatePaneGrid() {
    auto grid = std::make_unique<CReportGrid>(m_pDocument);
    PreparePaneGrid(*grid);
    // The layout's bands and columns show where each drawing ends.
    grid->ShowGridLines(true);
    return grid;
}
