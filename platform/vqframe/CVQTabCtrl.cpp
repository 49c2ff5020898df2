#include "vqframe/CVQTabCtrl.h"

#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"

#include "win32/drawn_controls.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <mutex>
#include <set>

IMPLEMENT_DYNAMIC(CVQTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CVQDlgTabCtrl, CVQTabCtrl)

BEGIN_MESSAGE_MAP(CVQTabCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CVQDlgTabCtrl, CVQTabCtrl)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr int tab_gap = 2;    // before the first tab
constexpr int tab_pad_x = 10; // text to tab edge
constexpr int tab_min_cx = 40;
constexpr int tab_icon = 16;    // the side of a tab's icon
constexpr int tab_icon_gap = 4; // icon to caption
constexpr int page_pad = 4; // page frame to page
constexpr int raise = 2;    // the active tab stands this much higher
} // namespace

// ---- CVQTabCtrl ------------------------------------------------------------------------------------------

namespace {

std::set<CVQTabCtrl*>& live_tab_controls() {
    static std::set<CVQTabCtrl*> controls;
    return controls;
}

std::mutex& live_tab_controls_lock() {
    static std::mutex lock;
    return lock;
}

bool icon_is_live(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info))
        return false;
    // The answer's copies of the icon's bitmaps go at once.
    const win32::Bitmap colour(info.hbmColor), mask(info.hbmMask);
    return true;
}

// The program's report of its shown windows lists each shown tab that draws an icon before its caption:
// class "VQTabIcon", the tab's index as id, the tab's place on the screen and its caption.
void report_tab_icons(std::vector<win32::Drawn_control>& out) {
    std::lock_guard<std::mutex> lock(live_tab_controls_lock());
    for (CVQTabCtrl* tabs : live_tab_controls()) {
        // Only the reporting thread's own controls: another thread's may be going meanwhile.
        if (tabs->GetSafeHwnd() == nullptr ||
            ::GetWindowThreadProcessId(tabs->GetSafeHwnd(), nullptr) != ::GetCurrentThreadId())
            continue;
        const HWND hwnd = tabs->GetSafeHwnd();
        if (hwnd == nullptr || !::IsWindowVisible(hwnd))
            continue;
        for (int i = 0; i < tabs->GetTabCount(); ++i) {
            if (!tabs->IsTabVisible(i) || !icon_is_live(tabs->GetTabIcon(i)))
                continue;
            const CRect r = tabs->GetTabRect(i);
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            ::ClientToScreen(hwnd, &corners[0]);
            ::ClientToScreen(hwnd, &corners[1]);
            out.push_back(win32::Drawn_control{hwnd, "VQTabIcon", i,
                                               RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                                               static_cast<const char*>(tabs->GetTabText(i))});
        }
    }
}

void register_tab_control(CVQTabCtrl* tabs) {
    static const bool reporting = [] {
        win32::set_drawn_controls_report(&report_tab_icons);
        return true;
    }();
    (void)reporting;
    std::lock_guard<std::mutex> lock(live_tab_controls_lock());
    live_tab_controls().insert(tabs);
}

} // namespace

CVQTabCtrl::CVQTabCtrl() {
    register_tab_control(this);
}
CVQTabCtrl::CVQTabCtrl(const Multi_tab_ctrl_info& info) : m_info(info) {
    register_tab_control(this);
}
CVQTabCtrl::~CVQTabCtrl() {
    std::lock_guard<std::mutex> lock(live_tab_controls_lock());
    live_tab_controls().erase(this);
}

