// The program's MDI main frame base: key routing to the frame, the modal counter, docking of the
// frame library's bars, user bars, and the panel operations a program frame implements.
#pragma once

#include "mfc/afx_bars.h"
#include "mfc/afx_frame.h"

class CVQPropertySheet;
struct Multi_tab_ctrl_info;

// Places of a bar on its edge: the first (top of a side edge, left of a top or bottom edge) or second half.
enum EDockArea : int { DOCK_AREA_NONE = 0, DOCK_AREA_FIRST = 1, DOCK_AREA_SECOND = 2 };

class CVQMDIFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CVQMDIFrame)
public:
    CVQMDIFrame();
    ~CVQMDIFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    // Keyboard messages reach the frame before any window translates them; true consumes the message.
    // The base runs a modeless frame-library dialog's Enter and Escape handling.
    virtual bool WantKeyMessage(MSG* pMsg);

    // Modal windows of the frame library count themselves here while they run.
    virtual void IncModalCounter();
    virtual void DecModalCounter();
    virtual int GetModalCounter();

    // ---- Docking.
    void EnableDocking(DWORD dwDockStyle);
    // Docks the bar on the edge of the style in row nRow (counted among the rows of frame-library bars;
    // past them a new last row) at place 0 (first half) or 1 (second half).
    void DockControlBar(DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace);
    // Docks the bar on its allowed edge at the rectangle (screen coordinates; null: its default place).
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    virtual void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP,
                                 BOOL bFlag = FALSE);
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // While locked (counted), layout requests are remembered and done once on the last unlock.
    void LockRecalcBarsLayout(bool bLock);
    bool IsRecalcBarsLayoutLocked() const noexcept { return m_nRecalcLock > 0; }
    // The frame's client area left over by the bars, in client coordinates.
    CRect CalcNoControlBarArea();

    // ---- User bars and sheets.
    virtual CVQPropertySheet* CreateUserSheet(Multi_tab_ctrl_info* pInfo);
    virtual BOOL DeleteUserBar(CControlBar* pBar, BOOL bFlag);
    virtual BOOL DeleteUserBar(UINT nBarID, BOOL bFlag);
    // A bar the frame deletes with DeleteUserBar (made with new).
    void AddUserBar(CControlBar* pBar);

    // ---- Panels: the program frame implements these; the base leaves bars as they are.
    virtual CControlBar* GetPanelToReplace(CControlBar* pBar, DWORD dwStyle, int nArea);
    virtual int GetDockBarID(DWORD dwStyle);
    virtual CPoint AdjustBarPosition(CControlBar* pBar);
    virtual BOOL ToggleDockBar(CControlBar* pBar, int nStyle);
    virtual BOOL ToggleDockBar(long nKey, int nStyle);
    virtual void PanelDock(CControlBar* pBar, DWORD dwStyle, int nArea);
    virtual void PanelDock(long nKey, DWORD dwStyle, int nArea);
    virtual void PanelFloat(CControlBar* pBar, int nOptions);
    virtual void PanelFloat(long nKey, int nOptions);
    virtual void PanelHide(CControlBar* pBar);
    virtual void PanelHide(long nKey);
    virtual void PanelPin(CControlBar* pBar, BOOL bPin);
    virtual void PanelPin(long nKey, BOOL bPin);
    virtual void PanelRedock(CControlBar* pBar);
    virtual void PanelShow(CControlBar* pBar);
    virtual void PanelShow(long nKey);
    virtual BOOL HasNeighbourPanel(CControlBar* pBar);
    virtual void AdjustVerticalBarsSizes(int nActivity, BOOL bFlag);
    virtual CControlBar* GetPanel(DWORD dwStyle, int nArea);
    virtual CSize GetDockingAreaSize(CWnd* pDockBar);
    virtual int GetNeighbourDockingArea(DWORD dwStyle, int nArea);

    // While set, focus is not handed on between the frame library's windows.
    static bool s_bLockFocusPropagating;

protected:
    // The frame's dock bars are the frame library's.
    CDockBar* CreateDockBar(UINT nID, DWORD dwAlign) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();

    int m_nModalCounter = 0;
    int m_nRecalcLock = 0;
    bool m_bRecalcPending = false;
    CPtrList m_listUserBars;

    DECLARE_MESSAGE_MAP()
};
