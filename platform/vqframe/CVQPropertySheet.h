// Docking bars of pages: the multi-page bar (a frame-library bar holding a tab control of pages) and the
// property sheet built on it, with caption buttons, a tab context menu and a modal set-up of the bar.
#pragma once

#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQBar.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/fit_binding.h"

#include <memory>
#include <vector>

class CMenu;
class CModalSheet;

class CVQMultiDlgBar : public CVQBar {
    DECLARE_DYNAMIC(CVQMultiDlgBar)
public:
    // The tab control's child id inside the bar.
    static constexpr UINT IDC_BAR_TABS = 0x3110;

    // pTabCtrl: the tab control the bar shows (taken over); a plain one is made when null.
    explicit CVQMultiDlgBar(const Multi_tab_ctrl_info& info, CFitDlgTabCtrl* pTabCtrl = nullptr);
    ~CVQMultiDlgBar() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;
    CFitDlgTabCtrl* GetTabCtrl() const noexcept { return m_pTabCtrl.get(); }

    // The bar's tab options word: nMask's bits are cleared first, then dwValue's set (a mask of 0
    // replaces the whole word).
    void SetTabOptions(DWORD nMask, DWORD dwValue);
    DWORD GetTabOptions() const noexcept { return m_dwTabOptions; }

    // Lays the tab control over the area under the caption again.
    virtual void ActualizeTabs();
    void ActualizeBar(int nFlags) override;

protected:
    std::unique_ptr<CFitDlgTabCtrl> m_pTabCtrl;
    DWORD m_dwTabOptions = 0;
};

// The sheet is a data server as well: a client of the server its pages are shown for.
class CVQPropertySheet : public CVQMultiDlgBar, public CFitServer {
    DECLARE_DYNAMIC(CVQPropertySheet)
public:
    // Commands of the frame library's own part of the tab context menu.
    // Hide the page the menu was opened on; show the definition of the active page.
    static constexpr UINT ID_HIDE_PAGE = 8100;
    static constexpr UINT ID_PAGE_DEFINITION = 8101;
    static constexpr UINT ID_BAR_PROPERTIES = 8120;

    // bOwnPages and bSingleServer are kept for the sheet's server links.
    CVQPropertySheet(const Multi_tab_ctrl_info& info, BOOL bOwnPages, BOOL bSingleServer,
                     CFitDlgTabCtrl* pTabCtrl = nullptr);
    ~CVQPropertySheet() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

    int PutPages(std::uint64_t nActiveId, BOOL bKeep = FALSE);
    // A page behind a new tab titled lpszTitle; nNumber stays with its tab. The sheet deletes it when
    // it owns its pages. Answers the tab's index, -1 when the page could not be added.
    int AddPage(CVQPage* pPage, int nNumber, int nReserved, LPCTSTR lpszTitle);

    // Caption buttons: a rectangle (client coordinates) and the command a click sends to the bar.
    struct SCaptionButton {
        CRect rect;
        UINT id = 0;
    };
    const std::vector<SCaptionButton>& GetCaptionButtons() const noexcept { return m_buttons; }
    // The button at the point, or -1.
    int HitTestButton(CPoint point) const;
    BOOL IsButtonPressed() const noexcept { return m_bButtonPressed; }
    // Places the caption buttons for the bar's present size (none by default).
    virtual void OnPrepareButtons();
    virtual void DrawButtons(CDC* pDC);
    // Icon resources of the first caption button, as it stands and while it is pressed; 0 for none.
    virtual void get_button_icon_ids(UINT& nNormal, UINT& nPressed) const;

    // The look of the bar.
    virtual BOOL IsGripperVisible() const;
    virtual BOOL IsGripperHorz() const;
    // A thin gripper leaves the caption out and the pages a line more.
    void SetThinGripper(BOOL bThin) noexcept { m_bThinGripper = bThin; }
    BOOL IsThinGripper() const noexcept { return m_bThinGripper; }
    virtual COLORREF GetBackgroudColor() const;
    virtual CRect GetBarClientRect() const;
    virtual void DoPaint(CDC* pDC);
    CRect GetInsideRect() const override;
    CRect GetCaptionRect() const override;

    // Fills the tab context menu: an entry per page (checked when its tab shows), then the bar's own
    // commands.
    virtual void DoContextMenu(CMenu* pMenu, CPoint point);
    // The set-up: the bar's pages in a modal sheet, then OnAcceptNewSetup after OK.
    virtual void EditProperties();
    virtual void AddSetupPages(CModalSheet* pSheet);
    virtual void OnAcceptNewSetup();

    // Refreshes the pages after their data changed.
    virtual void InvalidatePages(int nFlags);

    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnTabMoved(WPARAM wParam, LPARAM lParam);
    // A tab was moved within the bar by the user.
    virtual void OnTabMovedTo(int nIndex);
    // What the context menu's chosen command does: a page entry toggles its page, anything else is
    // posted to the bar as a command.
    void RunContextCommand(UINT nID);

    std::vector<SCaptionButton> m_buttons;
    BOOL m_bButtonPressed = FALSE;
    BOOL m_bThinGripper = FALSE;
    BOOL m_bOwnPages;
    BOOL m_bSingleServer;

    DECLARE_MESSAGE_MAP()
};

// The set-up page of a bar: its title and the key that brings it forward.
class CBarPropPg : public CVQPage {
    DECLARE_DYNAMIC(CBarPropPg)
public:
    enum : UINT { IDD = 30910, IDC_TITLE = 30911, IDC_KEY = 30912, IDC_CTRL = 30913, IDC_SHIFT = 30914 };

    CBarPropPg();
    void SetSetupBar(CVQBar* pBar) noexcept { m_pBar = pBar; }
    CVQBar* GetSetupBar() const noexcept { return m_pBar; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CVQBar* m_pBar = nullptr;
};
