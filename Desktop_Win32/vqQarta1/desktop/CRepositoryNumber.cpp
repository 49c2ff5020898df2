#include "desktop/CRepositoryNumber.h"

#include "vqframe/CVQDialog.h"

BEGIN_MESSAGE_MAP(CRepositoryNumber, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CRepositoryNumber::CRepositoryNumber(CWnd* pParent) : CDialog(IDD, pParent) {}

// The prompt asks for 2 to 255, and OK takes nothing else: 0 and 1 are no repository's number.
void CRepositoryNumber::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, number_id, m_nNumber);
    DDV_MinMaxUInt(pDX, m_nNumber, lowest, highest);
}

// The program's idle work goes on while the dialog is open.
LRESULT CRepositoryNumber::OnKickIdle(WPARAM, LPARAM lParam) {
    return vqRunModalIdle(static_cast<LONG>(lParam));
}
