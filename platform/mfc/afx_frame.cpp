#include "mfc/afx_frame.h"

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_miniframe.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_window_number.h"

namespace {

// A frame's title: the first line of the frame's resource string.
CString frame_title(UINT nIDResource) {
    CString full;
    AfxLoadString(nIDResource, full);
    const int nl = full.Find('\n');
    return nl >= 0 ? full.Left(nl) : full;
}

} // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CView, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMsg)
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
    if (m_hAccelLoaded != nullptr)
        ::DestroyAcceleratorTable(m_hAccelLoaded);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AFX_WNDFRAMEORVIEW;
    if ((cs.style & FWS_ADDTOTITLE) != 0)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext) {
    m_strTitle = lpszWindowName;
    // The default rectangle lets the window system choose position and size.
    const bool useDefault = rect.left == CW_USEDEFAULT && rect.right == 0 && rect.bottom == 0;
    const int x = rect.left;
    const int y = rect.top;
    const int cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy,
                    mfc::detail::hwnd_of(pParentWnd), m_hMenuDefault, pContext);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString title = frame_title(nIDResource);
    HMENU menu = mfc::rc::load_menu(nIDResource);
    m_hMenuDefault = menu;
    if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext)) {
        // A window that never appeared never took the menu over.
        if (menu != nullptr && ::IsMenu(menu))
            ::DestroyMenu(menu);
        return FALSE;
    }
    // The window layer may leave a top-level window's creation menu unattached.
    if (menu != nullptr && ::GetMenu(m_hWnd) != menu && ::IsMenu(menu))
        ::SetMenu(m_hWnd, menu);
    if (m_hAccelTable == nullptr && m_hAccelLoaded == nullptr) {
        m_hAccelLoaded = mfc::rc::load_accelerators(nIDResource);
        m_hAccelTable = m_hAccelLoaded;
    }
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    // The status bar the derived frame is about to make starts with the idle message.
    if ((GetStyle() & WS_CHILD) == 0)
        PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr)
            return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* made = pContext->m_pNewViewClass->CreateObject();
    auto* view = DYNAMIC_DOWNCAST(CWnd, made);
    if (view == nullptr) {
        delete made;
        return nullptr;
    }
    // A view that fails to appear deletes itself.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    return view;
}

void CFrameWnd::PostNcDestroy() {
    // Also for a frame whose destruction skipped OnDestroy: no later frame at its address inherits it.
    AfxSetFrameWindowNumber(this, 0);
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    if (CWinThread* thread = AfxGetThread(); thread != nullptr && thread->m_pMainWnd == this) {
        thread->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    delete this;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive;
    if (pViewNew == old)
        return;
    m_pViewActive = pViewNew;
    if (bNotify && old != nullptr)
        old->OnActivateView(FALSE, pViewNew, old);
    if (bNotify && pViewNew != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1)
        nCmdShow = IsWindowVisible() ? (IsIconic() ? SW_RESTORE : SW_SHOW) : SW_SHOW;
    ShowWindow(nCmdShow);
    if (IsWindowVisible())
        BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* view = GetActiveView();
    if (view == nullptr) {
        view = DYNAMIC_DOWNCAST(CView, GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE));
        if (view != nullptr)
            SetActiveView(view, FALSE);
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        CWinApp* app = AfxGetApp();
        ActivateFrame(app != nullptr && app->m_pMainWnd == this ? app->m_nCmdShow : -1);
        if (view != nullptr)
            view->OnActivateView(TRUE, view, view);
    }
    // A further window of the document numbers the others too.
    if (pDoc != nullptr)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) != 0 && doc != nullptr)
        UpdateFrameTitleForDocument(doc->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
    CString title;
    const CString docName = AfxFrameDocumentTitle(this, lpszDocName);
    if ((GetStyle() & FWS_ADDTOTITLE) == 0 || docName.IsEmpty())
        title = m_strTitle;
    else if ((GetStyle() & FWS_PREFIXTITLE) != 0)
        title = docName + (m_strTitle.IsEmpty() ? CString() : " - " + m_strTitle);
    else
        title = (m_strTitle.IsEmpty() ? CString() : m_strTitle + " - ") + docName;
    AfxSetWindowText(m_hWnd, title);
}

