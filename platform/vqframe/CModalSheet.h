// A modal window of pages: a dialog tab control with a close (OK) button and an optional second button,
// run in its own modal loop that keeps the application's idle work going.
#pragma once

#include "vqframe/CVQTabCtrl.h"

#include <memory>

class CFitServer;
class CVQPage;

class CModalSheet : public Common_wnd {
    DECLARE_DYNAMIC(CModalSheet)
public:
    // Texts: the caption, the close button's ("OK" when empty), the second button's (none when empty)
    // and the question asked when the sheet is closed without its close button (none when empty).
    CModalSheet(const Multi_tab_ctrl_info& info, LPCTSTR lpszCaption, LPCTSTR lpszCloseText = nullptr,
                LPCTSTR lpszThirdText = nullptr, LPCTSTR lpszSaveQuestion = nullptr);
    ~CModalSheet() override;
    CModalSheet(const CModalSheet&) = delete;
    CModalSheet& operator=(const CModalSheet&) = delete;

    // Adds a page behind a tab with the caption (the page is deleted with the sheet when bOwn).
    int AddPage(CVQPage* pPage, LPCTSTR lpszCaption, BOOL bOwn = TRUE, int nFlags = 0);
    CVQDlgTabCtrl* GetTabCtrl() const noexcept { return m_pTabCtrl.get(); }
    // Puts another tab control in place (taken over, with the pages of the one it replaces); only
    // while the sheet is not running.
    void ReplaceTabCtrl(CVQDlgTabCtrl* pTabCtrl);

    // Runs the sheet with the page of that index in front: IDOK, IDCANCEL or EndModal's code; -1 when
    // the sheet has no page or its window cannot be made.
    virtual INT_PTR DoModal(int nStartPage = 0);
    // Ends the running sheet with the code.
    void EndModal(int nResult);
    BOOL IsRunning() const noexcept { return m_bRunning; }

    const CString& GetCaption() const noexcept { return m_strCaption; }
    void SetCaption(LPCTSTR lpszCaption);
    const CString& GetSaveQuestion() const noexcept { return m_strQuestion; }
    // Four settings the sheet's maker passes on: two flags, a number and a fourth flag.
    void SetSettings(bool bFirst, int nNumber, bool bSecond, bool bFourth) noexcept {
        m_bFirstSetting = bFirst;
        m_nNumberSetting = nNumber;
        m_bSecondSetting = bSecond;
        m_bFourthSetting = bFourth;
    }
    bool GetFirstSetting() const noexcept { return m_bFirstSetting; }
    int GetNumberSetting() const noexcept { return m_nNumberSetting; }
    bool GetSecondSetting() const noexcept { return m_bSecondSetting; }
    bool GetFourthSetting() const noexcept { return m_bFourthSetting; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Child ids of the sheet's own windows.
    enum : UINT { IDC_SHEET_TABS = 0x3100 };

protected:
    // The close button: each shown page takes its data (the active one may refuse to be left).
    virtual BOOL OnCloseButton();
    // Closing any other way; asks the save question when there is one. FALSE keeps the sheet open.
    virtual BOOL OnCancelSheet();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnClose();
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetDefId(WPARAM wParam, LPARAM lParam);

    void Layout();
    void Finish(int nResult);

    std::unique_ptr<CVQDlgTabCtrl> m_pTabCtrl;
    CString m_strCaption;
    CString m_strCloseText;
    CString m_strThirdText;
    CString m_strQuestion;
    BOOL m_bRunning = FALSE;
    bool m_bFirstSetting = false;
    int m_nNumberSetting = 0;
    bool m_bSecondSetting = false;
    bool m_bFourthSetting = false;

    DECLARE_MESSAGE_MAP()
};

// A modal sheet of the pages of one data server: the sheet keeps the server its pages show.
class CFitModalSheet : public CModalSheet {
    DECLARE_DYNAMIC(CFitModalSheet)
public:
    CFitModalSheet(const Multi_tab_ctrl_info& info, CFitServer* pServer, LPCTSTR lpszCaption,
                   LPCTSTR lpszCloseText = nullptr, LPCTSTR lpszThirdText = nullptr,
                   LPCTSTR lpszSaveQuestion = nullptr)
        : CModalSheet(info, lpszCaption, lpszCloseText, lpszThirdText, lpszSaveQuestion), m_pServer(pServer) {
    }
    CFitServer* GetServer() const noexcept { return m_pServer; }

private:
    CFitServer* m_pServer;
};
