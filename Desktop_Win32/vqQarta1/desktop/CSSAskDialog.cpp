#include "desktop/CSSAskDialog.h"

#include "vqframe/CFocusState.h"
#include "vqframe/CVQDialog.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

BEGIN_MESSAGE_MAP(CSSAskDialog, CDialog)
ON_COMMAND(CSSAskDialog::yes_id, OnYes)
ON_COMMAND(CSSAskDialog::no_id, OnNo)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CSSAskDialog::CSSAskDialog(CWnd* pParent) : CDialog(IDD, pParent) {}

CSSAskDialog::~CSSAskDialog() {
    if (m_hWnd)
        DestroyWindow();
}

int CSSAskDialog::Ask(const std::string& message, bool& applyToAll) {
    const CFocusState focus(true);
    ::ReleaseCapture();
    m_strMessage = message;
    m_nCheck = applyToAll ? 1 : 0;
    const INT_PTR pressed = DoModal();
    applyToAll = m_nCheck != 0;
    return static_cast<int>(pressed);
}

BOOL CSSAskDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, message_id, m_strMessage.c_str());
    ::CheckDlgButton(m_hWnd, apply_to_all_id, m_nCheck != 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Both buttons take the box as the user left it: a box cleared before No must not make No the answer
// for every later item.
void CSSAskDialog::TakeCheck() {
    m_nCheck = ::IsDlgButtonChecked(m_hWnd, apply_to_all_id) == BST_CHECKED ? 1 : 0;
}

void CSSAskDialog::OnYes() {
    TakeCheck();
    EndDialog(yes_id);
}

void CSSAskDialog::OnNo() {
    TakeCheck();
    EndDialog(no_id);
}

// The program's idle work goes on while the question is open.
LRESULT CSSAskDialog::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