void CFrameWnd::SizeParentBar(HWND hBar, AFX_SIZEPARENTPARAMS& layout) {
    ::SendMessageA(hBar, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (m_hWnd == nullptr || m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = true;
    m_nIdleFlags &= ~static_cast<UINT>(idleLayout);
    CRect client;
    GetClientRect(&client);
    AFX_SIZEPARENTPARAMS layout{};
    layout.rect = client;
    layout.bStretch = TRUE;
    // The status bar along the very bottom, then the other bars in z-order, then the dock bars: top and
    // bottom across the whole width, left and right between them. The view pane gets what is left.
    static const UINT dockBars[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                    AFX_IDW_DOCKBAR_RIGHT};
    HWND status = ::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR);
    if (status != nullptr)
        SizeParentBar(status, layout);
    for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(h));
        const bool dockBar = id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_FLOAT;
        if (h != status && !dockBar && id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST)
            SizeParentBar(h, layout);
    }
    for (UINT id : dockBars) {
        if (HWND h = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
            SizeParentBar(h, layout);
    }
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
        CRect r = layout.rect;
        if (r.right < r.left)
            r.right = r.left;
        if (r.bottom < r.top)
            r.bottom = r.top;
        ::MoveWindow(pane, r.left, r.top, r.Width(), r.Height(), TRUE);
    }
    m_bInRecalcLayout = false;
}

// ---- Control bars and docking -----------------------------------------------------------------------------

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    if (nID == 0)
        return nullptr;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos != nullptr) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->m_hWnd != nullptr && static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd)) == nID)
            return bar;
    }
    return nullptr;
}

CDockBar* CFrameWnd::CreateDockBar(UINT nID, DWORD dwAlign) {
    auto* bar = new CDockBar;
    if (!bar->Create(this, WS_CHILD | WS_VISIBLE | dwAlign, nID)) {
        delete bar;
        return nullptr;
    }
    bar->m_bAutoDelete = TRUE;
    return bar;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    static const DWORD edges[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
    if (m_pFloatingFrameClass == nullptr)
        m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
    for (DWORD edge : edges) {
        const UINT id = mfc::detail::dock_bar_id_for(edge);
        if ((dwDockStyle & edge) != 0 && GetControlBar(id) == nullptr)
            CreateDockBar(id, edge);
    }
    RecalcLayout();
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    if (pBar == nullptr)
        return;
    CDockBar* dock = nullptr;
    if (nDockBarID != 0) {
        dock = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(nDockBarID));
    } else {
        // The bar's allowed edges in the frame's order of edges.
        static const DWORD edges[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
        for (DWORD edge : edges) {
            if ((pBar->m_dwDockStyle & edge) == 0)
                continue;
            dock = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(mfc::detail::dock_bar_id_for(edge)));
            if (dock != nullptr)
                break;
        }
    }
    DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr || pDockBar == nullptr || pDockBar->m_hWnd == nullptr)
        return;
    AdoptBar(pBar);
    pDockBar->DockControlBar(pBar, lpRect);
    RecalcLayout();
}

void CFrameWnd::AdoptBar(CControlBar* pBar) {
    if (pBar->m_pDockSite != this) {
        // A bar moving over from another frame leaves that frame's list and commands it no more.
        if (CFrameWnd* old = pBar->m_pDockSite) {
            if (POSITION pos = old->m_listControlBars.Find(pBar))
                old->m_listControlBars.RemoveAt(pos);
            old->m_nIdleFlags |= idleLayout;
        }
        pBar->m_pDockSite = this;
        pBar->SetOwner(this);
    }
    if (m_listControlBars.Find(pBar) == nullptr)
        m_listControlBars.AddTail(pBar);
}

CFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD dwStyle) {
    CRuntimeClass* cls =
        m_pFloatingFrameClass != nullptr ? m_pFloatingFrameClass : RUNTIME_CLASS(CMiniDockFrameWnd);
    CObject* made = cls->CreateObject();
    auto* frame = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, made);
    if (frame == nullptr) {
        delete made;
        return nullptr;
    }
    // A mini frame that fails to appear deletes itself.
    if (!frame->Create(this, dwStyle))
        return nullptr;
    return frame;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr)
        return;
    AdoptBar(pBar);
    const bool horz = (dwStyle & CBRS_ORIENT_VERT) == 0 || (dwStyle & CBRS_ORIENT_HORZ) != 0;
    // Alone in a mini frame of the same orientation already: the frame just moves.
    if (CDockBar* dock = pBar->m_pDockBar; dock != nullptr && dock->m_bFloating &&
                                           dock->GetDockedCount() == 1 && (dock->IsHorz() != FALSE) == horz) {
        if (CWnd* mini = dock->GetParent()) {
            mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (auto* f = DYNAMIC_DOWNCAST(CFrameWnd, mini))
                f->RecalcLayout();
        }
        return;
    }
    CFrameWnd* mini = CreateFloatingFrame(horz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    if (mini == nullptr)
        return;
    auto* dock = DYNAMIC_DOWNCAST(
        CDockBar, CWnd::FromHandlePermanent(::GetDlgItem(mini->m_hWnd, AFX_IDW_DOCKBAR_FLOAT)));
    if (dock == nullptr) {
        mini->DestroyWindow();
        return;
    }
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    dock->DockControlBar(pBar);
    mini->RecalcLayout();
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr)
        return;
    if (bDelay)
        pBar->DelayShow(bShow);
    else
        pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (pBar->IsFloating()) {
        if (CFrameWnd* mini = pBar->GetDockingFrame(); mini != nullptr && mini != this)
            mini->RecalcLayout();
    }
    if (bDelay)
        m_nIdleFlags |= idleLayout;
    else
        RecalcLayout();
}

