#include "shell/CExtTabCtrl.h"

#include "vqframe/CVQPage.h"
#include "vqkernel/operations/SToolbarStatistics.h"

IMPLEMENT_DYNAMIC(CExtTabCtrl, CFitDlgTabCtrl)

BEGIN_MESSAGE_MAP(CExtTabCtrl, CFitDlgTabCtrl)
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

namespace {
// The statistics key pages by the low word of their id, as the kernel's page records do.
std::int32_t stats_id(std::uint64_t page_id) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(page_id));
}
} // namespace

CExtTabCtrl::CExtTabCtrl(const Multi_tab_ctrl_info& info) : CFitDlgTabCtrl(info) {}
CExtTabCtrl::~CExtTabCtrl() = default;

void CExtTabCtrl::SetStatistics(SToolbarStatistics* pStatistics) {
    m_pStatistics = pStatistics;
    ApplyPageStates();
}

DWORD CExtTabCtrl::GetPageState(std::uint64_t nPageId) const {
    if (m_pStatistics == nullptr)
        return STATE_AUTO;
    const auto it = m_pStatistics->page_states.find(stats_id(nPageId));
    return it != m_pStatistics->page_states.end() && it->second != 0 ? static_cast<DWORD>(it->second)
                                                                     : STATE_AUTO;
}

void CExtTabCtrl::GetPageVisibilityRecords(std::vector<Page_visibility_record>& records) const {
    records.clear();
    for (int i = 0; i < GetPageCount(); ++i) {
        Page_visibility_record r;
        r.page_id = GetPageId(i);
        r.name = GetPageName(i);
        r.state = GetPageState(r.page_id);
        if (CVQPage* page = GetPage(i); page != nullptr && page->GetSafeHwnd() != nullptr)
            r.icon = reinterpret_cast<HICON>(page->SendMessage(WM_GETICON, 0 /* ICON_SMALL */, 0));
        records.push_back(r);
    }
}

void CExtTabCtrl::ApplyPageStates() {
    for (int i = 0; i < GetPageCount(); ++i) {
        // Auto wins over the other bits; only a page kept hidden loses its tab.
        const DWORD state = GetPageState(GetPageId(i));
        const BOOL show = (state & STATE_HIDDEN) == 0 || (state & STATE_AUTO) != 0;
        if (IsTabVisible(i) != show)
            ShowPage(i, show);
    }
}

void CExtTabCtrl::OnPagesPut() {
    ApplyPageStates();
}

void CExtTabCtrl::SetPageVisibility(std::uint64_t nPageId, BOOL bShow) {
    const int index = FindPageById(nPageId);
    if (m_pStatistics != nullptr)
        m_pStatistics->page_states[stats_id(nPageId)] = bShow ? STATE_SHOWN : STATE_HIDDEN;
    if (index < 0)
        return;
    if (bShow || index != GetActiveTab()) {
        ShowPage(index, bShow);
        return;
    }
    // The tab before the hidden one comes forward, or the first one left.
    ShowTab(index, FALSE);
    int next = -1;
    for (int i = index - 1; i >= 0 && next < 0; --i)
        if (IsTabVisible(i))
            next = i;
    for (int i = 0; i < GetPageCount() && next < 0; ++i)
        if (IsTabVisible(i))
            next = i;
    if (CVQPage* page = GetPage(index); page != nullptr && page->GetSafeHwnd() != nullptr)
        page->ShowWindow(SW_HIDE);
    m_nActive = -1;
    if (next >= 0)
        ActivateTab(next, TRUE, FALSE, 0);
}

void CExtTabCtrl::ApplyPageVisibilityFlags(const std::vector<Page_visibility_record>& records) {
    if (m_pStatistics == nullptr)
        return;
    for (const Page_visibility_record& r : records) {
        const std::int32_t state = static_cast<std::int32_t>(r.state & 0x7);
        std::int32_t& held = m_pStatistics->page_states[stats_id(r.page_id)];
        if (held != state)
            held = state;
    }
    ApplyPageStates();
}

void CExtTabCtrl::TogglePage(int nIndex) {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return;
    SetPageVisibility(GetPageId(nIndex), !IsTabVisible(nIndex));
}

void CExtTabCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    const int hit = HitTestTab(point);
    m_nContextPageId = GetPageId(hit >= 0 ? hit : GetActiveTab());
    CFitDlgTabCtrl::OnRButtonDown(nFlags, point);
}