BOOL CVQTabCtrl::Create(CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    return CreateEx(WS_EX_CONTROLPARENT, cls, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

int CVQTabCtrl::InsertTab(int nIndex, LPCTSTR lpszCaption, DWORD dwFlags) {
    nIndex = std::clamp(nIndex, 0, GetTabCount());
    m_tabs.insert(m_tabs.begin() + nIndex,
                  STab{CString(lpszCaption != nullptr ? lpszCaption : ""), dwFlags, true});
    if (m_nActive >= nIndex)
        ++m_nActive;
    if (m_hWnd != nullptr)
        Invalidate();
    return nIndex;
}

void CVQTabCtrl::DeleteTab(int nIndex) {
    if (nIndex < 0 || nIndex >= GetTabCount())
        return;
    m_tabs.erase(m_tabs.begin() + nIndex);
    if (m_nActive == nIndex)
        m_nActive = -1;
    else if (m_nActive > nIndex)
        --m_nActive;
    if (m_hWnd != nullptr)
        Invalidate();
}

void CVQTabCtrl::DeleteAllTabs() {
    m_tabs.clear();
    m_nActive = -1;
    if (m_hWnd != nullptr)
        Invalidate();
}

CString CVQTabCtrl::GetTabText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetTabCount() ? m_tabs[static_cast<std::size_t>(nIndex)].caption
                                                 : CString();
}

void CVQTabCtrl::SetTabText(int nIndex, LPCTSTR lpszCaption) {
    if (nIndex < 0 || nIndex >= GetTabCount())
        return;
    m_tabs[static_cast<std::size_t>(nIndex)].caption = lpszCaption != nullptr ? lpszCaption : "";
    if (m_hWnd != nullptr)
        Invalidate();
}

DWORD CVQTabCtrl::GetTabFlags(int nIndex) const {
    return nIndex >= 0 && nIndex < GetTabCount() ? m_tabs[static_cast<std::size_t>(nIndex)].flags : 0;
}

void CVQTabCtrl::SetTabFlags(int nIndex, DWORD dwFlags) {
    if (nIndex >= 0 && nIndex < GetTabCount())
        m_tabs[static_cast<std::size_t>(nIndex)].flags = dwFlags;
}

void CVQTabCtrl::SetTabIcon(int nIndex, HICON hIcon) {
    if (nIndex < 0 || nIndex >= GetTabCount() || m_tabs[static_cast<std::size_t>(nIndex)].icon == hIcon)
        return;
    m_tabs[static_cast<std::size_t>(nIndex)].icon = hIcon;
    if (m_hWnd != nullptr)
        Invalidate();
}

HICON CVQTabCtrl::GetTabIcon(int nIndex) const {
    return nIndex >= 0 && nIndex < GetTabCount() ? m_tabs[static_cast<std::size_t>(nIndex)].icon : nullptr;
}

void CVQTabCtrl::ShowTab(int nIndex, BOOL bShow) {
    if (nIndex < 0 || nIndex >= GetTabCount())
        return;
    m_tabs[static_cast<std::size_t>(nIndex)].visible = bShow != FALSE;
    if (m_hWnd != nullptr)
        Invalidate();
}

BOOL CVQTabCtrl::IsTabVisible(int nIndex) const {
    return nIndex >= 0 && nIndex < GetTabCount() && m_tabs[static_cast<std::size_t>(nIndex)].visible;
}

BOOL CVQTabCtrl::ActivateTab(int nIndex, BOOL bNotify, BOOL, int) {
    if (!IsTabVisible(nIndex))
        return FALSE;
    if (m_tabs[static_cast<std::size_t>(nIndex)].flags & TAB_MENU) {
        OnMenuTab(nIndex);
        return FALSE;
    }
    if (nIndex == m_nActive)
        return TRUE;
    const int from = m_nActive;
    if (bNotify && !OnTabChanging(from, nIndex))
        return FALSE;
    m_nActive = nIndex;
    if (m_hWnd != nullptr)
        Invalidate();
    if (bNotify)
        OnTabChanged(from, nIndex);
    return TRUE;
}

BOOL CVQTabCtrl::OnTabChanging(int, int) {
    return TRUE;
}

void CVQTabCtrl::OnTabChanged(int, int) {
    if (m_hWnd == nullptr)
        return;
    if (HWND parent = ::GetParent(m_hWnd)) {
        NMHDR hdr{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), static_cast<UINT>(TCN_SELCHANGE)};
        ::SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
}

void CVQTabCtrl::OnMenuTab(int) {}

int CVQTabCtrl::GetTabRowHeight() const {
    int text = 13;
    if (m_hWnd != nullptr) {
        CClientDC dc(const_cast<CVQTabCtrl*>(this));
        CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
        TEXTMETRIC tm{};
        if (::GetTextMetrics(dc.GetSafeHdc(), &tm))
            text = tm.tmHeight;
        dc.SelectObject(old);
    }
    return text + 8 + raise;
}

CRect CVQTabCtrl::CalcTabsRect() const {
    CRect client(0, 0, 0, 0);
    if (m_hWnd != nullptr)
        GetClientRect(&client);
    return CRect(0, 0, client.right, GetTabRowHeight());
}

CRect CVQTabCtrl::GetPageRect() const {
    CRect r(0, 0, 0, 0);
    if (m_hWnd == nullptr)
        return r;
    GetClientRect(&r);
    r.top = CalcTabsRect().bottom;
    r.DeflateRect(page_pad + 1, page_pad + 1);
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

int CVQTabCtrl::CountTabSize(CDC* pDC, int nIndex) const {
    const STab& tab = m_tabs[static_cast<std::size_t>(nIndex)];
    const CSize text = pDC->GetTextExtent(tab.caption);
    const int icon = tab.icon != nullptr ? tab_icon + tab_icon_gap : 0;
    return std::max(tab_min_cx, static_cast<int>(text.cx) + icon + 2 * tab_pad_x);
}

CRect CVQTabCtrl::GetTabRect(int nIndex) const {
    if (!IsTabVisible(nIndex) || m_hWnd == nullptr)
        return CRect(0, 0, 0, 0);
    CClientDC dc(const_cast<CVQTabCtrl*>(this));
    CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
    const CRect row = CalcTabsRect();
    int x = row.left + tab_gap;
    CRect result(0, 0, 0, 0);
    for (int i = 0; i <= nIndex; ++i) {
        if (!IsTabVisible(i))
            continue;
        const int cx = CountTabSize(&dc, i);
        if (i == nIndex)
            result = CRect(x, row.top + raise, x + cx, row.bottom);
        x += cx;
    }
    dc.SelectObject(old);
    if (nIndex == m_nActive)
        result.InflateRect(raise, raise, raise, 1);
    return result;
}

int CVQTabCtrl::HitTestTab(CPoint point) const {
    // The active tab overlaps its neighbours, so it is tried first.
    if (GetTabRect(m_nActive).PtInRect(point))
        return m_nActive;
    for (int i = 0; i < GetTabCount(); ++i)
        if (IsTabVisible(i) && GetTabRect(i).PtInRect(point))
            return i;
    return -1;
}

void CVQTabCtrl::DrawBackground(CDC* pDC, const CRect& rcClient) {
    pDC->FillSolidRect(&rcClient, ::GetSysColor(COLOR_BTNFACE));
}

void CVQTabCtrl::DrawPageFrame(CDC* pDC, const CRect& rcPage) {
    CRect r = rcPage;
    r.InflateRect(page_pad + 1, page_pad + 1);
    pDC->Draw3dRect(&r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
}

void CVQTabCtrl::DrawTab(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive) {
    DrawTabEdges(pDC, nIndex, rcTab, bActive);
    DrawTabContent(pDC, nIndex, rcTab, bActive);
}

void CVQTabCtrl::DrawTabEdges(CDC* pDC, int, const CRect& rcTab, BOOL bActive) {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = ::GetSysColor(COLOR_3DDKSHADOW);
    CRect r = rcTab;
    pDC->FillSolidRect(&r, face);
    // Left and top edges light, right edge shadowed; the active tab opens onto the page below it.
    pDC->FillSolidRect(r.left, r.top + 2, 1, r.Height() - 2, light);
    pDC->FillSolidRect(r.left + 2, r.top, r.Width() - 4, 1, light);
    pDC->FillSolidRect(r.left + 1, r.top + 1, 1, 1, light);
    pDC->FillSolidRect(r.right - 2, r.top + 2, 1, r.Height() - 2, shadow);
    pDC->FillSolidRect(r.right - 1, r.top + 2, 1, r.Height() - 2, dark);
    pDC->FillSolidRect(r.right - 2, r.top + 1, 1, 1, dark);
    if (bActive)
        pDC->FillSolidRect(r.left + 1, r.bottom - 1, r.Width() - 3, 2, face);
}

void CVQTabCtrl::DrawTabContent(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive) {
    const CRect r = rcTab;
    CRect text = r;
    text.top += bActive ? 1 : 2;
    if (HICON icon = m_tabs[static_cast<std::size_t>(nIndex)].icon) {
        const int x = r.left + tab_pad_x;
        const int y = text.top + (text.Height() - tab_icon) / 2;
        // A handle that went away (the icons compiled anew) draws nothing; the caption keeps its place.
        ::DrawIconEx(pDC->GetSafeHdc(), x, y, icon, tab_icon, tab_icon, 0, nullptr, DI_NORMAL);
        text.left = x + tab_icon + tab_icon_gap - tab_pad_x;
    }
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    pDC->DrawText(m_tabs[static_cast<std::size_t>(nIndex)].caption, &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CVQTabCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
    DrawBackground(&dc, client);
    DrawPageFrame(&dc, GetPageRect());
    for (int i = 0; i < GetTabCount(); ++i)
        if (i != m_nActive && IsTabVisible(i))
            DrawTab(&dc, i, GetTabRect(i), FALSE);
    if (IsTabVisible(m_nActive))
        DrawTab(&dc, m_nActive, GetTabRect(m_nActive), TRUE);
    dc.SelectObject(old);
}

BOOL CVQTabCtrl::OnEraseBkgnd(CDC*) {
    return TRUE; // OnPaint covers the whole client area
}

void CVQTabCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    const int hit = HitTestTab(point);
    if (hit >= 0)
        ActivateTab(hit, TRUE, TRUE, 0);
    Common_wnd::OnLButtonDown(nFlags, point);
}

void CVQTabCtrl::OnSize(UINT nType, int cx, int cy) {
    Common_wnd::OnSize(nType, cx, cy);
    Invalidate();
}

// ---- CVQDlgTabCtrl ---------------------------------------------------------------------------------------

CVQDlgTabCtrl::CVQDlgTabCtrl() = default;
CVQDlgTabCtrl::CVQDlgTabCtrl(const Multi_tab_ctrl_info& info) : CVQTabCtrl(info) {}

CVQDlgTabCtrl::~CVQDlgTabCtrl() {
    // Pages that are not ours outlive us: their windows must not outlive their parent. Once our window
    // is gone theirs are too, and the pages themselves may be gone already.
    if (m_hWnd == nullptr)
        return;
    for (SPage& p : m_pages)
        if (p.owned == nullptr && p.page->GetSafeHwnd() != nullptr)
            p.page->DestroyWindow();
}

int CVQDlgTabCtrl::AddPage(LPCTSTR lpszCaption, int nNumber, int, CVQPage* pPage, BOOL bOwn, int) {
    if (pPage == nullptr || FindPage(pPage) >= 0)
        return -1;
    SPage entry;
    entry.page = pPage;
    entry.number = nNumber;
    if (bOwn)
        entry.owned.reset(pPage);
    m_pages.push_back(std::move(entry));
    // A page given no caption is known by the caption of its dialog, as property pages are.
    CString caption = lpszCaption != nullptr ? lpszCaption : "";
    if (caption.IsEmpty() && pPage->GetTemplate() != 0)
        caption = mfc::detail::dialog_template_caption(pPage->GetTemplate());
    const int index = InsertTab(GetTabCount(), caption);
    if (m_hWnd != nullptr && m_nActive < 0)
        ActivateTab(index, TRUE, FALSE, 0);
    return index;
}

BOOL CVQDlgTabCtrl::RemovePage(CVQPage* pPage) {
    const int index = FindPage(pPage);
    if (index < 0)
        return FALSE;
    const bool wasActive = index == m_nActive;
    if (pPage->GetSafeHwnd() != nullptr)
        pPage->DestroyWindow();
    if (m_pLastActivated == pPage)
        m_pLastActivated = nullptr;
    std::unique_ptr<CVQPage> owned = std::move(m_pages[static_cast<std::size_t>(index)].owned);
    m_pages.erase(m_pages.begin() + index);
    DeleteTab(index);
    if (wasActive && m_hWnd != nullptr) {
        for (int i = 0; i < GetPageCount(); ++i)
            if (ActivateTab(i, TRUE, FALSE, 0))
                break;
    }
    return TRUE;
}

BOOL CVQDlgTabCtrl::ReleasePage(CVQPage* pPage) {
    const int index = FindPage(pPage);
    if (index < 0)
        return FALSE;
    if (m_pLastActivated == pPage)
        m_pLastActivated = nullptr;
    const BOOL owned = m_pages[static_cast<std::size_t>(index)].owned.release() != nullptr;
    m_pages.erase(m_pages.begin() + index);
    DeleteTab(index);
    return owned;
}

void CVQDlgTabCtrl::RemoveAllPages() {
    while (!m_pages.empty())
        RemovePage(m_pages.back().page);
    m_nActive = -1;
}

CVQPage* CVQDlgTabCtrl::GetPage(int nIndex) const {
    return nIndex >= 0 && nIndex < GetPageCount() ? m_pages[static_cast<std::size_t>(nIndex)].page : nullptr;
}

BOOL CVQDlgTabCtrl::SetExtraPageIcon(const CVQPage* pPage, HICON hIcon) {
    const int index = FindPage(pPage);
    if (index < 0)
        return FALSE;
    SetTabIcon(index, hIcon);
    return TRUE;
}

HICON CVQDlgTabCtrl::GetExtraPageIcon(const CVQPage* pPage) const {
    return GetTabIcon(FindPage(pPage));
}

int CVQDlgTabCtrl::FindPage(const CVQPage* pPage) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<std::size_t>(i)].page == pPage)
            return i;
    return -1;
}

