#include "vqframe/CVQDockingChildFrame.h"

#include "vqframe/CVQBar.h"

IMPLEMENT_DYNCREATE(CVQDockingChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CVQDockingChildFrame, CMDIChildWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CVQDockingChildFrame::CVQDockingChildFrame() = default;
CVQDockingChildFrame::~CVQDockingChildFrame() = default;

BOOL CVQDockingChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CMDIChildWnd::PreCreateWindow(cs);
}

int CVQDockingChildFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIChildWnd::OnCreate(lpcs) == -1)
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    return 0;
}

CDockBar* CVQDockingChildFrame::CreateDockBar(UINT nID, DWORD dwAlign) {
    return vqframe::detail::make_dock_bar(this, nID, dwAlign);
}

void CVQDockingChildFrame::DockControlBar(DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace) {
    vqframe::detail::dock_at_place(this, dwStyle, pBar, nRow, nPlace);
}

void CVQDockingChildFrame::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    CMDIChildWnd::DockControlBar(pBar, nDockBarID, lpRect);
    if (auto* vq = DYNAMIC_DOWNCAST(CVQBar, pBar))
        vq->ActualizeBar(0);
}
