#include "vqframe/CVQBar.h"

#include "mfc/afx_gdi.h"
#include "vqframe/CVQDialog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVQBar, CControlBar)
IMPLEMENT_DYNAMIC(CVQDockBar, CDockBar)

BEGIN_MESSAGE_MAP(CVQBar, CControlBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

bool CVQBar::m_bDockumentLoaded = false;
bool CVQBar::s_bBarsLoading = false;

namespace {
// Width of the sizing edge, and the least extent a sized bar and the frame's free area keep.
constexpr int sizing_edge = 5;
constexpr int least_extent = 80;
} // namespace

// ---- CVQBar ----------------------------------------------------------------------------------------------

CVQBar::CVQBar() = default;
CVQBar::~CVQBar() = default;

BOOL CVQBar::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    if (dwStyle & CBRS_ALIGN_ANY)
        m_dwDockingStyle = dwStyle & CBRS_ALIGN_ANY;
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateBar(cls, dwStyle | WS_CLIPCHILDREN, pParentWnd, nID))
        return FALSE;
    SetWindowText(m_strTitle);
    if (m_bFocusTrace)
        SetTimer(FOCUS_TRACE_TIMER, 150);
    return TRUE;
}

void CVQBar::EnableDocking(DWORD dwDockStyle) {
    CControlBar::EnableDocking(dwDockStyle);
}

void CVQBar::SetDockedSize(BOOL bHorz, CSize size, BOOL bKeep) {
    const int i = bHorz ? 1 : 0;
    m_szDocked[i] = size;
    if (bKeep)
        m_szLastDocked[i] = size;
}

void CVQBar::SetBarSizes(CSize szFloat, CSize szHorz, CSize szVert) {
    m_szFloat = szFloat;
    m_szDocked[1] = m_szLastDocked[1] = szHorz;
    m_szDocked[0] = m_szLastDocked[0] = szVert;
}

void CVQBar::GetBarSizes(CSize& szFloat, CSize& szHorz, CSize& szVert) const {
    szFloat = m_szFloat;
    szHorz = m_szDocked[1];
    szVert = m_szDocked[0];
}

void CVQBar::SetBarStyleEx(DWORD dwBits, BOOL bOn, int) {
    if (bOn)
        m_dwStyleEx |= dwBits;
    else
        m_dwStyleEx &= ~dwBits;
}

void CVQBar::EnableFloatingBarFocusTrace() {
    m_bFocusTrace = TRUE;
    m_bTraceHadFocus = HasFocusInside() != FALSE;
    if (m_hWnd != nullptr)
        SetTimer(FOCUS_TRACE_TIMER, 150);
}

void CVQBar::DisableFloatingBarFocusTrace() {
    m_bFocusTrace = FALSE;
    m_bTraceHadFocus = false;
    if (m_hWnd != nullptr)
        KillTimer(FOCUS_TRACE_TIMER);
}

void CVQBar::CheckFocusTrace() {
    if (!m_bFocusTrace || m_bPinned || !IsFloating() || !IsVisible()) {
        m_bTraceHadFocus = false;
        return;
    }
    if (HasFocusInside()) {
        m_bTraceHadFocus = true;
        return;
    }
    if (!m_bTraceHadFocus)
        return;
    m_bTraceHadFocus = false;
    if (m_pDockSite != nullptr && m_pDockSite->GetSafeHwnd() != nullptr)
        m_pDockSite->ShowControlBar(this, FALSE, FALSE);
    else
        ShowWindow(SW_HIDE);
}

void CVQBar::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == FOCUS_TRACE_TIMER)
        CheckFocusTrace();
    else
        CControlBar::OnTimer(nIDEvent);
}

void CVQBar::OnDestroy() {
    KillTimer(FOCUS_TRACE_TIMER);
    CControlBar::OnDestroy();
}

void CVQBar::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    if (m_hWnd != nullptr) {
        SetWindowText(m_strTitle);
        Invalidate();
    }
}

void CVQBar::SetRelativePositionFromAbsolute(CPoint point) {
    m_ptFloatAbs = point;
    CPoint origin(0, 0);
    if (m_pDockSite != nullptr && m_pDockSite->GetSafeHwnd() != nullptr) {
        CRect r;
        m_pDockSite->GetWindowRect(&r);
        origin = r.TopLeft();
    }
    m_ptFloatRel = CPoint(point.x - origin.x, point.y - origin.y);
}

