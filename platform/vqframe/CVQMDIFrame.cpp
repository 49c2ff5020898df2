#include "vqframe/CVQMDIFrame.h"

#include "vqframe/CVQBar.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"

IMPLEMENT_DYNCREATE(CVQMDIFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CVQMDIFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

bool CVQMDIFrame::s_bLockFocusPropagating = false;

CVQMDIFrame::CVQMDIFrame() = default;
CVQMDIFrame::~CVQMDIFrame() {
    // User bars were made for the frame and go with it.
    while (!m_listUserBars.IsEmpty())
        delete static_cast<CControlBar*>(m_listUserBars.RemoveHead());
}

BOOL CVQMDIFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CVQMDIFrame::PreTranslateMessage(MSG* pMsg) {
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CVQMDIFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                            CCreateContext* pContext) {
    return CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

int CVQMDIFrame::OnCreate(LPCREATESTRUCT lpcs) {
    return CMDIFrameWnd::OnCreate(lpcs);
}

void CVQMDIFrame::OnClose() {
    CMDIFrameWnd::OnClose();
}

bool CVQMDIFrame::WantKeyMessage(MSG* pMsg) {
    if (pMsg == nullptr || pMsg->message != WM_KEYDOWN ||
        (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE))
        return false;
    // A dialog inside a bar has no dialog manager to run its Enter and Escape: the frame runs them.
    // Top-level dialogs run their own as the message passes them.
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
        if (auto* dlg = DYNAMIC_DOWNCAST(CVQDialog, CWnd::FromHandlePermanent(h))) {
            if (dlg->IsModal() || (dlg->GetStyle() & WS_CHILD) == 0)
                return false;
            if (DYNAMIC_DOWNCAST(CVQPage, dlg) != nullptr &&
                static_cast<CVQPage*>(dlg)->GetModalSheet() != nullptr)
                return false;
            return dlg->ProcessKeyWithoutManager(pMsg) != FALSE;
        }
        if ((::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return false;
}

void CVQMDIFrame::IncModalCounter() {
    ++m_nModalCounter;
}

void CVQMDIFrame::DecModalCounter() {
    if (m_nModalCounter >= 1)
        --m_nModalCounter;
}

int CVQMDIFrame::GetModalCounter() {
    return m_nModalCounter;
}

void CVQMDIFrame::EnableDocking(DWORD dwDockStyle) {
    CMDIFrameWnd::EnableDocking(dwDockStyle);
}

CDockBar* CVQMDIFrame::CreateDockBar(UINT nID, DWORD dwAlign) {
    return vqframe::detail::make_dock_bar(this, nID, dwAlign);
}

void CVQMDIFrame::DockControlBar(DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace) {
    vqframe::detail::dock_at_place(this, dwStyle, pBar, nRow, nPlace);
}

void CVQMDIFrame::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    CMDIFrameWnd::DockControlBar(pBar, nDockBarID, lpRect);
    if (auto* vq = DYNAMIC_DOWNCAST(CVQBar, pBar))
        vq->ActualizeBar(0);
}

void CVQMDIFrame::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle, BOOL) {
    if (pBar == nullptr)
        return;
    if (auto* vq = DYNAMIC_DOWNCAST(CVQBar, pBar)) {
        if (vq->m_pDockSite == nullptr)
            vq->m_pDockSite = this;
        vq->SetRelativePositionFromAbsolute(point);
        vq->SetHasFloated(TRUE);
    }
    CMDIFrameWnd::FloatControlBar(pBar, point, dwStyle);
}

void CVQMDIFrame::RecalcLayout(BOOL bNotify) {
    if (m_nRecalcLock > 0) {
        m_bRecalcPending = true;
        return;
    }
    m_bRecalcPending = false;
    CMDIFrameWnd::RecalcLayout(bNotify);
}

void CVQMDIFrame::LockRecalcBarsLayout(bool bLock) {
    if (bLock) {
        ++m_nRecalcLock;
        return;
    }
    if (m_nRecalcLock == 0)
        return;
    if (--m_nRecalcLock != 0)
        return;
    // The bars were loaded or changed: the panels of each side edge share it again.
    AdjustVerticalBarsSizes(0, FALSE);
    if (m_bRecalcPending)
        RecalcLayout();
}

CRect CVQMDIFrame::CalcNoControlBarArea() {
    CRect r(0, 0, 0, 0);
    if (m_hWnd == nullptr)
        return r;
    // The MDI client is laid into what the bars leave.
    if (m_hWndMDIClient != nullptr && !IsRecalcBarsLayoutLocked()) {
        ::GetWindowRect(m_hWndMDIClient, &r);
        ScreenToClient(&r);
        return r;
    }
    GetClientRect(&r);
    AFX_SIZEPARENTPARAMS layout{};
    layout.rect = r;
    layout.bStretch = TRUE;
    // Ask each visible bar for its strip without moving anything.
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(h);
        if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST && ::IsWindowVisible(h)) {
            auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(h));
            if (bar == nullptr)
                continue;
            const DWORD style = bar->GetBarStyle();
            const bool horz = (style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
            const CSize size = bar->CalcFixedLayout(TRUE, horz);
            if (style & CBRS_ALIGN_TOP)
                layout.rect.top += size.cy;
            else if (style & CBRS_ALIGN_BOTTOM)
                layout.rect.bottom -= size.cy;
            else if (style & CBRS_ALIGN_LEFT)
                layout.rect.left += size.cx;
            else if (style & CBRS_ALIGN_RIGHT)
                layout.rect.right -= size.cx;
        }
    }
    r = layout.rect;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

void CVQMDIFrame::AddUserBar(CControlBar* pBar) {
    if (pBar != nullptr && m_listUserBars.Find(pBar) == nullptr)
        m_listUserBars.AddTail(pBar);
}

CVQPropertySheet* CVQMDIFrame::CreateUserSheet(Multi_tab_ctrl_info*) {
    return nullptr;
}

BOOL CVQMDIFrame::DeleteUserBar(CControlBar* pBar, BOOL) {
    if (pBar == nullptr)
        return FALSE;
    POSITION pos = m_listUserBars.Find(pBar);
    if (pos == nullptr)
        return FALSE;
    m_listUserBars.RemoveAt(pos);
    if (POSITION p = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(p);
    pBar->DestroyWindow();
    delete pBar;
    RecalcLayout();
    return TRUE;
}

BOOL CVQMDIFrame::DeleteUserBar(UINT nBarID, BOOL bFlag) {
    for (POSITION pos = m_listUserBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listUserBars.GetNext(pos));
        // The frame's own deletion: a derived frame's bar form, which may drop what the user
        // arranged, is for bars deleted one by one.
        if (bar->GetSafeHwnd() != nullptr && static_cast<UINT>(bar->GetDlgCtrlID()) == nBarID)
            return CVQMDIFrame::DeleteUserBar(bar, bFlag);
    }
    return FALSE;
}

CControlBar* CVQMDIFrame::GetPanelToReplace(CControlBar*, DWORD, int) {
    return nullptr;
}

int CVQMDIFrame::GetDockBarID(DWORD dwStyle) {
    if (dwStyle & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (dwStyle & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        return AFX_IDW_DOCKBAR_BOTTOM;
    return -1;
}

CPoint CVQMDIFrame::AdjustBarPosition(CControlBar*) {
    return CPoint(0, 0);
}

BOOL CVQMDIFrame::ToggleDockBar(CControlBar*, int) {
    return FALSE;
}

BOOL CVQMDIFrame::ToggleDockBar(long, int) {
    return FALSE;
}

void CVQMDIFrame::PanelDock(CControlBar*, DWORD, int) {}
void CVQMDIFrame::PanelDock(long, DWORD, int) {}
void CVQMDIFrame::PanelFloat(CControlBar*, int) {}
void CVQMDIFrame::PanelFloat(long, int) {}
void CVQMDIFrame::PanelHide(CControlBar*) {}
void CVQMDIFrame::PanelHide(long) {}
void CVQMDIFrame::PanelPin(CControlBar*, BOOL) {}
void CVQMDIFrame::PanelPin(long, BOOL) {}
void CVQMDIFrame::PanelRedock(CControlBar*) {}
void CVQMDIFrame::PanelShow(CControlBar*) {}
void CVQMDIFrame::PanelShow(long) {}

BOOL CVQMDIFrame::HasNeighbourPanel(CControlBar*) {
    return FALSE;
}

void CVQMDIFrame::AdjustVerticalBarsSizes(int, BOOL) {}

CControlBar* CVQMDIFrame::GetPanel(DWORD, int) {
    return nullptr;
}

CSize CVQMDIFrame::GetDockingAreaSize(CWnd*) {
    return CSize(0, 0);
}

int CVQMDIFrame::GetNeighbourDockingArea(DWORD, int nArea) {
    if (nArea == DOCK_AREA_FIRST)
        return DOCK_AREA_SECOND;
    if (nArea == DOCK_AREA_SECOND)
        return DOCK_AREA_FIRST;
    return 0;
}
