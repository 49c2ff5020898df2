#include "mfc/afx_bars.h"

#include "mfc/afx_dock.h"
#include "mfc/afx_resource.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

// ---- CControlBar ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
    // A bar destroyed as an object (not through its window) still leaves its frame and dock bar.
    if (m_pDockBar != nullptr)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite != nullptr) {
        if (POSITION pos = m_pDockSite->m_listControlBars.Find(this))
            m_pDockSite->m_listControlBars.RemoveAt(pos);
        m_pDockSite = nullptr;
    }
}

BOOL CControlBar::CreateBar(LPCTSTR lpszClass, DWORD dwStyle, CWnd* pParentWnd, UINT nID) {
    // The low word holds the bar's own style; only the window bits reach the window.
    m_dwStyle = dwStyle & (0xFFFFu | CBRS_GRIPPER);
    const DWORD windowStyle = (dwStyle & 0xFFFF0000u & ~static_cast<DWORD>(CBRS_GRIPPER)) | WS_CHILD;
    if (!CWnd::CreateEx(0, lpszClass, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd)) {
        m_pDockSite = frame;
        // Commands and updates keep going to the frame wherever the bar is docked or floats.
        if (m_hWndOwner == nullptr)
            SetOwner(frame);
        if (frame->m_listControlBars.Find(this) == nullptr)
            frame->m_listControlBars.AddTail(this);
    }
    return TRUE;
}

void CControlBar::OnDestroy() {
    // The frame and the dock bar forget the bar while the windows still exist.
    if (m_pDockBar != nullptr)
        m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite != nullptr) {
        if (POSITION pos = m_pDockSite->m_listControlBars.Find(this))
            m_pDockSite->m_listControlBars.RemoveAt(pos);
        m_pDockSite->m_nIdleFlags |= CFrameWnd::idleLayout;
        m_pDockSite = nullptr;
    }
    CWnd::OnDestroy();
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    if (m_pDockSite == nullptr)
        m_pDockSite = GetParentFrame();
}

BOOL CControlBar::IsFloating() const {
    return m_pDockBar != nullptr && m_pDockBar->m_bFloating;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    if (m_hWnd != nullptr) {
        if (CFrameWnd* frame = GetParentFrame())
            return frame;
    }
    return m_pDockSite;
}

BOOL CControlBar::IsVisible() const {
    return m_hWnd != nullptr && (GetStyle() & WS_VISIBLE) != 0;
}

void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

void CControlBar::DelayShow(BOOL bShow) {
    ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (m_pDockSite != nullptr)
        m_pDockSite->m_nIdleFlags |= CFrameWnd::idleLayout;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    if (bStretch)
        return bHorz ? CSize(32767, 24) : CSize(24, 32767);
    return CSize(24, 24);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // The bar's own visibility counts, not its frame's: a hidden frame is laid out too.
    if (layout == nullptr || (GetStyle() & WS_VISIBLE) == 0)
        return 0;
    RECT& free = layout->rect;
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    const bool horz = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM || align == 0;
    const CSize size = CalcFixedLayout(layout->bStretch, horz);
    CRect r = free;
    if (align == CBRS_ALIGN_BOTTOM) {
        r.top = std::max(free.top, free.bottom - size.cy);
        free.bottom = r.top;
    } else if (align == CBRS_ALIGN_LEFT) {
        r.right = std::min(free.right, free.left + size.cx);
        free.left = r.right;
    } else if (align == CBRS_ALIGN_RIGHT) {
        r.left = std::max(free.left, free.right - size.cx);
        free.right = r.left;
    } else {
        r.bottom = std::min(free.bottom, free.top + size.cy);
        free.top = r.bottom;
    }
    MoveWindow(&r);
    return 0;
}

BOOL CControlBar::IsDragArea(CPoint point) const {
    if ((m_dwDockStyle & CBRS_ALIGN_ANY) == 0 || m_pDockSite == nullptr)
        return FALSE;
    // Not on a control of the bar.
    HWND child = ::ChildWindowFromPoint(m_hWnd, point);
    return child == nullptr || child == m_hWnd;
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!IsDragArea(point)) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    ClientToScreen(&point);
    BeginDrag(point);
}

