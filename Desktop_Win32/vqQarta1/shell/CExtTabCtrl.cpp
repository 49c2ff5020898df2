#include "shell/CExtTabCtrl.h"

#include "document/CRureVevDoc.h"
#include "document/document_data_part.h"
#include "figura/CEntityDocItem.h"
#include "figura/ui_settings.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "mfc/afx_menu.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CExtTabCtrl, CFitDlgTabCtrl)

BEGIN_MESSAGE_MAP(CExtTabCtrl, CFitDlgTabCtrl)
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_TIMER()
ON_COMMAND(CExtTabCtrl::ID_MORE_PAGES, OnMorePages)
END_MESSAGE_MAP()

namespace {
// The statistics key pages by the low word of their id, as the kernel's page records do.
std::int32_t stats_id(std::uint64_t page_id) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(page_id));
}
} // namespace

CExtTabCtrl::CExtTabCtrl(const Multi_tab_ctrl_info& info) : CFitDlgTabCtrl(info) {}

int CExtTabCtrl::GetLongData(long& out, long id) const {
    if (id == Document_data_part::data_document && m_pDocument != nullptr)
        if (CFitServer* part = m_pDocument->GetDataServerPart()) {
            out = static_cast<long>(part->get_fit_handle());
            return 1;
        }
    return CFitDlgTabCtrl::GetLongData(out, id);
}
CExtTabCtrl::~CExtTabCtrl() {
    if (m_wndMorePages.GetSafeHwnd() != nullptr)
        m_wndMorePages.DestroyWindow();
}

void CExtTabCtrl::SetStatistics(SToolbarStatistics* pStatistics) {
    m_pStatistics = pStatistics;
}

BOOL CExtTabCtrl::IsStatisticsEnabled() const noexcept {
    return m_pStatistics != nullptr && m_pStatistics->IsEnabled();
}

DWORD CExtTabCtrl::GetPageState(std::uint64_t nPageId) const {
    SPageStat stat;
    if (m_pStatistics == nullptr || !m_pStatistics->GetPageInfo(stats_id(nPageId), 0, stat) ||
        stat.flags == 0)
        return STATE_AUTO;
    return static_cast<DWORD>(stat.flags);
}

void CExtTabCtrl::FillPageList(std::vector<Page_list_record>& records) const {
    if (m_pStatistics == nullptr)
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!_IsPageVisible(i, FALSE))
            continue;
        Page_list_record r;
        r.page_id = GetPageId(i);
        r.caption = GetPageName(i);
        r.caption.Trim();
        // A page without a record counts as shown by use, and lists so: listed as 0 it would read
        // "Always hidden" while its tab shows.
        r.flags = GetPageState(r.page_id);
        CVQPage* page = GetPage(i);
        if (page->GetSafeHwnd() != nullptr)
            r.icon = reinterpret_cast<HICON>(page->SendMessage(WM_GETICON, 0 /* ICON_SMALL */, 0));
        // Without an icon of its own, the one its dialog definition names.
        if (const auto* sheet_page = dynamic_cast<const CEntitySheetPage*>(page);
            r.icon == nullptr && sheet_page)
            r.icon = sheet_page->GetPageIcon();
        records.push_back(r);
    }
}

qItem* CExtTabCtrl::ItemOfPage(CVQPage* pPage) {
    const auto* page = dynamic_cast<const CEntitySheetPage*>(pPage);
    if (page == nullptr)
        return nullptr;
    if (const CDynPropertyPage* run_time = page->GetRunTimePage(); run_time != nullptr && run_time->GetItem())
        return run_time->GetItem();
    return page->GetItem();
}

BOOL CExtTabCtrl::CheckAdvancedVisibility(std::uint64_t nPageId, CVQPage* pPage) {
    if (!IsStatisticsEnabled())
        return TRUE;
    DWORD flags = SPageStat::AUTO;
    if (ItemOfPage(pPage) != nullptr)
        flags = GetPageState(nPageId);
    return (flags & SPageStat::SHOWN) != 0 ||
           ((flags & SPageStat::AUTO) != 0 && (flags & SPageStat::AUTO_OFFERED) != 0);
}