BOOL CVQBar::HasFocusInside() const {
    HWND focus = ::GetFocus();
    return m_hWnd != nullptr && focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

int CVQBar::GetToggleBarState() const {
    if (m_hWnd == nullptr || !IsVisible())
        return TOGGLE_HIDDEN;
    const BOOL focus = HasFocusInside();
    if (IsFloating())
        return focus ? TOGGLE_FLOATING_FOCUSED : TOGGLE_FLOATING;
    return focus ? TOGGLE_DOCKED_FOCUSED : TOGGLE_DOCKED;
}

CRect CVQBar::GetCaptionRect() const {
    if (m_hWnd == nullptr || IsFloating()) // a mini frame shows its own caption
        return CRect(0, 0, 0, 0);
    CRect r;
    GetClientRect(&r);
    return caption_band(r);
}

CRect CVQBar::inside_border(CRect client) {
    client.DeflateRect(bar_border, bar_border);
    return client;
}

CRect CVQBar::caption_band(CRect client) {
    CRect r = inside_border(client);
    r.bottom = std::min<LONG>(r.bottom, r.top + bar_caption_cy);
    return r;
}

CRect CVQBar::below_caption(CRect inside) const {
    const CRect caption = GetCaptionRect();
    if (!caption.IsRectEmpty())
        inside.top = caption.bottom + 1;
    if (inside.bottom < inside.top)
        inside.bottom = inside.top;
    return inside;
}

CRect CVQBar::GetInsideRect() const {
    CRect r(0, 0, 0, 0);
    if (m_hWnd == nullptr)
        return r;
    GetClientRect(&r);
    r = inside_border(r);
    // The child leaves the sizing edge to the bar.
    if (const CRect edge = GetSizingEdgeRect(); !edge.IsRectEmpty()) {
        switch (DockedEdge()) {
        case CBRS_ALIGN_LEFT:
            r.right = std::min(r.right, edge.left);
            break;
        case CBRS_ALIGN_RIGHT:
            r.left = std::max(r.left, edge.right);
            break;
        case CBRS_ALIGN_TOP:
            r.bottom = std::min(r.bottom, edge.top);
            break;
        default:
            r.top = std::max(r.top, edge.bottom);
        }
    }
    return below_caption(r);
}

DWORD CVQBar::DockedEdge() const {
    if (m_hWnd == nullptr || IsFloating() || m_pDockBar == nullptr)
        return 0;
    return m_pDockBar->GetBarStyle() & CBRS_ALIGN_ANY;
}

CRect CVQBar::GetSizingEdgeRect() const {
    CRect r(0, 0, 0, 0);
    const DWORD edge = DockedEdge();
    if (edge == 0)
        return r;
    GetClientRect(&r);
    switch (edge) {
    case CBRS_ALIGN_LEFT:
        r.left = std::max(r.left, r.right - sizing_edge);
        break;
    case CBRS_ALIGN_RIGHT:
        r.right = std::min(r.right, r.left + sizing_edge);
        break;
    case CBRS_ALIGN_TOP:
        r.top = std::max(r.top, r.bottom - sizing_edge);
        break;
    case CBRS_ALIGN_BOTTOM:
        r.bottom = std::min(r.bottom, r.top + sizing_edge);
        break;
    default:
        r.SetRectEmpty();
    }
    return r;
}

void CVQBar::BeginDrag(CPoint ptScreen) {
    CPoint client = ptScreen;
    if (m_hWnd != nullptr)
        ScreenToClient(&client);
    if (GetSizingEdgeRect().PtInRect(client))
        TrackDockedSize(ptScreen);
    else
        CControlBar::BeginDrag(ptScreen);
}

void CVQBar::TrackDockedSize(CPoint ptScreen) {
    CFrameWnd* site = m_pDockSite;
    const DWORD align = DockedEdge();
    if (site == nullptr || align == 0 || site->GetSafeHwnd() == nullptr)
        return;
    const bool horz = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM;
    const int i = horz ? 1 : 0;
    const CSize before = m_szDocked[i];
    CRect bar;
    GetWindowRect(&bar);
    const int start = horz ? bar.Height() : bar.Width();
    CRect room;
    site->GetClientRect(&room);
    const int most = std::max(least_extent, (horz ? room.Height() : room.Width()) - least_extent);
    // Bars on the left and top grow as the pointer moves right or down; the others the other way.
    const int grow = align == CBRS_ALIGN_LEFT || align == CBRS_ALIGN_TOP ? 1 : -1;
    auto size_to = [&](CPoint point) {
        const int moved = horz ? point.y - ptScreen.y : point.x - ptScreen.x;
        CSize size = m_szDocked[i];
        (horz ? size.cy : size.cx) = std::clamp(start + grow * moved, least_extent, most);
        if (size == m_szDocked[i])
            return;
        m_szDocked[i] = size;
        site->RecalcLayout();
        site->UpdateWindow();
    };
    CPoint last = ptScreen;
    if (TrackCaptured(last, size_to)) {
        SetDockedSize(horz, m_szDocked[i], TRUE);
        return;
    }
    m_szDocked[i] = before;
    site->RecalcLayout();
}

BOOL CVQBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    const CRect edge = GetSizingEdgeRect();
    if (pWnd == this && edge.PtInRect(point)) {
        const DWORD align = DockedEdge();
        const bool horz = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM;
        ::SetCursor(::LoadCursorA(nullptr, horz ? IDC_SIZENS : IDC_SIZEWE));
        return TRUE;
    }
    return CControlBar::OnSetCursor(pWnd, nHitTest, message);
}