int CVQDlgTabCtrl::GetPageNumber(int nIndex) const {
    return nIndex >= 0 && nIndex < GetPageCount() ? m_pages[static_cast<std::size_t>(nIndex)].number : 0;
}

CVQPage* CVQDlgTabCtrl::GetActivePage() const {
    return GetPage(m_nActive);
}

BOOL CVQDlgTabCtrl::ActivatePage(int nIndex) {
    return ActivateTab(nIndex, TRUE, FALSE, 0);
}

BOOL CVQDlgTabCtrl::ActivatePage(CVQPage* pPage) {
    return ActivatePage(FindPage(pPage));
}

int CVQDlgTabCtrl::GetVisiblePageCount() const {
    int n = 0;
    for (int i = 0; i < GetPageCount(); ++i)
        if (IsTabVisible(i))
            ++n;
    return n;
}

void CVQDlgTabCtrl::ShowPage(int nIndex, BOOL bShow) {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return;
    ShowTab(nIndex, bShow);
    if (bShow || nIndex != m_nActive)
        return;
    // The active page went: the first visible page comes forward.
    CVQPage* page = GetPage(nIndex);
    if (page->GetSafeHwnd() != nullptr)
        page->ShowWindow(SW_HIDE);
    m_nActive = -1;
    for (int i = 0; i < GetPageCount(); ++i)
        if (ActivateTab(i, TRUE, FALSE, 0))
            break;
}

