#include "script_ide/CGoToLineDlg.h"

CGoToLineDlg::CGoToLineDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CGoToLineDlg::~CGoToLineDlg() {
    if (m_hWnd)
        DestroyWindow();
}

void CGoToLineDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_LINE_NUMBER, m_nLine);
}
