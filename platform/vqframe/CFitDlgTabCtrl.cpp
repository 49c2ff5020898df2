#include "vqframe/CFitDlgTabCtrl.h"

#include "vqframe/CVQPage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

IMPLEMENT_DYNAMIC(CFitDlgTabCtrl, CVQDlgTabCtrl)

BEGIN_MESSAGE_MAP(CFitDlgTabCtrl, CVQDlgTabCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {
// How far the pointer must travel with the button down before a tab is being dragged.
constexpr int drag_threshold = 4;

// The frame-library tab control that holds the window, or null.
CFitDlgTabCtrl* tab_ctrl_of(HWND hwnd) {
    for (; hwnd != nullptr; hwnd = ::GetParent(hwnd))
        if (auto* tabs = DYNAMIC_DOWNCAST(CFitDlgTabCtrl, CWnd::FromHandlePermanent(hwnd)))
            return tabs;
    return nullptr;
}
} // namespace

CTabDnDContext::~CTabDnDContext() = default;

BOOL CTabDnDContext::CanDrop(CFitDlgTabCtrl*) {
    return FALSE;
}

void CTabDnDContext::Drop(const Tab_drag_info&) {}

CPageCreator::~CPageCreator() = default;

CUIHolder::~CUIHolder() = default;

CFitDlgTabCtrl::CFitDlgTabCtrl() = default;
CFitDlgTabCtrl::CFitDlgTabCtrl(const Multi_tab_ctrl_info& info) : CVQDlgTabCtrl(info) {}
CFitDlgTabCtrl::~CFitDlgTabCtrl() {
    // The pages may be clients of the control's server part, which goes before the tab control's base.
    RemoveAllPages();
}

int CFitDlgTabCtrl::GetLongData(long&, long) const {
    return 0;
}

int CFitDlgTabCtrl::GetLongData(long& out, long id) {
    if (std::as_const(*this).GetLongData(out, id) != 0)
        return 1;
    return CFitServer::GetLongData(out, id);
}

void CFitDlgTabCtrl::PrepareContextAllowedPages() {
    ResetContent();
    for (int i = 0; i < m_pagesSet.GetCount(); ++i)
        if (m_pagesSet.GetPtrAt(i)->id != static_cast<std::uint64_t>(-1))
            AddEnabledPage(m_pagesSet.GetPtrAt(i)->id);
    PutPages(0, TRUE);
}

std::vector<CFitServer*> CFitDlgTabCtrl::GetPageServers(std::uint64_t nPageId) const {
    std::vector<CFitServer*> servers;
    for (int i = 0; i < m_pagesSet.GetCount(); ++i) {
        const SPageRequestInfo* r = m_pagesSet.GetPtrAt(i);
        if (CFitServer* server = r->id == nPageId ? CPagesSet::GetLiveServer(*r) : nullptr)
            servers.push_back(server);
    }
    return servers;
}

CFitServer* CFitDlgTabCtrl::GetPageServer(std::uint64_t nPageId, BOOL& bNew) {
    CFitServer* server = this;
    if (m_nServerMode == 1) {
        const std::vector<CFitServer*> servers = GetPageServers(nPageId);
        server = servers.empty() ? nullptr : servers.front();
    }
    CFitServer*& last = m_lastPageServers[nPageId];
    bNew = server != last ? TRUE : FALSE;
    last = server;
    return server;
}

void CFitDlgTabCtrl::AddPermanent(std::uint64_t nPageId, LPCTSTR lpszName, LPCTSTR lpszCaption) {
    if (FindInSet(nPageId) != nullptr)
        return; // a set names each page once
    m_set.push_back(SSetEntry{nPageId, lpszName != nullptr ? lpszName : "",
                              lpszCaption != nullptr ? lpszCaption : "", true});
}

void CFitDlgTabCtrl::AddEnabledPage(std::uint64_t nPageId) {
    if (FindInSet(nPageId) != nullptr)
        return;
    m_set.push_back(SSetEntry{nPageId, CString(), CString(), false});
}

void CFitDlgTabCtrl::ResetContent(int) {
    m_set.clear();
    m_lastPageServers.clear();
    RemoveAllPages();
}

const CFitDlgTabCtrl::SSetEntry* CFitDlgTabCtrl::FindInSet(std::uint64_t nPageId) const {
    const auto it =
        std::find_if(m_set.begin(), m_set.end(), [&](const SSetEntry& e) { return e.id == nPageId; });
    return it != m_set.end() ? &*it : nullptr;
}

CFitDlgTabCtrl::SSetEntry* CFitDlgTabCtrl::FindInSet(std::uint64_t nPageId) {
    return const_cast<SSetEntry*>(std::as_const(*this).FindInSet(nPageId));
}

BOOL CFitDlgTabCtrl::IsHiddenBySet(std::uint64_t nPageId) const {
    const SSetEntry* entry = FindInSet(nPageId);
    return entry != nullptr && entry->hidden;
}

BOOL CFitDlgTabCtrl::_IsPageVisible(int nIndex, BOOL bOffered) const {
    if (GetPage(nIndex) == nullptr)
        return FALSE;
    return !bOffered || (IsTabVisible(nIndex) && !IsHiddenBySet(GetPageId(nIndex)));
}

BOOL CFitDlgTabCtrl::CheckAdvancedVisibility(std::uint64_t, CVQPage*) {
    return TRUE;
}

void CFitDlgTabCtrl::UnhideSetEntry(std::uint64_t nPageId) {
    if (SSetEntry* entry = FindInSet(nPageId))
        entry->hidden = false;
    if (const int index = FindPageById(nPageId); index >= 0 && !IsTabVisible(index))
        ShowPage(index, TRUE);
}

void CFitDlgTabCtrl::_AddVisiblePages(std::vector<int>& visible, BOOL bApply, std::uint64_t&) {
    for (int i = 0; i < GetPageCount(); ++i) {
        const std::uint64_t id = GetPageId(i);
        SSetEntry* entry = FindInSet(id);
        const bool offered = m_bShowAllPages || CheckAdvancedVisibility(id, GetPage(i)) != FALSE;
        if (bApply) {
            // A tab the user hid himself stays as he left it; only the offer decides the rest.
            if (!offered && entry != nullptr && IsTabVisible(i))
                ShowPage(i, FALSE);
            else if (offered && (m_bShowAllPages || (entry != nullptr && entry->hidden)) && !IsTabVisible(i))
                ShowPage(i, TRUE);
            if (entry != nullptr)
                entry->hidden = !offered;
        }
        if (offered && IsTabVisible(i))
            visible.push_back(i);
    }
}

int CFitDlgTabCtrl::PutPages(std::uint64_t nActiveId, BOOL bKeep) {
    return PutPages(nActiveId, bKeep, 0);
}

int CFitDlgTabCtrl::PutPages(std::uint64_t nActiveId, BOOL, int) {
    if (m_bOnlyFromSet) {
        for (int i = GetPageCount() - 1; i >= 0; --i)
            if (FindInSet(GetPageId(i)) == nullptr)
                RemovePage(GetPage(i));
    }
    // The set's order is the tabs' order: pages already built are moved, the rest built in place.
    int place = 0;
    for (SSetEntry& entry : m_set) {
        int index = FindPageById(entry.id);
        if (index < 0) {
            if (m_pCreator == nullptr)
                continue;
            CString caption = entry.caption;
            CVQPage* page = m_pCreator->CreatePage(entry.id, caption);
            if (page == nullptr)
                continue;
            page->SetPageIdentifier(entry.id);
            if (entry.name.IsEmpty())
                entry.name = caption;
            index = AddPage(caption, 0, 0, page, TRUE);
        }
        if (index < 0)
            continue;
        if (index != place)
            MoveTab(index, place);
        ++place;
    }
    std::vector<int> visible;
    std::uint64_t activate = 0;
    _AddVisiblePages(visible, TRUE, activate);
    if (activate != 0)
        nActiveId = activate;
    int active = FindPageById(nActiveId);
    if (nActiveId == 0 || active < 0 || !IsTabVisible(active))
        active = GetActiveTab();
    if (active < 0 || !IsTabVisible(active)) {
        active = -1;
        for (int i = 0; i < GetPageCount() && active < 0; ++i)
            if (IsTabVisible(i))
                active = i;
    }
    if (active >= 0 && m_hWnd != nullptr)
        ActivateTab(active, TRUE, FALSE, 0);
    else if (active >= 0)
        m_nActive = active;
    return GetPageCount();
}

std::uint64_t CFitDlgTabCtrl::GetPageId(int nIndex) const {
    const CVQPage* page = GetPage(nIndex);
    return page != nullptr ? page->GetPageIdentifier() : 0;
}

int CFitDlgTabCtrl::FindPageById(std::uint64_t nPageId) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPageId(i) == nPageId)
            return i;
    return -1;
}