void CExtTabCtrl::_AddVisiblePages(std::vector<int>& visible, BOOL bApply, std::uint64_t& nActivate) {
    CFitDlgTabCtrl::_AddVisiblePages(visible, bApply, nActivate);
    if (!bApply || m_pStatistics == nullptr) {
        m_bHasHiddenPages = FALSE;
        return;
    }
    const auto unhide = [&](int index) {
        UnhideSetEntry(GetPageId(index));
        if (std::find(visible.begin(), visible.end(), index) == visible.end()) {
            visible.push_back(index);
            std::sort(visible.begin(), visible.end());
        }
    };
    // While the feature is on the records decide alone: a tab hidden while it was off comes back when
    // its page is offered now.
    if (IsStatisticsEnabled())
        for (int i = 0; i < GetPageCount(); ++i)
            if (!IsTabVisible(i) && CheckAdvancedVisibility(GetPageId(i), GetPage(i)))
                unhide(i);
    const std::uint64_t active = m_pStatistics->GetActivePageForType(GetItemTypeId());
    if (const int index = FindPageById(active); index >= 0) {
        if (IsTabVisible(index)) {
            nActivate = active;
        } else if ((GetPageState(active) & SPageStat::HIDDEN) == 0) {
            // Brought back when only the automatic rules hid it: a page the user hid stays hidden.
            unhide(index);
            nActivate = active;
        }
    }
    // A sheet never stands without a page: the first one shows whatever its state.
    if (visible.empty() && GetPageCount() > 0)
        unhide(0);
    UpdateMoreIndicator();
}

