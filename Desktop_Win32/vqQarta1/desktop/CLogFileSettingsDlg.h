// "Log settings": when the project's log file is cut (never, after every save, or when its steps
// exceed a limit), how much of it a cut keeps, and which measure of memory makes a cut due. The
// fields keep one another consistent as the user leaves them.
#pragma once

#include "controls/CFitTextEdit.h"
#include "mfc/afx_dialog.h"

#include <array>

class CLogFileSettingsDlg : public CDialog {
public:
    enum : UINT {
        IDD = 346,
        IDC_CUT_NEVER = 1268,
        IDC_CUT_AFTER_SAVE = 1270,
        IDC_CUT_ON_STEPS = 1269,
        IDC_STEP_LIMIT = 1271,
        IDC_LIMIT_SIZE = 1272,
        IDC_STEPS_RETAINED = 1029,
        IDC_RETAINED_SIZE = 1024,
        IDC_RETAINED_PERCENT = 1025,
        IDC_CRITERION_BLOCKS = 1276,
        IDC_CRITERION_PHYSICAL = 1277,
        IDC_CRITERION_AVAILABLE = 1278,
        IDC_BLOCK_LIMIT = 1279,
        IDC_BLOCK_GOAL = 1027,
        IDC_PHYSICAL_LIMIT = 1016,
        IDC_PHYSICAL_GOAL = 1017,
        IDC_AVAILABLE_LIMIT = 1274,
        IDC_AVAILABLE_GOAL = 1275,
    };
    enum { cut_never = 0, cut_after_save = 1, cut_on_steps = 2 };
    enum { criterion_blocks = 0, criterion_physical = 1, criterion_available = 2 };

    explicit CLogFileSettingsDlg(CWnd* pParent = nullptr);

    int m_nCutMode = cut_after_save;
    int m_nStepLimit = 0;
    int m_nLimitSize = 0; // KB, shown only
    int m_nStepsRetained = 0;
    int m_nRetainedSize = 0; // KB, shown only
    int m_nRetainedPercent = 0;
    int m_nMemoryCriterion = criterion_blocks;
    UINT m_nBlockLimit = 0;
    UINT m_nBlockGoal = 0;
    UINT m_nPhysicalLimit = 0;
    UINT m_nPhysicalGoal = 0;
    UINT m_nAvailableLimit = 0;
    UINT m_nAvailableGoal = 0;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnCutMode();
    afx_msg void OnCriterion();
    afx_msg void OnLeaveStepLimit();
    afx_msg void OnLeaveStepsRetained();
    afx_msg void OnLeaveRetainedPercent();
    afx_msg void OnLeaveBlocks();
    afx_msg void OnLeavePhysical();
    afx_msg void OnLeaveAvailable();
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void EnableFields();
    void TakeRetained(int retained);
    void Show();
    // The whole number an edit holds; `fallback` when it holds none.
    int Read(int id, int fallback) const;
    UINT ReadUnsigned(int id, UINT fallback) const;

    std::array<CFitTextEdit, 11> m_edits;
};
