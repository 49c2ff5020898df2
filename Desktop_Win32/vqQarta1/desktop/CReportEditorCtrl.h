// The report editor of a form's page: an XY entity grid control whose panes are report grids, so the
// drawings of a report layout's cells are edited as one surface.
#pragma once

#include "entity_grids/CVQXYEntityGridControl.h"

class CDocument;

class CReportEditorCtrl : public CVQXYEntityGridControl {
public:
    explicit CReportEditorCtrl(CDocument* document);
    ~CReportEditorCtrl() override;

    CDocument* GetDocument() const noexcept { return m_pDocument; }

protected:
    std::unique_ptr<CFitGrid> CreatePaneGrid() override;

private:
    CDocument* m_pDocument;
};