BOOL CControlBar::TrackCaptured(CPoint& ptLast, const std::function<void(CPoint)>& onMove) {
    bool done = false;
    bool cancel = false;
    SetCapture();
    MSG msg;
    while (!done && ::GetCapture() == m_hWnd) {
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            // The program ends: the quit request stays for the main loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            cancel = true;
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
            // A move with the button up: its release went where this loop did not see it (a click
            // whose release was handled before the capture, over a frame's caption). The drag is
            // over, or every later click would carry the bar along.
            if ((msg.wParam & MK_LBUTTON) == 0) {
                cancel = done = true;
                break;
            }
            [[fallthrough]];
        case WM_LBUTTONUP: {
            // Captured: the position is in this bar's client coordinates.
            POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            ::ClientToScreen(msg.hwnd, &p);
            ptLast = p;
            done = msg.message == WM_LBUTTONUP;
            if (onMove)
                onMove(ptLast);
            break;
        }
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE)
                cancel = done = true;
            break;
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONUP:
            cancel = done = true;
            break;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    else if (!done)
        cancel = true; // the capture went elsewhere
    return cancel ? FALSE : TRUE;
}

void CControlBar::BeginDrag(CPoint ptScreen) {
    CFrameWnd* site = m_pDockSite;
    if (site == nullptr || m_hWnd == nullptr)
        return;
    CRect start;
    GetWindowRect(&start);
    CPoint last = ptScreen;
    const bool cancel = !TrackCaptured(last, {});
    const CSize delta = last - ptScreen;
    if (cancel || (std::abs(delta.cx) < 4 && std::abs(delta.cy) < 4))
        return;
    CRect dropped = start;
    dropped.OffsetRect(delta);
    static const DWORD edges[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
    for (DWORD edge : edges) {
        if ((m_dwDockStyle & edge) == 0)
            continue;
        auto* dock = DYNAMIC_DOWNCAST(CDockBar, site->GetControlBar(mfc::detail::dock_bar_id_for(edge)));
        if (dock != nullptr && dock->GetDockingRect().PtInRect(last)) {
            const CRect at = dock->DroppedBarRect(&dropped);
            site->DockControlBar(this, dock, &at);
            return;
        }
    }
    // A bar floats in the orientation it had when docked, where it was let go: its mini frame's caption
    // and border go around that place.
    const bool vert = IsFloating() ? !m_pDockBar->IsHorz() : (m_dwStyle & CBRS_ORIENT_VERT) != 0;
    CRect frame(0, 0, 0, 0);
    ::AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOOLWINDOW);
    site->FloatControlBar(this, dropped.TopLeft() + CPoint(frame.left, frame.top),
                          vert ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP);
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if ((GetStyle() & WS_VISIBLE) == 0)
        return 0;
    // Commands of the bar go to the frame that owns it, and from there along the usual route.
    CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    if (target == nullptr)
        target = GetParentFrame();
    if (target != nullptr)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

CWnd* CControlBar::GetParentFrameSafe() const {
    return m_hWnd != nullptr ? FromHandlePermanent(::GetParent(m_hWnd)) : nullptr;
}

// ---- CToolBar ---------------------------------------------------------------------------------------------

namespace {

class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        ::SendMessageA(m_pOther->m_hWnd, TB_ENABLEBUTTON, m_nID, bOn);
    }
    void SetCheck(int nCheck) override {
        ::SendMessageA(m_pOther->m_hWnd, TB_CHECKBUTTON, m_nID, nCheck != 0);
    }
    void SetText(LPCTSTR) override {} // buttons show images only
};

