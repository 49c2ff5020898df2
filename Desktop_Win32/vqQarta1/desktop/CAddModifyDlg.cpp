#include "desktop/CAddModifyDlg.h"

#include "vqframe/CVQDialog.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CAddModifyDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CAddModifyDlg::CAddModifyDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CAddModifyDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, text_id, m_strText);
    DDX_Text(pDX, label_id, m_strLabel);
}

// The program's idle work goes on while the question is open.
LRESULT CAddModifyDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
