// One text asked for under a prompt the caller sets: a new name, or a new one for an existing thing.
#pragma once

#include "mfc/afx_dialog.h"

class CAddModifyDlg : public CDialog {
public:
    enum : UINT { IDD = 176, text_id = 1170, label_id = 1208 };

    explicit CAddModifyDlg(CWnd* pParent = nullptr);

    CString m_strText;
    CString m_strLabel;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