void CVQBar::SetChildPosition(int nFlags) {
    if (m_hWnd == nullptr)
        return;
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    if (child == nullptr)
        return;
    const CRect inside = GetInsideRect();
    ::MoveWindow(child, inside.left, inside.top, inside.Width(), inside.Height(), TRUE);
    if ((nFlags & 1) != 0 && IsVisible())
        ::SetFocus(child);
}

void CVQBar::ActualizeBar(int nFlags) {
    if (m_hWnd == nullptr)
        return;
    if (!IsFloating() && m_pDockBar != nullptr) {
        const BOOL horz = m_pDockBar->IsHorz();
        m_dwDockingStyle = m_pDockBar->GetBarStyle() & CBRS_ALIGN_ANY;
        SetDocked(horz, TRUE);
    }
    SetChildPosition(nFlags);
    Invalidate();
}

CSize CVQBar::CalcFixedLayout(BOOL, BOOL bHorz) {
    CSize s = IsFloating() ? m_szFloat : m_szDocked[bHorz ? 1 : 0];
    if (m_szDockedMax.cx > 0)
        s.cx = std::min(s.cx, m_szDockedMax.cx);
    if (m_szDockedMax.cy > 0)
        s.cy = std::min(s.cy, m_szDockedMax.cy);
    return s;
}

void CVQBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CVQBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    dc.Draw3dRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    const CRect caption = GetCaptionRect();
    if (caption.IsRectEmpty())
        return;
    const bool active = HasFocusInside() != FALSE;
    dc.FillSolidRect(&caption, ::GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    CRect text = caption;
    text.left += 4;
    dc.DrawText(m_strTitle, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SelectObject(old);
}

BOOL CVQBar::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQBar::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    SetChildPosition(0);
    Invalidate();
}

// ---- CVQDockBar ------------------------------------------------------------------------------------------

CVQDockBar::CVQDockBar(BOOL bFloating) : CDockBar(bFloating) {}
CVQDockBar::~CVQDockBar() = default;

void CVQDockBar::DockControlBarAtPlace(CControlBar* pBar, int nRow, int nPlace) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr)
        return;
    if (auto* vq = DYNAMIC_DOWNCAST(CVQBar, pBar))
        vq->SetDockArea(nPlace == 1 ? 2 : 1);
    // The bar starts a row of its own, then joins the row asked for when there is one.
    DockControlBar(pBar, nullptr);
    const int own = FindBar(pBar);
    if (own < 0)
        return;
    INT_PTR target = -1;
    int seen = 0;
    for (INT_PTR start = 1; start < own && target < 0;) {
        INT_PTR end = start;
        bool ours = false;
        for (; end < m_arrBars.GetSize() && m_arrBars[end] != nullptr; ++end)
            if (static_cast<CControlBar*>(m_arrBars[end])->IsKindOf(RUNTIME_CLASS(CVQBar)))
                ours = true;
        if (ours && seen++ == std::max(nRow, 0))
            target = end;
        start = end + 1;
    }
    if (target < 0)
        return;
    // own is the last row: [null] bar null. Take the bar and its row end out, put it at target's end.
    m_arrBars.RemoveAt(own, 2);
    m_arrBars.InsertAt(target, pBar);
}

BOOL CVQDockBar::GetBarPos(CControlBar* pBar, int& nRow, int& nPos) const {
    int row = 0;
    int pos = 0;
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i) {
        if (m_arrBars[i] == nullptr) {
            ++row;
            pos = 0;
            continue;
        }
        if (m_arrBars[i] == pBar) {
            nRow = row;
            nPos = pos;
            return TRUE;
        }
        ++pos;
    }
    return FALSE;
}

void CVQDockBar::ActualizeBars(int nFlags) {
    for (INT_PTR i = 1; i < m_arrBars.GetSize(); ++i)
        if (auto* bar = DYNAMIC_DOWNCAST(CVQBar, static_cast<CControlBar*>(m_arrBars[i])))
            bar->ActualizeBar(nFlags);
}