void CExtTabCtrl::ShowMorePagesButton(BOOL bShow) {
    if (m_wndMorePages.GetSafeHwnd() != nullptr)
        m_wndMorePages.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CExtTabCtrl::UpdateMoreIndicator() {
    m_bHasHiddenPages = FALSE;
    if (GetFullActivePageMode() != 0) {
        ShowMorePagesButton(FALSE);
    } else {
        m_bHasHiddenPages =
            std::any_of(m_set.begin(), m_set.end(), [](const SSetEntry& e) { return e.hidden; });
        if ((GetUIMode() & 2) != 0)
            ShowMorePagesButton(m_bHasHiddenPages);
    }
    if (m_hWnd != nullptr)
        Invalidate();
}

int CExtTabCtrl::PutPages(std::uint64_t nActiveId, BOOL bKeep) {
    KillTimer(TIMER_ACTIVE_PAGE);
    KillTimer(TIMER_ACCESSIBLE_PAGES);
    // The run-time pages there before the rebuild: one that comes with it is brought forward.
    std::vector<std::uint64_t> before;
    if (!bKeep)
        for (int i = 0; i < GetPageCount(); ++i)
            if (dynamic_cast<CEntitySheetPage*>(GetPage(i)) != nullptr)
                before.push_back(GetPageId(i));
    const int count = CFitDlgTabCtrl::PutPages(nActiveId, bKeep, 0);
    if (m_pStatistics == nullptr)
        return count;
    std::uint64_t active = m_pStatistics->GetActivePageForType(GetItemTypeId());
    if (!bKeep)
        for (int i = 0; i < GetPageCount(); ++i) {
            const std::uint64_t id = GetPageId(i);
            if (dynamic_cast<CEntitySheetPage*>(GetPage(i)) != nullptr &&
                std::find(before.begin(), before.end(), id) == before.end()) {
                active = id;
                break;
            }
        }
    if (const int index = active != 0 ? FindPageById(active) : -1; index >= 0 && index != m_nActive) {
        if (m_hWnd != nullptr)
            ActivateTab(index, TRUE, FALSE, 0);
        else if (IsTabVisible(index))
            m_nActive = index;
    }
    RestartTimer(TIMER_ACCESSIBLE_PAGES, m_pStatistics->accessible_delay);
    return count;
}

BOOL CExtTabCtrl::ShouldPageMaximize(CVQPage* pPage) const {
    if (GetMaximizePages())
        return TRUE;
    return pPage != nullptr && GetVisiblePageCount() == 1 && !m_bHasHiddenPages &&
           pPage->MaximizeWhenOnlyActive();
}

CRect CExtTabCtrl::CalcTabsRect() const {
    CRect r = CFitDlgTabCtrl::CalcTabsRect();
    if ((GetTabStyle() & TAB_STYLE_RAISED) != 0)
        r.OffsetRect(0, 2);
    return r;
}

void CExtTabCtrl::SetPageVisible(std::uint64_t nPageId, BOOL bShow) {
    if (m_pStatistics != nullptr) {
        SPageStat stat;
        m_pStatistics->GetPageInfo(stats_id(nPageId), 0, stat);
        stat.flags = bShow ? SPageStat::SHOWN : SPageStat::HIDDEN;
        m_pStatistics->SetPageInfo(stats_id(nPageId), 0, stat);
    }
    const int index = FindPageById(nPageId);
    if (index < 0)
        return;
    const int active = GetActiveTab();
    int chosen = active;
    if (bShow) {
        chosen = index;
    } else if (index == active) {
        // The tab before it in the row; the first tab names itself and the rebuild decides.
        for (int i = index - 1; i >= 0 && chosen == index; --i)
            if (IsTabVisible(i))
                chosen = i;
    }
    const std::uint64_t chosen_id = GetPageId(chosen);
    if (m_pStatistics != nullptr && chosen_id != 0)
        m_pStatistics->SetActivePageForType(chosen_id, GetItemTypeId());
    if (chosen >= 0 && chosen != active && IsTabVisible(chosen))
        ActivateTab(chosen, TRUE, FALSE, 0);
    if (!IsStatisticsEnabled()) {
        // With the feature off the statistics offer every page: the tab shows or hides as the user
        // says, the way a plain sheet's tabs do.
        ShowPage(index, bShow);
        if (bShow && index != GetActiveTab())
            ActivateTab(index, TRUE, FALSE, 0);
        return;
    }
    if (bShow)
        UnhideSetEntry(nPageId);
    PutPages(0, TRUE);
}

void CExtTabCtrl::ApplyPageVisibilityFlags(const std::vector<Page_list_record>& records) {
    if (m_pStatistics == nullptr)
        return;
    for (const Page_list_record& r : records) {
        SPageStat stat;
        if (!m_pStatistics->GetPageInfo(stats_id(r.page_id), 0, stat))
            stat.flags = 0;
        const std::int32_t low = static_cast<std::int32_t>(r.flags & 0x7);
        if ((stat.flags & 0x7) == low)
            continue;
        stat.flags = (stat.flags & ~0x7) | low;
        m_pStatistics->SetPageInfo(stats_id(r.page_id), 0, stat);
    }
    // The tabs follow the states at once.
    if (GetSetSize() != 0)
        PutPages(GetActivePageId(), TRUE);
}

void CExtTabCtrl::TogglePage(int nIndex) {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return;
    SetPageVisible(GetPageId(nIndex), !_IsPageVisible(nIndex, TRUE));
}

void CExtTabCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    const int hit = HitTestTab(point);
    m_nContextPageId = GetPageId(hit >= 0 ? hit : GetActiveTab());
    CFitDlgTabCtrl::OnRButtonDown(nFlags, point);
}

BOOL CExtTabCtrl::HasMenuTab() const {
    // The alternative user-interface mode has no menu tab.
    return IsStatisticsEnabled() && m_bHasHiddenPages && GetFullActivePageMode() == 0 &&
           (GetUIMode() & 2) == 0;
}

