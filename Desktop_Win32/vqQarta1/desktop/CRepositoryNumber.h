// The number a new repository takes: unique in the project, from 2 to 255 (1 is the project's own).
#pragma once

#include "mfc/afx_dialog.h"

class CRepositoryNumber : public CDialog {
public:
    enum : UINT { IDD = 284, number_id = 1206 };
    static constexpr UINT lowest = 2;
    static constexpr UINT highest = 255;

    explicit CRepositoryNumber(CWnd* pParent = nullptr);

    UINT m_nNumber = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