class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        m_bar->SetPaneText(static_cast<int>(m_nIndex), bOn ? static_cast<LPCTSTR>(m_enabledText) : "");
    }
    void SetCheck(int) override {}
    void SetText(LPCTSTR lpszText) override {
        m_enabledText = lpszText;
        m_bar->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }
    CStatusBar* m_bar = nullptr;
    CString m_enabledText;
};

} // namespace

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
    AfxRegisterFrameworkClasses();
    if (!CreateBar(TOOLBARCLASSNAME, dwStyle, pParentWnd, nID))
        return FALSE;
    ModifyStyle(0, dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER);
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON b{};
        b.idCommand = static_cast<int>(lpIDArray[i]);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = lpIDArray[i] == ID_SEPARATOR ? TBSTYLE_SEP : TBSTYLE_BUTTON;
        b.iBitmap = lpIDArray[i] == ID_SEPARATOR ? 0 : image++;
        if (!SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b)))
            return FALSE;
    }
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    std::size_t size = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::toolbar, nIDResource, size);
    if (data == nullptr)
        return FALSE;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<UINT> ids;
    std::string word;
    std::string first;
    std::getline(in, first);
    int cx = 0, cy = 0;
    if (std::sscanf(first.c_str(), "%d , %d", &cx, &cy) == 2) {
        if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256)
            return FALSE;
        SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    } else {
        in.seekg(0);
    }
    while (in >> word) {
        if (word == "SEPARATOR") {
            ids.push_back(ID_SEPARATOR);
        } else if (word == "BUTTON") {
            std::string id;
            in >> id;
            ids.push_back(static_cast<UINT>(std::strtoul(id.c_str(), nullptr, 0)));
        }
    }
    if (!SetButtons(ids.data(), static_cast<int>(ids.size())))
        return FALSE;
    std::size_t bitmapSize = 0;
    if (mfc::rc::find_blob(mfc::rc::bitmap, nIDResource, bitmapSize) != nullptr)
        return LoadBitmap(nIDResource);
    return TRUE;
}

int CToolBar::GetCount() const {
    return static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
}
int CToolBar::CommandToIndex(UINT nIDFind) const {
    return static_cast<int>(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}
UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON b{};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)))
        return 0;
    return static_cast<UINT>(b.idCommand);
}
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    ::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}
UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON b{};
    ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
    return b.fsStyle;
}
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    TBBUTTON b{};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)))
        return;
    SetButtonInfo(nIndex, static_cast<UINT>(b.idCommand), nStyle, b.iBitmap);
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    TBBUTTON b{};
    if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)))
        return;
    b.idCommand = static_cast<int>(nID);
    b.fsStyle = static_cast<BYTE>(nStyle);
    b.iBitmap = iImage;
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
    SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // Across the bar: one button and a margin; along it: up to the end of the last button.
    CRect first(0, 0, 0, 0), last(0, 0, 0, 0);
    const int count = GetCount();
    // Docked upright, every button and separator is a row of its own.
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        if (!::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
            continue;
        const BYTE wanted = bHorz ? static_cast<BYTE>(b.fsState & ~TBSTATE_WRAP)
                                  : static_cast<BYTE>(b.fsState | TBSTATE_WRAP);
        if (wanted == b.fsState)
            continue;
        b.fsState = wanted;
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, static_cast<WPARAM>(i), 0);
        ::SendMessageA(m_hWnd, TB_INSERTBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    }
    int depth = 28;
    int length = 8;
    if (count > 0 && ::SendMessageA(m_hWnd, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first))) {
        ::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(count - 1),
                       reinterpret_cast<LPARAM>(&last));
        depth = (bHorz ? first.Height() : first.Width()) + 6;
        length = (bHorz ? last.right : last.bottom) + 4;
    }
    if (bStretch)
        length = 32767;
    return bHorz ? CSize(length, depth) : CSize(depth, length);
}

