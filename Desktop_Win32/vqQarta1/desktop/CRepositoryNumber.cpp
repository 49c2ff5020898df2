#include "desktop/CRepositoryNumber.h"

CRepositoryNumber::CRepositoryNumber(CWnd* pParent) : CDialog(IDD, pParent) {}

// The prompt asks for 2 to 255, and OK takes nothing else: 0 and 1 are no repository's number.
void CRepositoryNumber::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, number_id, m_nNumber);
    DDV_MinMaxUInt(pDX, m_nNumber, lowest, highest);
}