void CVQDlgTabCtrl::SetFocus2ActivePage() {
    CVQPage* page = GetActivePage();
    if (page == nullptr || page->GetSafeHwnd() == nullptr)
        return;
    HWND first = ::GetNextDlgTabItem(page->GetSafeHwnd(), nullptr, FALSE);
    ::SetFocus(first != nullptr ? first : page->GetSafeHwnd());
}

CSize CVQDlgTabCtrl::CalcLargestPageSize() const {
    CSize largest(0, 0);
    for (const SPage& p : m_pages) {
        CSize s;
        if (p.page->GetSafeHwnd() != nullptr) {
            CRect r;
            p.page->GetWindowRect(&r);
            s = CSize(r.Width(), r.Height());
        } else {
            s = p.page->GetTemplateSize();
        }
        largest.cx = std::max(largest.cx, s.cx);
        largest.cy = std::max(largest.cy, s.cy);
    }
    return largest;
}

std::vector<CVQPage*> CVQDlgTabCtrl::GetCreatedPages() const {
    std::vector<CVQPage*> out;
    for (const SPage& p : m_pages)
        if (p.page->GetSafeHwnd() != nullptr)
            out.push_back(p.page);
    return out;
}

BOOL CVQDlgTabCtrl::CreatePageWindow(CVQPage* pPage) {
    if (!pPage->CreateAsChild(this))
        return FALSE;
    pPage->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*vqGetDefaultDialogFont())),
                       0);
    return TRUE;
}

