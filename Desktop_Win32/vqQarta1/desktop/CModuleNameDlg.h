// The name of a new script module, unique in the project.
#pragma once

#include "controls/CFitTextEdit.h"
#include "mfc/afx_dialog.h"

class CModuleNameDlg : public CDialog {
public:
    enum : UINT { IDD = 331, name_id = 1263 };

    explicit CModuleNameDlg(CWnd* pParent = nullptr);

    CString m_strModuleName;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CFitTextEdit m_editName;
};
