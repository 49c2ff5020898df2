#include "mfc/afx_dock.h"

#include "mfc/afx_miniframe.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace mfc::detail {

UINT dock_bar_id_for(DWORD dwStyle) {
    if (dwStyle & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        return AFX_IDW_DOCKBAR_BOTTOM;
    if (dwStyle & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

DWORD align_for_dock_bar_id(UINT nID) {
    switch (nID) {
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    default:
        return 0;
    }
}

} // namespace mfc::detail

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {
    m_arrBars.Add(static_cast<void*>(nullptr));
}

CDockBar::~CDockBar() {
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        if (auto* bar = static_cast<CControlBar*>(m_arrBars[i]))
            bar->m_pDockBar = nullptr;
    }
    m_arrBars.RemoveAll();
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    AfxRegisterFrameworkClasses();
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    DWORD align = dwStyle & CBRS_ALIGN_ANY;
    if (align == 0)
        align = CBRS_ALIGN_TOP;
    const DWORD style = (dwStyle & 0xFFFF0000u) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | align |
                        (dwStyle & CBRS_BORDER_ANY);
    return CreateBar(cls, style, pParentWnd, nID);
}

void CDockBar::PostNcDestroy() {
    if (m_bAutoDelete)
        delete this;
}

void CDockBar::OnDestroy() {
    // The bars go with the window; none of them may reach back to this dock bar afterwards.
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        if (auto* bar = static_cast<CControlBar*>(m_arrBars[i]))
            bar->m_pDockBar = nullptr;
    }
    m_arrBars.RemoveAll();
    m_arrBars.Add(static_cast<void*>(nullptr));
    CControlBar::OnDestroy();
}

BOOL CDockBar::IsHorz() const {
    return (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
}

int CDockBar::GetDockedCount() const {
    int n = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        n += m_arrBars[i] != nullptr ? 1 : 0;
    return n;
}

int CDockBar::GetDockedVisibleCount() const {
    int n = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        auto* bar = static_cast<CControlBar*>(m_arrBars[i]);
        n += bar != nullptr && bar->IsVisible() ? 1 : 0;
    }
    return n;
}

int CDockBar::FindBar(CControlBar* pBar) const {
    if (pBar == nullptr)
        return -1;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (m_arrBars[i] == pBar)
            return static_cast<int>(i);
    return -1;
}

CSize CDockBar::BarSize(CControlBar* pBar) const {
    const BOOL horz = IsHorz();
    const CSize s = pBar->CalcFixedLayout(FALSE, horz);
    return horz ? s : CSize(s.cy, s.cx);
}

CSize CDockBar::CalcBarsLayout(int nLength, BOOL bMove) {
    const BOOL horz = IsHorz();
    const bool bounded = nLength < 32767;
    int depth = 0;
    int longest = 0;
    INT_PTR i = 1;
    while (i < m_arrBars.GetSize()) {
        int pos = 0;
        int rowDepth = 0;
        for (; i < m_arrBars.GetSize() && m_arrBars[i] != nullptr; ++i) {
            auto* bar = static_cast<CControlBar*>(m_arrBars[i]);
            if (!bar->IsVisible())
                continue;
            const CSize size = BarSize(bar);
            // A docked bar stays where it stands along the row unless the one before pushes it on or
            // the edge's end pulls it back; floating bars sit side by side.
            int start = pos;
            if (!m_bFloating) {
                CRect r;
                bar->GetWindowRect(&r);
                ScreenToClient(&r);
                start = std::max(pos, static_cast<int>(horz ? r.left : r.top));
            }
            int along = size.cx;
            if (bounded) {
                if (start + along > nLength)
                    start = std::max(pos, nLength - along);
                along = std::max(0, std::min(along, nLength - start));
            }
            if (bMove) {
                const CRect place = horz ? CRect(start, depth, start + along, depth + size.cy)
                                         : CRect(depth, start, depth + size.cy, start + along);
                bar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
            }
            pos = start + along;
            rowDepth = std::max(rowDepth, static_cast<int>(size.cy));
        }
        longest = std::max(longest, pos);
        depth += rowDepth;
        ++i; // the row's end marker
    }
    return CSize(longest, depth);
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    const CSize s = CalcBarsLayout(32767, FALSE);
    const int along = bStretch ? 32767 : s.cx;
    return bHorz ? CSize(along, s.cy) : CSize(s.cy, along);
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    if (layout == nullptr || (GetStyle() & WS_VISIBLE) == 0)
        return 0;
    RECT& free = layout->rect;
    const BOOL horz = IsHorz();
    const int length = std::max(0, static_cast<int>(horz ? free.right - free.left : free.bottom - free.top));
    const int room = std::max(0, static_cast<int>(horz ? free.bottom - free.top : free.right - free.left));
    const int depth = std::min(room, static_cast<int>(CalcBarsLayout(length, FALSE).cy));
    CRect r = free;
    switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_BOTTOM:
        r.top = r.bottom - depth;
        free.bottom = r.top;
        break;
    case CBRS_ALIGN_LEFT:
        r.right = r.left + depth;
        free.left = r.right;
        break;
    case CBRS_ALIGN_RIGHT:
        r.left = r.right - depth;
        free.right = r.left;
        break;
    default:
        r.bottom = r.top + depth;
        free.top = r.bottom;
        break;
    }
    MoveWindow(&r);
    CalcBarsLayout(length, TRUE);
    return 0;
}

void CDockBar::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    if (m_bFloating)
        CalcBarsLayout(IsHorz() ? cx : cy, TRUE);
}