void CVQDlgTabCtrl::PlacePage(CVQPage* pPage) {
    if (pPage == nullptr || pPage->GetSafeHwnd() == nullptr)
        return;
    const CRect area = GetPageRect();
    if (ShouldPageMaximize(pPage)) {
        pPage->MoveWindow(&area);
        return;
    }
    const CSize size = pPage->CalcOptimalSize();
    pPage->MoveWindow(area.left, area.top, std::min<int>(size.cx, area.Width()),
                      std::min<int>(size.cy, area.Height()));
}

BOOL CVQDlgTabCtrl::ShouldPageMaximize(CVQPage* pPage) const {
    return m_bMaximizePages ||
           (pPage != nullptr && GetVisiblePageCount() == 1 && pPage->MaximizeWhenOnlyActive());
}

BOOL CVQDlgTabCtrl::ActivateTab(int nIndex, BOOL bNotify, BOOL bSetFocus, int nReserved) {
    CVQPage* next = GetPage(nIndex);
    if (next == nullptr || !IsTabVisible(nIndex))
        return FALSE;
    if (nIndex == m_nActive && next->GetSafeHwnd() != nullptr) {
        if (bSetFocus)
            SetFocus2ActivePage();
        return TRUE;
    }
    CVQPage* old = nIndex == m_nActive ? nullptr : GetActivePage();
    // The page being left may refuse; it is asked before the new page is made or told anything.
    if (old != nullptr && old->GetSafeHwnd() != nullptr && bNotify && !old->OnKillActive())
        return FALSE;
    if (m_hWnd != nullptr && next->GetSafeHwnd() == nullptr && !CreatePageWindow(next))
        return FALSE;
    const int from = m_nActive;
    if (!CVQTabCtrl::ActivateTab(nIndex, FALSE, FALSE, nReserved) && m_nActive != nIndex)
        return FALSE;
    m_pLastActivated = next;
    if (next->GetSafeHwnd() != nullptr) {
        next->OnSetActive();
        PlacePage(next);
        next->ShowWindow(SW_SHOW);
    }
    if (old != nullptr && old->GetSafeHwnd() != nullptr)
        old->ShowWindow(SW_HIDE);
    if (bSetFocus)
        SetFocus2ActivePage();
    if (bNotify)
        OnTabChanged(from, nIndex);
    return TRUE;
}

void CVQDlgTabCtrl::OnSize(UINT nType, int cx, int cy) {
    CVQTabCtrl::OnSize(nType, cx, cy);
    PlacePage(GetActivePage());
}

void CVQDlgTabCtrl::OnDestroy() {
    CVQTabCtrl::OnDestroy();
}
