// The tab control of the entity property sheets: the pages' tabs show by the states the user chose in
// the sheet's toolbar statistics (always, never, or by use), and a right click notes the page it was on.
// With statistics, a menu tab at the end of the row lists every page to show or hide it, the active tab
// carries a close box that hides its page, the page last active is remembered per item type, and the
// time a page stays active or shown is counted into the statistics.
#pragma once

#include "vqframe/CFitDlgTabCtrl.h"

#include <cstdint>
#include <map>
#include <vector>

class CRureVevDoc;
struct SToolbarStatistics;

// How one page's tab shows: a state of 0x1 "Always visible", 0x2 "Always hidden" or 0x4 "Auto".
struct Page_visibility_record {
    std::uint64_t page_id = 0;
    CString name;
    DWORD state = 0;
    HICON icon = nullptr; // 16 by 16, the page's own; none when it has none
};

class CExtTabCtrl : public CFitDlgTabCtrl {
    DECLARE_DYNAMIC(CExtTabCtrl)
public:
    enum : DWORD { STATE_SHOWN = 0x1, STATE_HIDDEN = 0x2, STATE_AUTO = 0x4 };
    // Fires once, this long after a tab was activated: the page counts as used.
    static constexpr UINT_PTR TIMER_ACTIVE_PAGE = 5000;
    // Fires once, this long after the tabs were rebuilt: the shown pages count as reachable.
    static constexpr UINT_PTR TIMER_ACCESSIBLE_PAGES = 6000;
    // The menu tab's caption: a blank and a right-pointing double angle quotation mark.
    static constexpr const char* MENU_TAB_CAPTION = " \xC2\xBB";

    explicit CExtTabCtrl(const Multi_tab_ctrl_info& info);
    ~CExtTabCtrl() override;

    void SetDocument(CRureVevDoc* pDocument) noexcept { m_pDocument = pDocument; }
    CRureVevDoc* GetDocument() const noexcept { return m_pDocument; }
    // The statistics of the sheet's key (null when it has none); the tabs follow their states.
    void SetStatistics(SToolbarStatistics* pStatistics);
    SToolbarStatistics* GetStatistics() const noexcept { return m_pStatistics; }

    // The page a right click was on (the active one when it was not on a tab).
    void SetContextPageId(std::uint64_t nPageId) noexcept { m_nContextPageId = nPageId; }
    std::uint64_t GetContextPageId() const noexcept { return m_nContextPageId; }

    // A page's state as the statistics hold it (auto when they hold none).
    DWORD GetPageState(std::uint64_t nPageId) const;
    void GetPageVisibilityRecords(std::vector<Page_visibility_record>& records) const;
    // Shows (state 1) or hides (state 2) the page; hiding the active page brings the tab before it
    // (or the first) forward.
    void SetPageVisibility(std::uint64_t nPageId, BOOL bShow);
    // The three low state bits of each record into the statistics, where they differ.
    void ApplyPageVisibilityFlags(const std::vector<Page_visibility_record>& records);
    void TogglePage(int nIndex) override;
    // Shows and hides the tabs by their states; when every tab would hide, the first one stays.
    void ApplyPageStates();

    // Whether some page's tab is hidden by its state, so that the menu tab is offered.
    BOOL HasHiddenPages() const noexcept { return m_bHasHiddenPages; }
    BOOL HasMenuTab() const;
    // Right of the last shown tab; empty without a menu tab.
    CRect GetMenuTabRect() const;
    // Lists every page, the shown ones checked, at the menu tab and toggles the one chosen. A click on
    // the menu tab opens it when the button is let go.
    void ShowPagesMenu();

    // The box at the top right of the active tab that hides its page; empty without statistics.
    CRect GetCloseBoxRect() const;
    BOOL IsCloseBoxPressed() const noexcept { return m_bClosePressed; }

    // The type of the item the pages show: the page last active is remembered per type.
    void SetItemTypeId(long nTypeId) noexcept { m_nItemTypeId = nTypeId; }
    long GetItemTypeId() const noexcept { return m_nItemTypeId; }
    std::uint64_t GetActivePageForType(long nTypeId) const;
    void SetActivePageForType(std::uint64_t nPageId, long nTypeId);

    // Seconds a page stays active before it counts as used, and the tabs stay as built before the
    // shown pages count as reachable.
    void SetStatisticsDelays(int nActiveSeconds, int nAccessibleSeconds) noexcept;
    // How often the page counted as reachable.
    int GetAccessibleCount(std::uint64_t nPageId) const;
    // What the two timers do when they fire.
    void RecordActivePage();
    void RecordAccessiblePages();

    BOOL ActivateTab(int nIndex, BOOL bNotify = TRUE, BOOL bSetFocus = FALSE, int nReserved = 0) override;
    CRect GetTabRect(int nIndex) const override;

protected:
    void OnPagesPut() override;
    void DrawPageFrame(CDC* pDC, const CRect& rcPage) override;
    void DrawTab(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive) override;
    void DrawCloseBox(CDC* pDC, const CRect& rcBox);
    void RestartTimer(UINT_PTR nId, int nSeconds);
    void InvalidateCloseBox();
    BOOL IsCollecting() const;

    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    CRureVevDoc* m_pDocument = nullptr;
    SToolbarStatistics* m_pStatistics = nullptr;
    std::uint64_t m_nContextPageId = 0;
    BOOL m_bHasHiddenPages = FALSE;
    BOOL m_bClosePressed = FALSE;
    BOOL m_bMenuTabPressed = FALSE;
    long m_nItemTypeId = 0;
    std::map<long, std::uint64_t> m_activeByType;
    std::map<std::uint64_t, int> m_accessible;
    int m_nActiveSeconds = 2;
    int m_nAccessibleSeconds = 5;

    DECLARE_MESSAGE_MAP()
};