void CFrameWnd::GetFloatingFrames(CPtrList& frames) {
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos != nullptr) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        auto* dock = DYNAMIC_DOWNCAST(CDockBar, bar);
        if (dock == nullptr || !dock->m_bFloating || dock->m_hWnd == nullptr)
            continue;
        if (CWnd* frame = CWnd::FromHandlePermanent(::GetParent(dock->m_hWnd)))
            frames.AddTail(frame);
    }
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr)
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (bar == nullptr) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    if (m_pViewActive != nullptr && mfc::detail::hwnd_of(m_pViewActive) != nullptr)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnClose() {
    HWND self = m_hWnd;
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        // Closing the documents may close this frame too.
        app->CloseAllDocuments(FALSE);
        if (FromHandlePermanent(self) == this)
            DestroyWindow();
        return;
    }
    if (doc != nullptr) {
        // The last frame of a document closes the document with it.
        int frames = 0;
        POSITION pos = doc->GetFirstViewPosition();
        while (pos != nullptr) {
            CView* v = doc->GetNextView(pos);
            if (v->GetParentFrame() != this)
                ++frames;
        }
        if (frames == 0) {
            doc->PreCloseFrame(this);
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    m_pViewActive = nullptr;
    AfxSetFrameWindowNumber(this, 0);
    CPtrList floating;
    GetFloatingFrames(floating);
    POSITION pos = floating.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CWnd*>(floating.GetNext(pos))->DestroyWindow();
    // The window destroys the menu it shows: that must be the frame's own, not one a template shares.
    if (m_hMenuDefault != nullptr && ::IsMenu(m_hMenuDefault) && ::GetMenu(m_hWnd) != m_hMenuDefault &&
        (GetStyle() & WS_CHILD) == 0)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) {
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

CWnd* CFrameWnd::GetMessageBar() {
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    CString text;
    if (lParam != 0) {
        text = reinterpret_cast<LPCTSTR>(lParam);
    } else if (wParam != 0) {
        // The prompt of a command is its string up to the first line break.
        const UINT id = wParam == AFX_IDS_IDLEMESSAGE ? AFX_IDS_IDLEMESSAGE : static_cast<UINT>(wParam);
        AfxLoadString(id, text);
        const int nl = text.Find('\n');
        if (nl >= 0)
            text = text.Left(nl);
    }
    const UINT previous = m_nIDTracking;
    m_nIDTracking = static_cast<UINT>(wParam);
    if (auto* status = DYNAMIC_DOWNCAST(CStatusBar, GetMessageBar()))
        status->SetPaneText(0, text);
    else if (CWnd* bar = GetMessageBar())
        bar->SetWindowText(text);
    return previous;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    const int key = pCmdUI->m_nID == ID_INDICATOR_CAPS  ? VK_CAPITAL
                    : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                        : VK_SCROLL;
    pCmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    UINT prompt = 0;
    if (flags == 0xFFFF && lParam == 0)
        prompt = AFX_IDS_IDLEMESSAGE; // the menu closed
    else if (id != 0 && (flags & (MF_POPUP | MF_SEPARATOR)) == 0)
        prompt = id;
    SendMessage(WM_SETMESSAGESTRING, prompt, 0);
    return 0;
}

void CFrameWnd::OnHelp() {
    for (HWND start : {::GetCapture(), ::GetFocus()}) {
        for (HWND h = start; h != nullptr; h = ::GetParent(h)) {
            if (::SendMessageA(h, WM_COMMANDHELP, 0, 0) != 0)
                return;
            if (h == m_hWnd)
                break;
        }
    }
    const bool command = m_nIDTracking != 0 && m_nIDTracking != AFX_IDS_IDLEMESSAGE;
    const DWORD_PTR context = command ? HID_BASE_COMMAND + m_nIDTracking : HID_BASE_RESOURCE + m_nIDHelp;
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(context, HELP_CONTEXT);
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUIMsg(WPARAM wParam, LPARAM) {
    if ((m_nIdleFlags & idleLayout) != 0)
        RecalcLayout();
    // Floating bars live in windows of their own: they update here, and empty mini frames go.
    CPtrList floating;
    GetFloatingFrames(floating);
    POSITION pos = floating.GetHeadPosition();
    while (pos != nullptr) {
        auto* mini = static_cast<CWnd*>(floating.GetNext(pos));
        auto* dock = DYNAMIC_DOWNCAST(
            CDockBar, CWnd::FromHandlePermanent(::GetDlgItem(mini->m_hWnd, AFX_IDW_DOCKBAR_FLOAT)));
        if (dock != nullptr && dock->GetDockedCount() == 0)
            mini->DestroyWindow();
        else if ((mini->GetStyle() & WS_VISIBLE) != 0)
            mini->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE, TRUE);
    }
    OnUpdateFrameTitle(TRUE);
    return 0;
}

BOOL CFrameWnd::RouteToViewAndSelf(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* view = GetActiveView();
    if (view != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (RouteToViewAndSelf(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || m_hWnd == nullptr)
        return FALSE;
    if (m_hAccelTable != nullptr && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0)
        return TRUE;
    // After its accelerators, an MDI frame's client takes its own keys: Ctrl+F4 closes the active
    // child, Ctrl+F6 and Ctrl+Tab (with Shift backwards) activate the next one.
    if (pMsg->message == WM_KEYDOWN)
        if (const auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, this);
            mdi != nullptr && mdi->m_hWndMDIClient != nullptr)
            return ::TranslateMDISysAccel(mdi->m_hWndMDIClient, pMsg);
    return FALSE;
}

void CFrameWnd::OnFileClose() {
    SendMessage(WM_CLOSE);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    if (!bSysMenu)
        mfc::detail::update_menu_items(pPopupMenu, this, m_bAutoMenuEnable);
}

// ---- CView ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
END_MESSAGE_MAP()

CView::~CView() {
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AFX_WNDFRAMEORVIEW;
    return TRUE;
}

void CView::PostNcDestroy() {
    delete this;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnPrepareDC(CDC*, void*) {}
void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}
void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}
void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
}
void CView::OnActivateFrame(UINT, CFrameWnd*) {}
BOOL CView::IsSelected(const CObject*) const {
    return FALSE;
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    return result;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CMDIFrameWnd -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AFX_WNDMDIFRAME;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    return CreateClient(lpcs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
    HMENU windowMenu = pWindowMenu != nullptr ? pWindowMenu->m_hMenu : GetWindowMenuPopup(m_hMenuDefault);
    CLIENTCREATESTRUCT ccs{windowMenu, AFX_IDM_FIRST_MDICHILD};
    // The client is the frame's pane: the layout gives it what the bars leave. Its children keep the
    // styles their frames ask for (a frame may go without its caption bar).
    constexpr DWORD client_style =
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a child window's menu argument carries its id
    const auto pane_id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST));
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_MDICLIENT, nullptr, client_style, 0, 0, 0, 0,
                                        m_hWnd, pane_id, nullptr, &ccs);
    return m_hWndMDIClient != nullptr;
}

namespace {

constexpr UINT kWindowCommandFirst = ID_WINDOW_NEW;
constexpr UINT kWindowCommandLast = 0xE13F;

} // namespace

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
    if (hMenuBar == nullptr || !::IsMenu(hMenuBar))
        return nullptr;
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
        HMENU popup = ::GetSubMenu(hMenuBar, i);
        if (popup == nullptr)
            continue;
        for (int k = 0; k < ::GetMenuItemCount(popup); ++k) {
            const UINT id = ::GetMenuItemID(popup, k);
            if (id >= kWindowCommandFirst && id <= kWindowCommandLast)
                return popup;
        }
    }
    return nullptr;
}

HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu) {
    HMENU old = ::GetMenu(m_hWnd);
    if (m_hWndMDIClient == nullptr)
        return old;
    ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hFrameMenu),
                   reinterpret_cast<LPARAM>(hWindowMenu));
    ::DrawMenuBar(m_hWnd);
    return old;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    if (CMDIChildWnd* child = MDIGetActive()) {
        child->OnUpdateFrameMenu(TRUE, child, hMenuAlt);
        return;
    }
    HMENU menu = hMenuAlt != nullptr ? hMenuAlt : m_hMenuDefault;
    if (menu != nullptr && ::IsMenu(menu) && ::GetMenu(m_hWnd) != menu)
        MDISetMenu(menu, GetWindowMenuPopup(menu));
}

void CMDIFrameWnd::OnDestroy() {
    // The default menu goes back before the window (and the menu it shows) goes.
    HMENU current = ::GetMenu(m_hWnd);
    if (m_hMenuDefault != nullptr && ::IsMenu(m_hMenuDefault) && current != m_hMenuDefault) {
        if (m_hWndMDIClient != nullptr)
            MDISetMenu(m_hMenuDefault, GetWindowMenuPopup(m_hMenuDefault));
        else
            ::SetMenu(m_hWnd, m_hMenuDefault);
    }
    CFrameWnd::OnDestroy();
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (m_hWndMDIClient == nullptr) {
        if (pbMaximized != nullptr)
            *pbMaximized = FALSE;
        return nullptr;
    }
    BOOL maximized = FALSE;
    HWND active = reinterpret_cast<HWND>(
        ::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    if (pbMaximized != nullptr)
        *pbMaximized = maximized;
    return DYNAMIC_DOWNCAST(CMDIChildWnd, FromHandlePermanent(active));
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE,
                   reinterpret_cast<WPARAM>(mfc::detail::hwnd_of(pWndActivate)), 0);
}
void CMDIFrameWnd::MDICascade() {
    ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
void CMDIFrameWnd::MDITile(int nType) {
    ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child != nullptr ? child->GetActiveDocument() : nullptr;
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) != 0 && doc != nullptr) {
        // The main frame shows the program first, then the active document.
        const CString name = AfxFrameDocumentTitle(child, doc->GetTitle());
        CString title = m_strTitle.IsEmpty() ? name : m_strTitle + " - " + name;
        AfxSetWindowText(m_hWnd, title);
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (static_cast<CFrameWnd*>(child)->RouteToViewAndSelf(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
    switch (nID) {
    case ID_WINDOW_ARRANGE:
        ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
        break;
    case ID_WINDOW_CASCADE:
        MDICascade();
        break;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        break;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    // The windows can be arranged while there is one to arrange.
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

void CMDIFrameWnd::OnWindowNew() {
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child != nullptr ? child->GetActiveDocument() : nullptr;
    CDocTemplate* tpl = doc != nullptr ? doc->GetDocTemplate() : nullptr;
    if (tpl == nullptr)
        return;
    if (CFrameWnd* frame = tpl->CreateNewFrame(doc, child))
        tpl->InitialUpdateFrame(frame, doc);
}

// ---- CMDIChildWnd -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMsg)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    if (pParentWnd == nullptr)
        pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (pParentWnd == nullptr || pParentWnd->m_hWndMDIClient == nullptr || m_hWnd != nullptr) {
        PostNcDestroy();
        return FALSE;
    }
    AfxRegisterFrameworkClasses();
    m_strTitle = lpszWindowName;
    CREATESTRUCT cs{};
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle | WS_CHILD);
    const bool useDefault = rect.left == CW_USEDEFAULT && rect.right == 0 && rect.bottom == 0;
    cs.x = useDefault ? CW_USEDEFAULT : rect.left;
    cs.y = useDefault ? CW_USEDEFAULT : rect.top;
    cs.cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.hwndParent = pParentWnd->m_hWndMDIClient;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    MDICREATESTRUCTA mcs{cs.lpszClass,
                         cs.lpszName,
                         nullptr,
                         cs.x,
                         cs.y,
                         cs.cx,
                         cs.cy,
                         static_cast<DWORD>(cs.style),
                         reinterpret_cast<LPARAM>(pContext)};
    mfc::detail::hook_window_create(this);
    HWND h = reinterpret_cast<HWND>(
        ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    const bool attached = h != nullptr && FromHandlePermanent(h) == this;
    mfc::detail::unhook_window_create();
    if (h == nullptr) {
        // Never attached: nothing called PostNcDestroy yet.
        if (m_hWnd == nullptr)
            PostNcDestroy();
        return FALSE;
    }
    return attached;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    const CString title = frame_title(nIDResource);
    // The template's menu is shown while this child is active; the first activation comes during
    // creation.
    if (pContext != nullptr && pContext->m_pNewDocTemplate != nullptr)
        m_hMenuShared = pContext->m_pNewDocTemplate->m_hMenuShared;
    auto* mdiFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
    // The resource's title names the window until its document does; the child keeps no title of its
    // own from it, so a main frame that borrows the child's title gets only what the program set.
    const CString own = m_strTitle;
    const BOOL made = Create(nullptr, title, dwDefaultStyle, rectDefault, mdiFrame, pContext);
    if (made)
        m_strTitle = own;
    return made;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The MDI client hands over its own creation block; the context rides in its parameter.
    const auto* mcs = static_cast<const MDICREATESTRUCTA*>(lpcs->lpCreateParams);
    auto* context = mcs != nullptr ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    return 0;
}

LRESULT CMDIChildWnd::OnMDIActivateMsg(WPARAM wParam, LPARAM lParam) {
    const HWND activated = reinterpret_cast<HWND>(lParam);
    (void)wParam;
    // A child giving way to another leaves the menu to that one.
    if (activated == m_hWnd)
        OnUpdateFrameMenu(TRUE, this, nullptr);
    else if (activated == nullptr)
        OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    return 0;
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIFrameWnd* main = GetMDIFrame();
    if (main == nullptr)
        return;
    HMENU menu = nullptr;
    if (bActive) {
        menu = hMenuAlt;
        if (menu == nullptr) {
            if (CDocument* doc = GetActiveDocument())
                menu = doc->GetDefaultMenu();
        }
        if (menu == nullptr)
            menu = m_hMenuShared;
    } else if (pActivateWnd == nullptr) {
        menu = hMenuAlt;
    } else {
        return;
    }
    if (menu == nullptr)
        menu = main->m_hMenuDefault;
    if (menu != nullptr && ::IsMenu(menu) && ::GetMenu(main->m_hWnd) != menu)
        main->MDISetMenu(menu, main->GetWindowMenuPopup(menu));
}

void CMDIChildWnd::OnDestroy() {
    CMDIFrameWnd* main = GetMDIFrame();
    CFrameWnd::OnDestroy();
    // The last child gone, the main frame shows its own menu again.
    if (main != nullptr && main->m_hWnd != nullptr) {
        CMDIChildWnd* active = main->MDIGetActive();
        if (active == nullptr || active == this) {
            HMENU menu = main->m_hMenuDefault;
            if (menu != nullptr && ::IsMenu(menu) && ::GetMenu(main->m_hWnd) != menu)
                main->MDISetMenu(menu, main->GetWindowMenuPopup(menu));
        }
    }
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    HWND client = ::GetParent(m_hWnd);
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, FromHandlePermanent(::GetParent(client)));
}

void CMDIChildWnd::MDIActivate() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIDestroy() {
    DestroyWindow();
}
void CMDIChildWnd::MDIMaximize() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1 && !IsWindowVisible())
        nCmdShow = SW_SHOW;
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    MDIActivate();
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->OnUpdateFrameTitle(TRUE);
}

BOOL CMDIChildWnd::DestroyWindow() {
    HWND h = m_hWnd;
    if (h == nullptr)
        return FALSE;
    // The client keeps its list of children: it does the destroying. The object may be gone after.
    ::SendMessageA(::GetParent(h), WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
    return !::IsWindow(h);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // The MDI client keeps only the window styles, so a child always shows its document's title.
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc != nullptr) {
        const CString title = AfxFrameDocumentTitle(this, doc->GetTitle());
        AfxSetWindowText(m_hWnd, title);
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
    if (CMDIFrameWnd* main = GetMDIFrame(); main != nullptr && main->MDIGetActive() == this)
        main->OnUpdateFrameTitle(TRUE);
}
