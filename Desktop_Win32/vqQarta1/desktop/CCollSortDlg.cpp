#include "desktop/CCollSortDlg.h"

#include "vqframe/CVQDialog.h"

#include "mfc/afx_app.h"
#include "vqkernel/qType.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CCollSortDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CCollSortDlg::CCollSortDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CCollSortDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, type_id, m_strElementsType);
    DDX_Radio(pDX, ascending_id, m_nDirection);
}

BOOL CCollSortDlg::OnInitDialog() {
    m_strElementsType = m_pType != nullptr ? m_pType->GetName().c_str() : "";
    m_nDirection = descending;
    HWND members = ::GetDlgItem(m_hWnd, property_id);
    if (m_pType != nullptr)
        for (int no = 0; no < m_pType->get_members_count(); ++no) {
            const qMember* member = m_pType->get_member(no);
            const LRESULT at =
                ::SendMessageA(members, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(member->name.c_str()));
            if (at >= 0)
                ::SendMessageA(members, CB_SETITEMDATA, static_cast<WPARAM>(at), no);
        }
    CDialog::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, type_id), FALSE);
    // The shown type cannot be edited: the member to sort by is the first thing to choose.
    ::SetFocus(members);
    return FALSE;
}

void CCollSortDlg::OnOK() {
    HWND members = ::GetDlgItem(m_hWnd, property_id);
    const LRESULT at = ::SendMessageA(members, CB_GETCURSEL, 0, 0);
    if (at < 0) {
        AfxMessageBox("No sort property !", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!UpdateData(TRUE))
        return;
    m_nSortProperty = static_cast<int>(::SendMessageA(members, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    EndDialog(IDOK);
}

// The program's idle work goes on while the dialog is open.
LRESULT CCollSortDlg::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
