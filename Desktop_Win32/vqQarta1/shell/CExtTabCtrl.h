// The tab control of the entity property sheets: the pages' tabs show by the states the user chose in
// the sheet's toolbar statistics (always, never, or by use), and a right click notes the page it was on.
#pragma once

#include "vqframe/CFitDlgTabCtrl.h"

#include <cstdint>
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
    // Shows and hides the tabs by their states.
    void ApplyPageStates();

protected:
    void OnPagesPut() override;
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);

    CRureVevDoc* m_pDocument = nullptr;
    SToolbarStatistics* m_pStatistics = nullptr;
    std::uint64_t m_nContextPageId = 0;

    DECLARE_MESSAGE_MAP()
};