void CVQDockBar::RecalcBarsLayout() {
    if (m_hWnd == nullptr)
        return;
    CRect r;
    GetClientRect(&r);
    CalcBarsLayout(IsHorz() ? r.Width() : r.Height(), TRUE);
}

CSize CVQDockBar::CalcBarsLayout(int nLength, BOOL bMove) {
    if (m_bFloating)
        return CDockBar::CalcBarsLayout(nLength, bMove);
    const BOOL horz = IsHorz();
    const bool bounded = nLength < 32767;
    int depth = 0;
    int longest = 0;
    INT_PTR i = 1;
    while (i < m_arrBars.GetSize()) {
        struct Item {
            CControlBar* bar;
            CSize size; // (along, across)
            bool second;
        };
        std::vector<Item> row;
        for (; i < m_arrBars.GetSize() && m_arrBars[i] != nullptr; ++i) {
            auto* bar = static_cast<CControlBar*>(m_arrBars[i]);
            if (!bar->IsVisible())
                continue;
            auto* vq = DYNAMIC_DOWNCAST(CVQBar, bar);
            row.push_back(Item{bar, BarSize(bar), vq != nullptr && (vq->GetDockArea() & 2) != 0});
        }
        ++i; // the row's end marker
        if (row.empty())
            continue;
        // Fixed extents first; bars without one share what the edge has left, at least nothing.
        int fixed = 0;
        int flexible = 0;
        int rowDepth = 0;
        for (const Item& it : row) {
            fixed += it.size.cx;
            flexible += it.size.cx == 0 ? 1 : 0;
            rowDepth = std::max(rowDepth, static_cast<int>(it.size.cy));
        }
        const int length = bounded ? nLength : std::max(fixed, 0);
        const int share = flexible > 0 ? std::max(0, length - fixed) / flexible : 0;
        int extra = flexible > 0 ? std::max(0, length - fixed) % flexible : 0;
        for (Item& it : row) {
            if (it.size.cx == 0) {
                it.size.cx = share + (extra > 0 ? 1 : 0);
                extra = std::max(0, extra - 1);
            }
        }
        // The first place fills from the start, the second from the end; the start wins on overlap.
        int head = 0;
        int tail = length;
        for (Item& it : row) {
            if (it.second)
                continue;
            const int along = bounded ? std::max(0, std::min<int>(it.size.cx, length - head)) : it.size.cx;
            if (bMove) {
                const CRect place = horz ? CRect(head, depth, head + along, depth + rowDepth)
                                         : CRect(depth, head, depth + rowDepth, head + along);
                it.bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                     SWP_NOZORDER | SWP_NOACTIVATE);
            }
            head += along;
        }
        for (auto it = row.rbegin(); it != row.rend(); ++it) {
            if (!it->second)
                continue;
            const int along = std::max(0, std::min<int>(it->size.cx, tail - head));
            tail -= along;
            if (bMove) {
                const CRect place = horz ? CRect(tail, depth, tail + along, depth + rowDepth)
                                         : CRect(depth, tail, depth + rowDepth, tail + along);
                it->bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                      SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        longest = std::max(longest, bounded ? length : fixed);
        depth += rowDepth;
    }
    return CSize(longest, depth);
}

// ---- Helpers ---------------------------------------------------------------------------------------------

namespace vqframe::detail {

void dock_at_place(CFrameWnd* pFrame, DWORD dwStyle, CControlBar* pBar, int nRow, int nPlace) {
    if (pFrame == nullptr || pBar == nullptr)
        return;
    const UINT id = mfc::detail::dock_bar_id_for(dwStyle);
    if (id == 0)
        return;
    CControlBar* found = pFrame->GetControlBar(id);
    if (auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, found)) {
        if (pBar->m_pDockSite == nullptr)
            pBar->m_pDockSite = pFrame;
        if (pFrame->m_listControlBars.Find(pBar) == nullptr)
            pFrame->m_listControlBars.AddTail(pBar);
        dock->DockControlBarAtPlace(pBar, nRow, nPlace);
        if (auto* vq = DYNAMIC_DOWNCAST(CVQBar, pBar))
            vq->ActualizeBar(0);
    } else if (auto* plain = DYNAMIC_DOWNCAST(CDockBar, found)) {
        pFrame->DockControlBar(pBar, plain);
    } else {
        return;
    }
    pFrame->RecalcLayout();
}

CDockBar* make_dock_bar(CFrameWnd* pFrame, UINT nID, DWORD dwAlign) {
    auto* bar = new CVQDockBar;
    if (!bar->Create(pFrame, WS_CHILD | WS_VISIBLE | dwAlign, nID)) {
        delete bar;
        return nullptr;
    }
    bar->m_bAutoDelete = TRUE;
    return bar;
}

} // namespace vqframe::detail
