// The "Version control" question asked before a read-only item is changed: the question, the box
// "Apply to all items" and the buttons Yes and No.
#pragma once

#include "mfc/afx_dialog.h"

#include <string>

class CSSAskDialog : public CDialog {
public:
    enum : UINT { IDD = 326, message_id = 1192, apply_to_all_id = 1006, yes_id = 6, no_id = 7 };

    explicit CSSAskDialog(CWnd* pParent = nullptr);
    ~CSSAskDialog() override;

    // Shows the question with the box set as `applyToAll` is, the focus kept and given back and the
    // mouse let go; answers 6 for Yes, 7 for No, anything else when the window was closed. The box's
    // state comes back in `applyToAll` after either button.
    int Ask(const std::string& message, bool& applyToAll);

    std::string m_strMessage;
    int m_nCheck = 0;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnYes();
    afx_msg void OnNo();
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void TakeCheck();
};
