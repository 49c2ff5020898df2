// The small modal prompt of the sheets' "expand to level" commands: one edit of at most two
// characters, "1" at first, whose text the caller turns into the level after OK.
#pragma once

#include "mfc/afx_dialog.h"

class Expand_to_level_dialog : public CDialog {
public:
    enum : UINT { IDD = 457, IDC_LEVEL = 1248 };
    static constexpr int max_chars = 2;

    explicit Expand_to_level_dialog(CWnd* pParent = nullptr);
    ~Expand_to_level_dialog() override;

    // The level the text names; false when it is not a number (the prompt then stays open on OK).
    static bool ParseLevel(const CString& text, int& level);
    bool GetLevel(int& level) const { return ParseLevel(m_strLevel, level); }

    CString m_strLevel = "1";

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
