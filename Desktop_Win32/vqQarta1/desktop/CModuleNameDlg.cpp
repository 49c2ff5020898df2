#include "desktop/CModuleNameDlg.h"

#include "vqframe/CVQDialog.h"

#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CModuleNameDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CModuleNameDlg::CModuleNameDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CModuleNameDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, name_id, m_strModuleName);
}

BOOL CModuleNameDlg::OnInitDialog() {
    m_editName.SubclassDlgItem(name_id, this);
    CDialog::OnInitDialog();
    ::SetFocus(::GetDlgItem(m_hWnd, name_id));
    return FALSE;
}

// The program's idle work goes on while the dialog is open.
LRESULT CModuleNameDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