CRect CExtTabCtrl::GetMenuTabRect() const {
    if (!HasMenuTab() || m_hWnd == nullptr)
        return CRect(0, 0, 0, 0);
    // The menu tab follows the last shown tab, as high as a tab that is not active.
    int right = 2;
    for (int i = 0; i < GetTabCount(); ++i)
        if (IsTabVisible(i))
            right = std::max(right, static_cast<int>(CFitDlgTabCtrl::GetTabRect(i).right) -
                                        (i == m_nActive ? 2 : 0));
    CClientDC dc(const_cast<CExtTabCtrl*>(this));
    CFont* old = dc.SelectObject(vqGetDefaultDialogFont());
    const int text = dc.GetTextExtent(MENU_TAB_CAPTION).cx;
    dc.SelectObject(old);
    const CRect row = CalcTabsRect();
    const int top = row.top + 2;
    const int bottom = row.bottom;
    // A third of its height wider than its text needs, for the arrow-shaped right edge.
    return CRect(right, top, right + text + 12 + (bottom - top) / 3, bottom);
}

int CExtTabCtrl::CountTabSize(CDC* pDC, int nIndex) const {
    const int cx = CFitDlgTabCtrl::CountTabSize(pDC, nIndex);
    return nIndex == m_nActive && IsStatisticsEnabled() ? cx + 10 : cx;
}

void CExtTabCtrl::ShowPagesMenu() {
    if (m_hWnd == nullptr)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CString caption = GetTabText(i);
        caption.Trim();
        if (caption.IsEmpty())
            caption = GetPageName(i);
        if (!_IsPageVisible(i, FALSE))
            continue;
        menu.AppendMenu(MF_STRING | (_IsPageVisible(i, TRUE) ? MF_CHECKED : MF_UNCHECKED),
                        FIRST_PAGE_COMMAND + i, caption);
    }
    CRect tab = GetMenuTabRect();
    CPoint at = tab.TopLeft();
    ClientToScreen(&at);
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr));
    if (IsPageCommand(chosen))
        OnTogglePageCommand(chosen);
}

CRect CExtTabCtrl::CloseBoxRectOf(const CRect& rcTab, int nUIMode) {
    if ((nUIMode & (2 | 4)) != 0)
        return CRect(rcTab.right - 11, rcTab.top, rcTab.right + 1, rcTab.top + 10);
    return CRect(rcTab.right - 9, rcTab.top - 2, rcTab.right + 3, rcTab.top + 8);
}

CRect CExtTabCtrl::GetCloseBoxRect() const {
    // A box that is not drawn takes no clicks either: it would hide pages where nothing shows.
    if (!IsStatisticsEnabled() || (GetTabStyle() & TAB_STYLE_RAISED) == 0 || !IsTabVisible(m_nActive))
        return CRect(0, 0, 0, 0);
    const CRect tab = GetTabRect(m_nActive);
    if (tab.IsRectEmpty())
        return CRect(0, 0, 0, 0);
    return CloseBoxRectOf(tab, GetUIMode());
}

CFitServer* CExtTabCtrl::get_data_server_for_non_context_toolbar() const {
    const kernel::script::Value* data = kernel::script::Script_machine::current().global_slot("data", false);
    if (data == nullptr || data->type() != kernel::script::Vt::item || data->object() == nullptr)
        return nullptr;
    qItem* item = kernel::binding::object_item(data->object());
    return item != nullptr ? CEntityDocItem::CreateItemCommunicator(item) : nullptr;
}

long CExtTabCtrl::GetItemTypeId() const {
    const qItem* item = ItemOfPage(GetPage(0));
    if (item == nullptr || item->get_type() == nullptr)
        return m_nItemTypeId;
    return static_cast<long>(item->get_type()->get_type_code());
}

BOOL CExtTabCtrl::IsCollecting() const {
    return m_pStatistics != nullptr && m_pStatistics->IsCollecting();
}

void CExtTabCtrl::RecordActivePage() {
    if (!IsCollecting())
        return;
    if (dynamic_cast<CEntitySheetPage*>(GetActivePage()) != nullptr)
        m_pStatistics->AddPageActive(stats_id(GetActivePageId()));
}

