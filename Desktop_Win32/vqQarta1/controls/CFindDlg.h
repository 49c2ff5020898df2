// The script editor's find dialog: finds the next occurrence of a text from the caret, up or down and
// round the text once, selecting it, or marks every line that holds it.
#pragma once

#include "controls/CFitTextEdit.h"

#include "mfc/afx_dialog.h"

#include <string>

class CBasicEditor;

class CFindDlg : public CDialog {
public:
    enum : UINT {
        IDD = 347,
        IDC_FIND_TEXT = 1280,
        IDC_MATCH_CASE = 1281,
        IDC_UP = 1054,
        IDC_DOWN = 1056,
        IDC_FIND_NEXT = 1282,
        IDC_MARK_ALL = 1283
    };

    CFindDlg(CWnd* parent, CBasicEditor* editor);

    CString m_findText;
    int m_matchCase = 0;
    int m_direction = 1; // 0 up, 1 down

    // The search itself, on the dialog's settings: selects the match and answers true, or tells the
    // user and answers false (an empty text does nothing).
    bool FindNext();
    // Marks every line holding the text; the number of lines marked.
    int MarkAll();
    // What the last failed search told the user.
    const std::string& GetLastMessage() const { return m_lastMessage; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnFindNext();
    afx_msg void OnMarkAll();
    DECLARE_MESSAGE_MAP()

private:
    CFitTextEdit m_findEdit;
    CBasicEditor* m_editor;
    std::string m_searchText;
    std::string m_lastMessage;
};