std::uint64_t CFitDlgTabCtrl::GetActivePageId() const {
    return GetPageId(GetActiveTab());
}

CString CFitDlgTabCtrl::GetPageName(int nIndex) const {
    const SSetEntry* entry = FindInSet(GetPageId(nIndex));
    if (entry != nullptr && !entry->name.IsEmpty())
        return entry->name;
    return GetTabText(nIndex);
}

CVQPage* CFitDlgTabCtrl::FindVisiblePage(LPCTSTR lpszName) const {
    if (lpszName == nullptr)
        return nullptr;
    for (int i = 0; i < GetPageCount(); ++i)
        if (IsTabVisible(i) && GetPageName(i).Compare(lpszName) == 0)
            return GetPage(i);
    return nullptr;
}

void CFitDlgTabCtrl::SetFullActivePageMode(int nValue, BOOL bRedraw) {
    m_nFullActivePage = nValue;
    if (m_hWnd == nullptr)
        return;
    PlacePage(GetActivePage());
    if (bRedraw)
        Invalidate();
}

int CFitDlgTabCtrl::GetTabRowHeight() const {
    return m_nFullActivePage != 0 ? 0 : CVQDlgTabCtrl::GetTabRowHeight();
}

CRect CFitDlgTabCtrl::GetTabRect(int nIndex) const {
    return m_nFullActivePage != 0 ? CRect(0, 0, 0, 0) : CVQDlgTabCtrl::GetTabRect(nIndex);
}

