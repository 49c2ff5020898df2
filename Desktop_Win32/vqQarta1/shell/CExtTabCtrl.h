// The tab control of the entity property sheets: the pages' tabs show by the states the user chose in
// the sheet's toolbar statistics (always, never, or by use), and a right click notes the page it was on.
// With statistics, a menu tab at the end of the row lists every page to show or hide it, the active tab
// carries a close box that hides its page, the page last active is remembered per item type, and the
// time a page stays active or shown is counted into the statistics.
#pragma once

#include "controls/CPushButton.h"
#include "vqframe/CFitDlgTabCtrl.h"

#include <cstdint>
#include <map>
#include <vector>

class CFitServer;
class CRureVevDoc;
class qItem;
struct SToolbarStatistics;

// How one page's tab shows: a state of 0x1 "Always visible", 0x2 "Always hidden" or 0x4 "Auto".
struct Page_list_record {
    std::uint64_t page_id = 0;
    CString caption;      // trimmed of blanks on both sides
    DWORD flags = 0;      // the statistics' flags, 0 without a record
    HICON icon = nullptr; // 16 by 16, the page's own; none when it has none
    DWORD reserved = 0;   // the caller's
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

    BOOL IsExtendedTabCtrl() const override { return TRUE; }
    void SetDocument(CRureVevDoc* pDocument) noexcept { m_pDocument = pDocument; }
    CRureVevDoc* GetDocument() const noexcept { return m_pDocument; }
    // 142200: the control's document, as the checked handle of the document's data part.
    using CFitDlgTabCtrl::GetLongData;
    int GetLongData(long& out, long id) const override;
    // The statistics of the sheet's key (null when it has none); the tabs follow their states.
    void SetStatistics(SToolbarStatistics* pStatistics);
    SToolbarStatistics* GetStatistics() const noexcept { return m_pStatistics; }
    // Kept for the owner; the control does not look at it.
    void SetOwnerFlag(BYTE nFlag) noexcept { m_nOwnerFlag = nFlag; }
    BYTE GetOwnerFlag() const noexcept { return m_nOwnerFlag; }
    // Statistics are there and their feature is on.
    BOOL IsStatisticsEnabled() const noexcept;
    // The tab style bit of the raised tab row, which draws the close box and the menu tab.
    static constexpr DWORD TAB_STYLE_RAISED = 0x1;

    // The page a right click was on (the active one when it was not on a tab).
    void SetContextPageId(std::uint64_t nPageId) noexcept { m_nContextPageId = nPageId; }
    std::uint64_t GetContextPageId() const noexcept { return m_nContextPageId; }

    // A page's state as the statistics hold it (auto when they hold none).
    DWORD GetPageState(std::uint64_t nPageId) const;
    void FillPageList(std::vector<Page_list_record>& records) const;
    // Shows (state 1) or hides (state 2) the page and brings forward: the page shown; the tab before
    // the active page hidden (that same page when it is the first, and the rebuild decides); or the
    // active page when another one hides. The page brought forward is remembered for the item type.
    void SetPageVisible(std::uint64_t nPageId, BOOL bShow);
    // The three low state bits of each record into the statistics, where they differ.
    void ApplyPageVisibilityFlags(const std::vector<Page_list_record>& records);
    void TogglePage(int nIndex) override;

    // The rebuild: the pages the statistics offer get tabs, the page last active for the item type comes
    // forward, or a page new to this rebuild unless bKeep; the pages' reachability is counted later.
    int PutPages(std::uint64_t nActiveId, BOOL bKeep = FALSE) override;
    // Without enabled statistics every page; else a page shown by the user (1), or one the automatic
    // rules offer (4 and 16). A page that shows no kernel item counts as 4, as does one without a record.
    BOOL CheckAdvancedVisibility(std::uint64_t nPageId, CVQPage* pPage) override;
    // Fills the whole page area when the control's switch says so, or when it is the only page, no page
    // is hidden and the page asks for it.
    BOOL ShouldPageMaximize(CVQPage* pPage) const override;
    // Where the row of tabs lies: 2 pixels lower in the raised style.
    CRect CalcTabsRect() const override;

    // Whether some page's tab is hidden by its state, so that the menu tab is offered.
    BOOL HasHiddenPages() const noexcept { return m_bHasHiddenPages; }
    BOOL HasMenuTab() const;
    // Stands in for the menu tab in the alternative user-interface mode. Its window is its owner's
    // to make; until then showing and hiding it changes nothing.
    CPushButton& GetMorePagesButton() noexcept { return m_wndMorePages; }
    static constexpr UINT ID_MORE_PAGES = 1000;
    // Right of the last shown tab; empty without a menu tab.
    CRect GetMenuTabRect() const;
    // Lists every page, the shown ones checked, at the menu tab and toggles the one chosen. A click on
    // the menu tab opens it when the button is let go.
    void ShowPagesMenu();

    // The box at the top right of the active tab that hides its page; empty without statistics or
    // without the raised style. Its
    // glyph sits inside it, 3, 2, 2 and 3 pixels in from the left, top, right and bottom.
    CRect GetCloseBoxRect() const;
    static CRect CloseBoxRectOf(const CRect& rcTab, int nUIMode);
    BOOL IsCloseBoxPressed() const noexcept { return m_bClosePressed; }

    // The type of the item the first page shows: the page last active is remembered per type. Pages
    // that show no item fall back on the type the owner set (0 unless it set one).
    void SetItemTypeId(long nTypeId) noexcept { m_nItemTypeId = nTypeId; }
    long GetItemTypeId() const;

    // The data server of pages not bound to the context: the communicator of the item the calling
    // thread's script variable "data" holds; null when the variable or its item is missing.
    CFitServer* get_data_server_for_non_context_toolbar() const;

    // What the two timers do when they fire.
    void RecordActivePage();
    void RecordAccessiblePages();

    BOOL ActivateTab(int nIndex, BOOL bNotify = TRUE, BOOL bSetFocus = FALSE, int nReserved = 0) override;

protected:
    // The remembered page of the item type comes forward, brought back when it was hidden by the
    // statistics; when no page would show, the first one does.
    void _AddVisiblePages(std::vector<int>& visible, BOOL bApply, std::uint64_t& nActivate) override;
    // The active tab makes room for its close box while the statistics are on.
    int CountTabSize(CDC* pDC, int nIndex) const override;
    void DrawPageFrame(CDC* pDC, const CRect& rcPage) override;
    void DrawTabEdges(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive) override;
    // Whether the page shows an item of the kernel (its run-time page's, else its own).
    static qItem* ItemOfPage(CVQPage* pPage);
    void DrawCloseBox(CDC* pDC, const CRect& rcBox);
    void RestartTimer(UINT_PTR nId, int nSeconds);
    void InvalidateCloseBox();
    BOOL IsCollecting() const;
    // Notes whether some page hides by its state; shows the more-pages button for it in the
    // alternative mode, and hides it in the full-active-page mode.
    void UpdateMoreIndicator();
    void ShowMorePagesButton(BOOL bShow);

    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMorePages() {}

    CRureVevDoc* m_pDocument = nullptr;
    SToolbarStatistics* m_pStatistics = nullptr;
    std::uint64_t m_nContextPageId = 0;
    BOOL m_bHasHiddenPages = FALSE;
    BOOL m_bClosePressed = FALSE;
    BOOL m_bMenuTabPressed = FALSE;
    long m_nItemTypeId = 0;
    BYTE m_nOwnerFlag = 0;
    CPushButton m_wndMorePages;

    DECLARE_MESSAGE_MAP()
};
