// The choice of a repository whose data leaves the project: the project's repositories by name, in
// the order they were loaded; OK answers the chosen line (or none).
#pragma once

#include "mfc/afx_dialog.h"

#include <string>
#include <vector>

class CSelectRepositoryDialog : public CDialog {
public:
    enum : UINT { IDD = 301, list_id = 1002 };

    CSelectRepositoryDialog(std::vector<std::string> names, CWnd* pParent = nullptr);
    ~CSelectRepositoryDialog() override;

    // The line chosen when OK ended the dialog; -1 for none (and after Cancel).
    int m_nSelected = -1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnListDblClk();
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> m_names;
};