void CExtTabCtrl::RecordAccessiblePages() {
    if (!IsCollecting())
        return;
    // Every page of the sheet's item that was built, whether its tab shows now or not.
    for (int i = 0; i < GetPageCount(); ++i)
        if (CVQPage* page = GetPage(i); _IsPageVisible(i, FALSE) && page->GetSafeHwnd() != nullptr)
            m_pStatistics->AddPageAccessible(stats_id(GetPageId(i)));
}

void CExtTabCtrl::RestartTimer(UINT_PTR nId, int nSeconds) {
    if (m_hWnd == nullptr)
        return;
    KillTimer(nId);
    SetTimer(nId, static_cast<UINT>(std::max(0, nSeconds)) * 1000u);
}

BOOL CExtTabCtrl::ActivateTab(int nIndex, BOOL bNotify, BOOL bSetFocus, int nReserved) {
    if (!CFitDlgTabCtrl::ActivateTab(nIndex, bNotify, bSetFocus, nReserved))
        return FALSE;
    if (m_pStatistics != nullptr) {
        RestartTimer(TIMER_ACTIVE_PAGE, m_pStatistics->active_delay);
        // Only the user's own choice of a tab (which takes the focus with it) is remembered for the
        // item type; the rebuilds' activations are not.
        if ((bSetFocus & 1) != 0 && dynamic_cast<CEntitySheetPage*>(GetActivePage()) != nullptr)
            m_pStatistics->SetActivePageForType(GetActivePageId(), GetItemTypeId());
    }
    return TRUE;
}

void CExtTabCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == TIMER_ACTIVE_PAGE) {
        KillTimer(nIDEvent);
        RecordActivePage();
    } else if (nIDEvent == TIMER_ACCESSIBLE_PAGES) {
        KillTimer(nIDEvent);
        RecordAccessiblePages();
    } else {
        CFitDlgTabCtrl::OnTimer(nIDEvent);
    }
}

void CExtTabCtrl::InvalidateCloseBox() {
    if (m_hWnd == nullptr)
        return;
    CRect box = GetCloseBoxRect();
    box.InflateRect(2, 2);
    InvalidateRect(&box, FALSE);
}

void CExtTabCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    if (GetMenuTabRect().PtInRect(point)) {
        // The menu opens over the menu tab when the press is let go there: opened on the press, it
        // would take that press's own release as the choice of the entry under the cursor.
        SetCapture();
        m_bMenuTabPressed = TRUE;
        return;
    }
    if (GetCloseBoxRect().PtInRect(point)) {
        SetCapture();
        m_bClosePressed = TRUE;
        InvalidateCloseBox();
        return;
    }
    CFitDlgTabCtrl::OnLButtonDown(nFlags, point);
}

void CExtTabCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bClosePressed) {
        // The sunken look follows the cursor in and out of the box.
        InvalidateCloseBox();
        return;
    }
    CFitDlgTabCtrl::OnMouseMove(nFlags, point);
}

void CExtTabCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_bMenuTabPressed) {
        m_bMenuTabPressed = FALSE;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (GetMenuTabRect().PtInRect(point))
            ShowPagesMenu();
        return;
    }
    if (!m_bClosePressed) {
        CFitDlgTabCtrl::OnLButtonUp(nFlags, point);
        return;
    }
    m_bClosePressed = FALSE;
    const BOOL inside = GetCloseBoxRect().PtInRect(point);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    InvalidateCloseBox();
    if (inside && dynamic_cast<CEntitySheetPage*>(GetActivePage()) != nullptr)
        SetPageVisible(GetActivePageId(), FALSE);
}

void CExtTabCtrl::OnCaptureChanged(CWnd* pWnd) {
    m_bMenuTabPressed = FALSE;
    if (m_bClosePressed) {
        m_bClosePressed = FALSE;
        InvalidateCloseBox();
        return;
    }
    CFitDlgTabCtrl::OnCaptureChanged(pWnd);
}