BOOL CFitDlgTabCtrl::IsPageCommand(UINT nID) const {
    return nID >= FIRST_PAGE_COMMAND && nID <= LAST_PAGE_COMMAND &&
           static_cast<int>(nID - FIRST_PAGE_COMMAND) < GetPageCount();
}

void CFitDlgTabCtrl::TogglePage(int nIndex) {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return;
    ShowPage(nIndex, !IsTabVisible(nIndex));
}

void CFitDlgTabCtrl::OnTogglePageCommand(UINT nID) {
    if (IsPageCommand(nID))
        TogglePage(static_cast<int>(nID - FIRST_PAGE_COMMAND));
}

void CFitDlgTabCtrl::InvalidateBuiltPages(int) {
    for (CVQPage* page : GetCreatedPages())
        page->Invalidate();
    if (m_hWnd != nullptr)
        Invalidate();
}

int CFitDlgTabCtrl::MoveTab(int nFrom, int nBefore) {
    const int count = GetPageCount();
    if (nFrom < 0 || nFrom >= count || static_cast<int>(m_tabs.size()) != count)
        return -1;
    nBefore = std::clamp(nBefore, 0, count);
    if (nBefore == nFrom || nBefore == nFrom + 1)
        return -1;
    const int to = nBefore > nFrom ? nBefore - 1 : nBefore;
    const CVQPage* active = GetActivePage();
    STab tab = std::move(m_tabs[static_cast<std::size_t>(nFrom)]);
    SPage page = std::move(m_pages[static_cast<std::size_t>(nFrom)]);
    m_tabs.erase(m_tabs.begin() + nFrom);
    m_pages.erase(m_pages.begin() + nFrom);
    m_tabs.insert(m_tabs.begin() + to, std::move(tab));
    m_pages.insert(m_pages.begin() + to, std::move(page));
    if (active != nullptr)
        m_nActive = FindPage(active);
    if (m_hWnd != nullptr)
        Invalidate();
    return to;
}

BOOL CFitDlgTabCtrl::DropTab(int nSourceIndex, CFitDlgTabCtrl* pTarget, int nTargetIndex) {
    if (pTarget == nullptr || GetPage(nSourceIndex) == nullptr)
        return FALSE;
    if (m_pDnDContext != nullptr && m_pDnDContext->CanDrop(pTarget)) {
        m_pDnDContext->Drop(Tab_drag_info{this, pTarget, nSourceIndex, nTargetIndex});
        return TRUE;
    }
    if (pTarget != this)
        return FALSE;
    const int moved = MoveTab(nSourceIndex, nTargetIndex);
    if (moved < 0)
        return FALSE;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TAB_MOVED, static_cast<WPARAM>(moved), 0);
    return TRUE;
}

void CFitDlgTabCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    CVQDlgTabCtrl::OnLButtonDown(nFlags, point);
    m_nDragTab = m_bDnD ? HitTestTab(point) : -1;
    m_bDragging = FALSE;
    if (m_nDragTab >= 0) {
        m_ptDragStart = point;
        SetCapture();
    }
}

void CFitDlgTabCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_nDragTab >= 0 && !m_bDragging &&
        (std::abs(point.x - m_ptDragStart.x) > drag_threshold ||
         std::abs(point.y - m_ptDragStart.y) > drag_threshold)) {
        m_bDragging = TRUE;
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEALL));
    }
    CVQDlgTabCtrl::OnMouseMove(nFlags, point);
}

void CFitDlgTabCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    const int source = m_nDragTab;
    const BOOL dragging = m_bDragging;
    m_nDragTab = -1;
    m_bDragging = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (source >= 0 && dragging) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (CFitDlgTabCtrl* target = tab_ctrl_of(::WindowFromPoint(screen))) {
            CPoint local = screen;
            target->ScreenToClient(&local);
            int index = target->HitTestTab(local);
            if (index < 0)
                index = target->GetPageCount();
            DropTab(source, target, index);
        }
        return;
    }
    CVQDlgTabCtrl::OnLButtonUp(nFlags, point);
}

void CFitDlgTabCtrl::OnCaptureChanged(CWnd* pWnd) {
    // Losing the mouse to someone else ends a drag without a drop.
    if (pWnd != this) {
        m_nDragTab = -1;
        m_bDragging = FALSE;
    }
    CVQDlgTabCtrl::OnCaptureChanged(pWnd);
}