BOOL CToolBar::IsDragArea(CPoint point) const {
    if (!CControlBar::IsDragArea(point))
        return FALSE;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CRect r;
        GetItemRect(i, &r);
        if ((GetButtonStyle(i) & TBSTYLE_SEP) == 0 && r.PtInRect(point))
            return FALSE;
    }
    return TRUE;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        if (GetButtonStyle(static_cast<int>(state.m_nIndex)) & TBSTYLE_SEP)
            continue;
        state.m_nID = GetItemID(static_cast<int>(state.m_nIndex));
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CStatusBar -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    AfxRegisterFrameworkClasses();
    if (!CreateBar(STATUSCLASSNAME, dwStyle, pParentWnd, nID))
        return FALSE;
    // The bar of a frame that can be sized has the grip in its corner, which sizes the frame.
    const bool sizable = pParentWnd != nullptr && (pParentWnd->GetStyle() & WS_THICKFRAME) != 0;
    ModifyStyle(0, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | (sizable ? SBARS_SIZEGRIP : 0));
    return TRUE;
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
    if (!Create(pParentWnd, dwStyle, nID))
        return FALSE;
    if (dwCtrlStyle != 0)
        ModifyStyle(0, dwCtrlStyle);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane p{lpIDArray[i], i == 0 ? static_cast<UINT>(SBPS_NOBORDERS | SBPS_STRETCH) : 0u, 0, CString()};
        if (p.id != ID_SEPARATOR)
            AfxLoadString(p.id, p.text);
        // A pane is as wide as its own text, so that the text it names fits.
        SIZE extent{0, 0};
        HDC dc = ::GetDC(m_hWnd);
        ::GetTextExtentPoint32(dc, p.text, p.text.GetLength(), &extent);
        ::ReleaseDC(m_hWnd, dc);
        p.width = extent.cx + 8;
        m_panes.push_back(p);
    }
    UpdateParts();
    for (int i = 0; i < nIDCount; ++i)
        SendMessage(SB_SETTEXT, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_panes[i].text)));
    return TRUE;
}

void CStatusBar::UpdateParts() {
    if (m_panes.empty() || m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // Right edges: fixed panes on the right, the stretching pane takes the rest.
    int fixed = 0;
    for (const Pane& p : m_panes)
        if ((p.style & SBPS_STRETCH) == 0)
            fixed += p.width;
    // The grip's square in the corner, while the frame can be sized, is no pane's.
    CWnd* frame = GetParent();
    const bool grip = (GetStyle() & SBARS_SIZEGRIP) != 0 && frame != nullptr && !frame->IsZoomed();
    const int stretch = std::max(0, client.Width() - fixed - (grip ? client.Height() : 0));
    std::vector<int> rights;
    int x = 0;
    for (const Pane& p : m_panes) {
        x += (p.style & SBPS_STRETCH) != 0 ? stretch : p.width;
        rights.push_back(x);
    }
    // The last pane runs to the edge, or to the grip.
    rights.back() = grip ? std::max(0, client.Width() - client.Height()) : -1;
    SendMessage(SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    UpdateParts();
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL) {
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // Idle updates set every pane's text again and again: the same text repaints nothing.
    if (m_panes[nIndex].text == CString(lpszNewText ? lpszNewText : ""))
        return TRUE;
    m_panes[nIndex].text = lpszNewText;
    return static_cast<BOOL>(
        SendMessage(SB_SETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszNewText)));
}

CString CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return m_panes[nIndex].text;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_panes[nIndex].id = nID;
    m_panes[nIndex].style = nStyle;
    m_panes[nIndex].width = cxWidth;
    UpdateParts();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    nID = m_panes[nIndex].id;
    nStyle = m_panes[nIndex].style;
    cxWidth = m_panes[nIndex].width;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].id : 0;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[i].id == nIDFind)
            return i;
    return -1;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    ::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    TEXTMETRICA tm{};
    HDC dc = ::GetDC(m_hWnd);
    const int height = dc != nullptr && ::GetTextMetrics(dc, &tm) ? tm.tmHeight + 8 : 22;
    ::ReleaseDC(m_hWnd, dc);
    int length = 32767;
    if (!bStretch) {
        length = 0;
        for (const Pane& p : m_panes)
            length += p.width;
    }
    return bHorz ? CSize(length, height) : CSize(height, length);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CStatusCmdUI state;
    state.m_bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const Pane& p = m_panes[state.m_nIndex];
        // The message pane and plain separators have no command behind them.
        if (p.id == ID_SEPARATOR || state.m_nIndex == 0)
            continue;
        state.m_nID = p.id;
        AfxLoadString(p.id, state.m_enabledText);
        state.DoUpdate(pTarget, FALSE);
        (void)bDisableIfNoHndler;
    }
}