void CExtTabCtrl::DrawPageFrame(CDC* pDC, const CRect& rcPage) {
    CFitDlgTabCtrl::DrawPageFrame(pDC, rcPage);
    const CRect r = GetMenuTabRect();
    if (r.IsRectEmpty())
        return;
    // Drawn before the tabs: flat face, light top and left edges, an arrow-shaped right edge.
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const int h = r.Height();
    pDC->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
    CPen edge(PS_SOLID, 0, ::GetSysColor(COLOR_3DDKSHADOW));
    CPen* old = pDC->SelectObject(&edge);
    pDC->MoveTo(r.right - h / 2, r.bottom);
    pDC->LineTo(r.right, (r.top + r.bottom) / 2);
    pDC->LineTo(r.right - h / 2, r.top);
    CPen top(PS_SOLID, 0, light);
    pDC->SelectObject(&top);
    pDC->LineTo(r.left, r.top);
    pDC->LineTo(r.left, r.bottom);
    pDC->SelectObject(old);
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_HEAVY;
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    CFont bold;
    bold.CreateFontIndirect(&lf);
    CFont* old_font = pDC->SelectObject(&bold);
    CRect text = r;
    text.right -= h / 3;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    pDC->DrawText(MENU_TAB_CAPTION, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SelectObject(old_font);
}

void CExtTabCtrl::DrawTabEdges(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive) {
    CFitDlgTabCtrl::DrawTabEdges(pDC, nIndex, rcTab, bActive);
    if (bActive && nIndex == m_nActive)
        DrawCloseBox(pDC, GetCloseBoxRect());
}

void CExtTabCtrl::DrawCloseBox(CDC* pDC, const CRect& rcBox) {
    if (rcBox.IsRectEmpty())
        return;
    const int L = rcBox.left, T = rcBox.top, R = rcBox.right;
    pDC->FillSolidRect(&rcBox, ::GetSysColor(COLOR_BTNFACE));
    CPen light(PS_SOLID, 0, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen shadow(PS_SOLID, 0, ::GetSysColor(COLOR_BTNSHADOW));
    CPen black(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&light);
    auto line = [pDC](int x1, int y1, int x2, int y2) {
        pDC->MoveTo(x1, y1);
        pDC->LineTo(x2, y2);
    };
    // The bevel; the cross is drawn with the pen of its last line.
    const int mode = GetUIMode();
    if ((mode & 4) != 0) {
        pDC->SelectObject(&shadow);
        line(L, T, R - 1, T);
        line(R - 2, T + 1, R - 2, T + 10);
    } else if ((mode & 2) != 0) {
        line(L, T, R - 1, T);
        pDC->SelectObject(&shadow);
        line(R - 2, T + 1, R - 2, T + 10);
        pDC->SelectObject(&black);
        line(R - 1, T, R - 1, T + 10);
    } else {
        line(L - 1, T + 1, L + 1, T + 1);
        line(L, T, R - 1, T);
        pDC->SelectObject(&shadow);
        line(R - 2, T + 1, R - 2, T + 9);
        line(R - 3, T + 8, R - 3, T + 10);
        pDC->SelectObject(&black);
        line(R - 1, T, R - 1, T + 10);
        line(R - 2, T + 9, R - 2, T + 11);
    }
    const CRect glyph(rcBox.left + 3, rcBox.top + 2, rcBox.right - 2, rcBox.bottom - 3);
    if (m_bClosePressed) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        if (rcBox.PtInRect(cursor)) {
            CRect frame(glyph.left - 2, glyph.top - 1, glyph.right + 1, glyph.bottom + 2);
            pDC->Draw3dRect(&frame, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        }
    }
    const int x = glyph.left, y = glyph.top;
    line(x, y, x + 5, y + 5);
    line(x + 1, y, x + 6, y + 5);
    line(x, y + 4, x + 5, y - 1);
    line(x + 1, y + 4, x + 6, y - 1);
    pDC->SelectObject(old);
}
