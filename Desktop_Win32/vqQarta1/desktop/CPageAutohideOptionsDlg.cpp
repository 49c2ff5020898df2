#include "desktop/CPageAutohideOptionsDlg.h"

CPageAutohideOptionsDlg::CPageAutohideOptionsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CPageAutohideOptionsDlg::~CPageAutohideOptionsDlg() {
    if (m_hWnd)
        DestroyWindow();
}

void CPageAutohideOptionsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_AUTODETECT, m_nAutodetect);
    DDX_Text(pDX, IDC_HIDE_AFTER, m_nHideAfter);
    DDX_Text(pDX, IDC_SHOW_AFTER, m_nShowAfter);
}
