// The small dialogs the type folders' commands ask with: a name for a folder, and (through the type
// selection dialog) a type to file.
#pragma once

#include "forms/CTypeFolder.h"

#include "mfc/afx_dialog.h"

#include <cstdint>
#include <string>

// A prompt that keeps the application's idle work going while it is open.
class CTypePromptDlg : public CDialog {
public:
    using CDialog::CDialog;

protected:
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CTypeNameDlg : public CTypePromptDlg {
public:
    enum : UINT { template_id = 277, label_id = 1000, name_id = 1001 };
    CTypeNameDlg(CWnd* parent, const std::string& label, const std::string& name);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_label;
    CString m_name;
};

namespace type_folders {
// Prompts that ask through the dialogs above, offering the document's types; an empty name counts as no
// answer.
Prompts dialog_prompts(CVQSuperDoc* document);
} // namespace type_folders
