// How a collection is sorted: the member of its elements' type to sort by, ascending or descending.
#pragma once

#include "mfc/afx_dialog.h"

class qType;

class CCollSortDlg : public CDialog {
public:
    enum : UINT { IDD = 238, type_id = 1110, ascending_id = 1111, descending_id = 1112, property_id = 1013 };
    enum { ascending = 0, descending = 1 };

    explicit CCollSortDlg(CWnd* pParent = nullptr);

    // The elements' type, set before DoModal.
    qType* m_pType = nullptr;
    CString m_strElementsType;
    int m_nDirection = ascending;
    // The chosen member's id after IDOK; -1 before.
    int m_nSortProperty = -1;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
