#include "mfc/afx_miniframe.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

// ---- CMiniFrameWnd ----------------------------------------------------------------------------------------

CMiniFrameWnd::~CMiniFrameWnd() = default;

BOOL CMiniFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AFX_WNDFRAMEORVIEW;
    cs.dwExStyle |= WS_EX_TOOLWINDOW;
    return TRUE;
}

BOOL CMiniFrameWnd::Create(LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
    m_strTitle = lpWindowName;
    // A popup's parent window is its owner: it stays above the frame and goes with it.
    return CreateEx(WS_EX_TOOLWINDOW, lpClassName, lpWindowName, (dwStyle & ~WS_CHILD) | WS_POPUP, rect,
                    pParentWnd, nID);
}

// ---- CMiniDockFrameWnd ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMsg)
ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDownMsg)
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParent);
    if (m_pDockSite == nullptr || m_pDockSite->m_hWnd == nullptr) {
        delete this;
        return FALSE;
    }
    if (!CMiniFrameWnd::Create(nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               CRect(0, 0, 60, 40), pParent, 0))
        return FALSE; // a frame that fails to appear deletes itself
    DWORD align = dwBarStyle & CBRS_ALIGN_ANY;
    align = (align & CBRS_ORIENT_HORZ) != 0 || align == 0 ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | align, AFX_IDW_DOCKBAR_FLOAT)) {
        DestroyWindow();
        return FALSE;
    }
    // The floating dock bar belongs to the dock site: it is among the site's bars, and commands and
    // updates of the bars in it go to the site.
    if (POSITION pos = m_listControlBars.Find(&m_wndDockBar))
        m_listControlBars.RemoveAt(pos);
    m_wndDockBar.m_pDockSite = m_pDockSite;
    m_wndDockBar.SetOwner(m_pDockSite);
    m_pDockSite->m_listControlBars.AddTail(&m_wndDockBar);
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    if (m_hWnd == nullptr || m_wndDockBar.m_hWnd == nullptr || m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = true;
    const BOOL horz = m_wndDockBar.IsHorz();
    const CSize rows = m_wndDockBar.CalcBarsLayout(32767, FALSE);
    const int cx = std::max(1, static_cast<int>(horz ? rows.cx : rows.cy));
    const int cy = std::max(1, static_cast<int>(horz ? rows.cy : rows.cx));
    CRect outer(0, 0, cx, cy);
    ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, outer.Width(), outer.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndDockBar.MoveWindow(0, 0, cx, cy);
    m_wndDockBar.CalcBarsLayout(horz ? cx : cy, TRUE);

    // The caption names the first visible bar.
    CString title;
    for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i) {
        auto* bar = static_cast<CControlBar*>(m_wndDockBar.m_arrBars[i]);
        if (bar != nullptr && bar->IsVisible()) {
            bar->GetWindowText(title);
            break;
        }
    }
    AfxSetWindowText(m_hWnd, title);
    const bool show = m_wndDockBar.GetDockedVisibleCount() > 0;
    if (show != ((GetStyle() & WS_VISIBLE) != 0))
        ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    m_bInRecalcLayout = false;
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pDockSite != nullptr && m_pDockSite->m_hWnd != nullptr)
        return m_pDockSite->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CMiniFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMiniDockFrameWnd::OnClose() {
    if (m_pDockSite == nullptr) {
        DestroyWindow();
        return;
    }
    CPtrList bars;
    for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i)
        if (m_wndDockBar.m_arrBars[i] != nullptr)
            bars.AddTail(m_wndDockBar.m_arrBars[i]);
    POSITION pos = bars.GetHeadPosition();
    while (pos != nullptr)
        m_pDockSite->ShowControlBar(static_cast<CControlBar*>(bars.GetNext(pos)), FALSE, FALSE);
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam) {
    CControlBar* bar = nullptr;
    for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize() && bar == nullptr; ++i)
        bar = static_cast<CControlBar*>(m_wndDockBar.m_arrBars[i]);
    if (wParam != HTCAPTION || bar == nullptr || (bar->m_dwDockStyle & CBRS_ALIGN_ANY) == 0)
        return Default();
    // The bar moves by as much as the cursor does, and its frame with it.
    bar->BeginDrag(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    return 0;
}

LRESULT CMiniDockFrameWnd::OnIdleUpdateCmdUIMsg(WPARAM, LPARAM) {
    // The bars update themselves against the dock site; the caption is the bar's, not a document's.
    return 0;
}
