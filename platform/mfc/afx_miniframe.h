// Mini frames: small captioned popups owned by a frame. A mini dock frame holds one floating dock bar
// and sizes itself to the bars in it.
#pragma once

#include "mfc/afx_dock.h"

class CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    CMiniFrameWnd() = default;
    ~CMiniFrameWnd() override;

    // A popup with a tool-window caption, owned by pParentWnd.
    BOOL Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};

class CMiniDockFrameWnd : public CMiniFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    ~CMiniDockFrameWnd() override;

    // A hidden mini frame owned by the dock site pParent; dwBarStyle's CBRS_ALIGN_* bits orient its bars.
    BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    // Sizes the frame around its dock bar and lays the bar out; shows the frame while a bar in it is
    // visible, hides it otherwise.
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Commands of the floating bars go along the dock site's route.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CDockBar m_wndDockBar;
    CFrameWnd* m_pDockSite = nullptr;

protected:
    // Closing the window hides its bars; the frame stays for when they are shown again.
    afx_msg void OnClose();
    // A press on the caption drags the bar inside rather than the window: dropped on an edge of the dock
    // site it docks there, elsewhere the frame moves.
    afx_msg LRESULT OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUIMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
