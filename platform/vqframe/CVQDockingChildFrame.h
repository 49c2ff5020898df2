// An MDI child frame with dock bars of its own, so that panels can dock inside the child.
#pragma once

#include "mfc/afx_bars.h"
#include "mfc/afx_frame.h"

class CVQDockingChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CVQDockingChildFrame)
public:
    CVQDockingChildFrame();
    ~CVQDockingChildFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Docks the bar on the edge of the style in row nRow (counted among the rows of frame-library bars;
    // past them a new last row) at place 0 (first half) or 1 (second half).
    void DockControlBar(DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);

protected:
    CDockBar* CreateDockBar(UINT nID, DWORD dwAlign) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()
};
