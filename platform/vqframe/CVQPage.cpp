#include "vqframe/CVQPage.h"

#include "mfc/afx_app.h"
#include "vqframe/CModalSheet.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqframe/CVQTabCtrl.h"

IMPLEMENT_DYNAMIC(CVQPage, CVQDialog)

CVQPage::CVQPage(UINT nIDTemplate, CWnd* pParentWnd) : CVQDialog(nIDTemplate, pParentWnd) {}

CVQPage::~CVQPage() = default;

BOOL CVQPage::OnSetActive() {
    return TRUE;
}

BOOL CVQPage::OnKillActive() {
    return UpdateData(TRUE);
}

void CVQPage::OnOK() {
    UpdateData(TRUE);
}

void CVQPage::OnCancel() {}

BOOL CVQPage::PreTranslateMessage(MSG* pMsg) {
    // Inside a modal sheet the sheet runs the keys; elsewhere the page has no dialog manager of its own.
    if (GetModalSheet() != nullptr)
        return FALSE;
    // A frame-library main frame has run the page's Enter and Escape before any window saw the key.
    if (DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd()) != nullptr)
        return FALSE;
    return ProcessKeyWithoutManager(pMsg);
}

CVQDlgTabCtrl* CVQPage::GetTabCtrl() const {
    if (m_hWnd == nullptr)
        return nullptr;
    return DYNAMIC_DOWNCAST(CVQDlgTabCtrl, CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

CModalSheet* CVQPage::GetModalSheet() const {
    for (HWND h = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr; h != nullptr; h = ::GetParent(h))
        if (auto* sheet = DYNAMIC_DOWNCAST(CModalSheet, CWnd::FromHandlePermanent(h)))
            return sheet;
    return nullptr;
}
