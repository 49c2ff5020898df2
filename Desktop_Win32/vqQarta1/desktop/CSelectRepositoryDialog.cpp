#include "desktop/CSelectRepositoryDialog.h"

#include "vqframe/CVQDialog.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <utility>

BEGIN_MESSAGE_MAP(CSelectRepositoryDialog, CDialog)
ON_CONTROL(LBN_DBLCLK, CSelectRepositoryDialog::list_id, OnListDblClk)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CSelectRepositoryDialog::CSelectRepositoryDialog(std::vector<std::string> names, CWnd* pParent)
    : CDialog(IDD, pParent), m_names(std::move(names)) {}

CSelectRepositoryDialog::~CSelectRepositoryDialog() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSelectRepositoryDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nSelected = -1;
    HWND list = ::GetDlgItem(m_hWnd, list_id);
    for (const std::string& name : m_names)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Nothing is chosen for the user: OK without a line removes nothing.
    if (list != nullptr)
        ::SetFocus(list);
    return FALSE;
}

void CSelectRepositoryDialog::OnOK() {
    HWND list = ::GetDlgItem(m_hWnd, list_id);
    const LRESULT chosen = list != nullptr ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    m_nSelected =
        chosen >= 0 && static_cast<std::size_t>(chosen) < m_names.size() ? static_cast<int>(chosen) : -1;
    EndDialog(IDOK);
}

void CSelectRepositoryDialog::OnListDblClk() {
    OnOK();
}

// The program's idle work (refreshes, the status line) goes on while the dialog is open.
LRESULT CSelectRepositoryDialog::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
