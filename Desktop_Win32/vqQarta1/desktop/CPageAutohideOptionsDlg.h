// The options of the auto-hiding of a tabbed sheet's pages: whether visited pages are counted at all,
// after how many visits of other pages an unused page hides, and after how many uses a hidden page
// shows again. The caller copies the three values in and, after OK, back.
#pragma once

#include "mfc/afx_dialog.h"

class CPageAutohideOptionsDlg : public CDialog {
public:
    enum : UINT { IDD = 24589, IDC_AUTODETECT = 1288, IDC_HIDE_AFTER = 1289, IDC_SHOW_AFTER = 1006 };

    explicit CPageAutohideOptionsDlg(CWnd* pParent = nullptr);
    ~CPageAutohideOptionsDlg() override;

    int m_nAutodetect = 0;
    int m_nHideAfter = 0;
    int m_nShowAfter = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
