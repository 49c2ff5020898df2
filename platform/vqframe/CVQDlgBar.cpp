#include "vqframe/CVQDlgBar.h"

#include "vqframe/CVQPage.h"

IMPLEMENT_DYNAMIC(CVQDlgBar, CVQBar)

CVQDlgBar::CVQDlgBar(CCreateContext* pContext) : m_pContext(pContext) {}

CVQDlgBar::~CVQDlgBar() = default;

BOOL CVQDlgBar::LoadDialog(CVQPage* pPage, UINT nIDTemplate) {
    if (pPage == nullptr || m_hWnd == nullptr)
        return FALSE;
    if (pPage->GetSafeHwnd() == nullptr) {
        if (nIDTemplate != 0 && pPage->GetTemplate() != nIDTemplate)
            return FALSE;
        if (!pPage->CreateAsChild(this, nIDTemplate))
            return FALSE;
    } else if (::GetParent(pPage->GetSafeHwnd()) != m_hWnd) {
        pPage->SetParent(this);
    }
    m_pPage = pPage;
    pPage->ShowWindow(SW_SHOW);
    SetChildPosition(0);
    return TRUE;
}
