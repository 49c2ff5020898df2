// The modal "Go to line..." dialog: one number field that the caller sets before DoModal and reads
// after IDOK.
#pragma once

#include "mfc/afx_dialog.h"

class CGoToLineDlg : public CDialog {
public:
    enum : UINT { IDD = 320, IDC_LINE_NUMBER = 1240 };
    explicit CGoToLineDlg(CWnd* pParent = nullptr);
    ~CGoToLineDlg() override;

    int m_nLine = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