int CDockBar::Insert(const CRect& rcBar, BOOL& bNewRow) const {
    const BOOL horz = IsHorz();
    const CPoint mid = rcBar.CenterPoint();
    const int across = horz ? mid.y : mid.x;
    const int startAlong = horz ? rcBar.left : rcBar.top;
    int offset = 0;
    INT_PTR rowStart = 1;
    while (rowStart < m_arrBars.GetSize()) {
        INT_PTR rowEnd = rowStart;
        int rowDepth = 0;
        for (; rowEnd < m_arrBars.GetSize() && m_arrBars[rowEnd] != nullptr; ++rowEnd) {
            auto* bar = static_cast<CControlBar*>(m_arrBars[rowEnd]);
            if (bar->IsVisible())
                rowDepth = std::max(rowDepth, static_cast<int>(BarSize(bar).cy));
        }
        if (rowDepth > 0) {
            if (across < offset) {
                bNewRow = TRUE;
                return static_cast<int>(rowStart);
            }
            if (across < offset + rowDepth) {
                // In this row, before the first bar that starts further along.
                bNewRow = FALSE;
                for (INT_PTR k = rowStart; k < rowEnd; ++k) {
                    auto* bar = static_cast<CControlBar*>(m_arrBars[k]);
                    CRect r;
                    bar->GetWindowRect(&r);
                    ScreenToClient(&r);
                    if ((horz ? r.left : r.top) > startAlong)
                        return static_cast<int>(k);
                }
                return static_cast<int>(rowEnd);
            }
            offset += rowDepth;
        }
        rowStart = rowEnd + 1;
    }
    bNewRow = TRUE;
    return static_cast<int>(m_arrBars.GetSize());
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr || pBar == this)
        return;
    if (pBar->m_pDockBar != nullptr)
        pBar->m_pDockBar->RemoveControlBar(pBar);

    CRect rc(0, 0, 0, 0);
    BOOL newRow = TRUE;
    INT_PTR index = m_arrBars.GetSize();
    if (lpRect != nullptr && !m_bFloating) {
        rc = *lpRect;
        ScreenToClient(&rc);
        index = Insert(rc, newRow);
    }
    m_arrBars.InsertAt(index, pBar);
    if (newRow)
        m_arrBars.InsertAt(index + 1, static_cast<void*>(nullptr));

    const DWORD oldStyle = pBar->GetBarStyle();
    const DWORD newStyle = (oldStyle & ~static_cast<DWORD>(CBRS_ALIGN_ANY | CBRS_FLOATING)) |
                           (m_dwStyle & CBRS_ALIGN_ANY) | (m_bFloating ? CBRS_FLOATING : 0);
    pBar->SetBarStyle(newStyle);
    pBar->m_pDockBar = this;
    if (pBar->m_pDockSite == nullptr)
        pBar->m_pDockSite = m_pDockSite;
    if (::GetParent(pBar->m_hWnd) != m_hWnd)
        ::SetParent(pBar->m_hWnd, m_hWnd);
    const BOOL horz = IsHorz();
    const int along = lpRect != nullptr && !m_bFloating ? (horz ? rc.left : rc.top) : 0;
    pBar->SetWindowPos(nullptr, horz ? along : 0, horz ? 0 : along, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (oldStyle != newStyle)
        pBar->OnBarStyleChange(oldStyle, newStyle);
}

CRect CDockBar::DroppedBarRect(LPCRECT lpRect) const {
    CRect rc(*lpRect);
    if (m_bFloating)
        return rc;
    CRect client(rc);
    ScreenToClient(&client);
    BOOL newRow = TRUE;
    Insert(client, newRow);
    if (newRow) {
        if (IsHorz())
            rc.OffsetRect(-client.left, 0);
        else
            rc.OffsetRect(0, -client.top);
    }
    return rc;
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
    const int i = FindBar(pBar);
    if (i < 0)
        return FALSE;
    m_arrBars.RemoveAt(i);
    // A row left empty loses its end marker.
    if (i < m_arrBars.GetSize() && m_arrBars[i - 1] == nullptr && m_arrBars[i] == nullptr)
        m_arrBars.RemoveAt(i);
    pBar->m_pDockBar = nullptr;
    // The frame closes the gap when the thread idles (or sooner, when it lays out anyway).
    if (m_pDockSite != nullptr)
        m_pDockSite->m_nIdleFlags |= CFrameWnd::idleLayout;
    if (m_bFloating && m_hWnd != nullptr) {
        // The mini frame shrinks around what is left, or hides when nothing visible is.
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
            frame->RecalcLayout();
    }
    return TRUE;
}

CRect CDockBar::GetDockingRect() const {
    CRect r;
    GetWindowRect(&r);
    // An empty edge is a line: the hit band reaches into the frame.
    const int band = std::max(24, static_cast<int>(IsHorz() ? r.Height() : r.Width()));
    switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_BOTTOM:
        r.top = r.bottom - band;
        break;
    case CBRS_ALIGN_LEFT:
        r.right = r.left + band;
        break;
    case CBRS_ALIGN_RIGHT:
        r.left = r.right - band;
        break;
    default:
        r.bottom = r.top + band;
        break;
    }
    return r;
}

BOOL CDockBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Bars that send their commands to their parent (the tool bar) reach the frame through here.
    CWnd* owner = GetOwner();
    if (owner == nullptr || owner == this)
        return CControlBar::OnCommand(wParam, lParam);
    owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CDockBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    CWnd* owner = GetOwner();
    if (owner == nullptr || owner == this)
        return CControlBar::OnNotify(wParam, lParam, pResult);
    *pResult = owner->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}
