// The tab control of the frame library's property sheets: pages known by identifier, built on demand by a
// page creator from a set the sheet fills, and tabs the user may drag to another place or another sheet.
#pragma once

#include "vqframe/CPagesSet.h"
#include "vqframe/CVQTabCtrl.h"

#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <map>
#include <vector>

// The page identifier of a page definition in a context (the nesting of extra servers), and the
// definition's id it holds.
inline std::uint64_t MakePageIdentifier(std::int32_t context, std::int32_t page_id) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(context)) << 32) |
           static_cast<std::uint32_t>(page_id);
}
inline std::int32_t PageIdentifier2PageId(std::uint64_t identifier) {
    return static_cast<std::int32_t>(identifier & 0xFFFFFFFFu);
}

class CFitDlgTabCtrl;

// A tab dragged from one tab control and let go over another (or the same) one.
struct Tab_drag_info {
    CFitDlgTabCtrl* source = nullptr;
    CFitDlgTabCtrl* target = nullptr;
    int source_index = -1;
    int target_index = -1; // the tab it was let go on; the tab count when beyond the last one
};

// Decides drops of tabs between tab controls that share it.
class CTabDnDContext {
public:
    virtual ~CTabDnDContext();
    // Whether a tab may be let go over the target.
    virtual BOOL CanDrop(CFitDlgTabCtrl* pTarget);
    virtual void Drop(const Tab_drag_info& info);
};

// Makes the page of a page identifier for a tab control; the control owns what it answers.
class CPageCreator {
public:
    virtual ~CPageCreator();
    // The page, or null when there is none for the identifier; `caption` may be given the tab's text.
    virtual CVQPage* CreatePage(std::uint64_t nPageId, CString& caption) = 0;
};

// Whoever holds the user interface a tab control's pages are built from (the definitions and the document
// they are built for); the page creator asks the tab control for it.
class CUIHolder {
public:
    virtual ~CUIHolder();
};

// The control is a data server too: its pages show what it serves, or, in server mode 1, each page the
// server of its own request in the page set.
class CFitDlgTabCtrl : public CVQDlgTabCtrl, public CFitServer {
    DECLARE_DYNAMIC(CFitDlgTabCtrl)
public:
    // Sent to the parent when the user moved a tab within the control; wParam the tab's new index.
    static constexpr UINT WM_TAB_MOVED = 0x11AC;
    // The commands of the context menu's page entries: this plus the page's index.
    static constexpr UINT FIRST_PAGE_COMMAND = 9000;
    static constexpr UINT LAST_PAGE_COMMAND = 9900;

    CFitDlgTabCtrl();
    explicit CFitDlgTabCtrl(const Multi_tab_ctrl_info& info);
    ~CFitDlgTabCtrl() override;

    void SetPageCreator(CPageCreator* pCreator) noexcept { m_pCreator = pCreator; }
    CPageCreator* GetPageCreator() const noexcept { return m_pCreator; }
    // The creator's flag word: what kind of sheet asks for pages (bit 0 docked pages, bit 2 pages that do
    // not work with the user-interface server).
    void SetPageCreatorFlag(unsigned nFlags) noexcept { m_nCreatorFlags = nFlags; }
    unsigned GetPageCreatorFlag() const noexcept { return m_nCreatorFlags; }
    // Not owned; it outlives the pages the creator builds from it.
    void SetUIHolder(CUIHolder* pHolder) noexcept { m_pUIHolder = pHolder; }
    CUIHolder* GetUIHolder() const noexcept { return m_pUIHolder; }
    // A number the control answers for the sheet it serves (a page creator asks a control without a
    // holder for its document so); 0, out untouched, when it has none of that id.
    virtual int GetLongData(long& out, long id) const;
    // The data server's answer: the control's own numbers first, then the server's.
    int GetLongData(long& out, long id) override;

    // The page requests the tabs are made from.
    CPagesSet& GetPagesSet() noexcept { return m_pagesSet; }
    const CPagesSet& GetPagesSet() const noexcept { return m_pagesSet; }
    // Makes the set's requests the tabs to come, in the set's order, and puts the pages.
    virtual void PrepareContextAllowedPages();
    // Whether this is a tab control of the program's own extended kind; the frame library's is not.
    virtual BOOL IsExtendedTabCtrl() const { return FALSE; }

    // Server mode 1: each page shows the server of its own request (a single page server per page);
    // 0: every page shows the control's own server.
    void SetServerMode(int nMode) noexcept { m_nServerMode = nMode; }
    int GetServerMode() const noexcept { return m_nServerMode; }
    // The servers of the page's requests in the set that still live, in the set's order.
    std::vector<CFitServer*> GetPageServers(std::uint64_t nPageId) const;
    // The server the page shows: in server mode 1 its request's (null without one), otherwise the
    // control's own. bNew tells whether it differs from the one last answered for the page.
    CFitServer* GetPageServer(std::uint64_t nPageId, BOOL& bNew);

    // A server that watches what the pages show, linked by each page on its channel; not owned.
    void SetExternObserver(CFitServer* pObserver, long nChannel) noexcept {
        m_pExternObserver = pObserver;
        m_nObserverChannel = nChannel;
    }
    CFitServer* GetExternObserver() const noexcept { return m_pExternObserver; }
    long GetExternObserverChannel() const noexcept { return m_nObserverChannel; }
    // With it set, PutPages keeps only the pages of the set.
    void SetCreateOnlyFromSet(BOOL bOnly) noexcept { m_bOnlyFromSet = bOnly; }
    // With it set, PutPages shows the tab of every page, also of those the user hid.
    void SetShowAllPages(BOOL bAll) noexcept { m_bShowAllPages = bAll; }
    BOOL GetShowAllPages() const noexcept { return m_bShowAllPages; }

    // The set: pages put in by PutPages in this order. A permanent page has its name and caption here;
    // an enabled page takes both from its creator.
    void AddPermanent(std::uint64_t nPageId, LPCTSTR lpszName, LPCTSTR lpszCaption);
    void AddEnabledPage(std::uint64_t nPageId);
    std::size_t GetSetSize() const noexcept { return m_set.size(); }
    // Empties the set and removes every page.
    void ResetContent(int nFlags = 0);
    // Builds the pages of the set that are not there yet, in the set's order, shows the tabs of the
    // pages offered (_AddVisiblePages) and brings forward the page of nActiveId (the first visible page
    // when it is 0 or not there). Answers the page count. bKeep is the caller's: a control that brings
    // forward pages new to the rebuild leaves the active page alone with it.
    int PutPages(std::uint64_t nActiveId, BOOL bKeep, int nFlags);
    // The rebuild as the sheets ask for it; a derived control adds its own steps around the one above.
    virtual int PutPages(std::uint64_t nActiveId, BOOL bKeep = FALSE);

    std::uint64_t GetPageId(int nIndex) const;
    int FindPageById(std::uint64_t nPageId) const;
    std::uint64_t GetActivePageId() const;
    // The page whose set name is lpszName and whose tab shows, or null.
    CVQPage* FindVisiblePage(LPCTSTR lpszName) const;
    CString GetPageName(int nIndex) const;

    // A non-zero value shows the active page alone over the whole control, without the tab row.
    void SetFullActivePageMode(int nValue, BOOL bRedraw);
    int GetFullActivePageMode() const noexcept { return m_nFullActivePage; }
    int GetTabRowHeight() const override;
    CRect GetTabRect(int nIndex) const override;

    // Tab style bits of the sheet (which server its pages show, how the row looks); kept for it.
    void SetTabStyle(DWORD dwStyle) noexcept { m_dwTabStyle = dwStyle; }
    DWORD GetTabStyle() const noexcept { return m_dwTabStyle; }

    // Page commands of the context menu.
    BOOL IsPageCommand(UINT nID) const;
    // Shows a hidden page's tab or hides a shown one.
    virtual void TogglePage(int nIndex);
    void OnTogglePageCommand(UINT nID);

    // Marks every built page for a refresh and repaints the shown one.
    void InvalidateBuiltPages(int nFlags);

    void EnableTabDnD(BOOL bEnable) noexcept { m_bDnD = bEnable; }
    BOOL IsTabDnDEnabled() const noexcept { return m_bDnD; }
    void SetExternalDnDContext(CTabDnDContext* pContext) noexcept { m_pDnDContext = pContext; }
    CTabDnDContext* GetExternalDnDContext() const noexcept { return m_pDnDContext; }
    // Ends a tab drag over the target at its tab index: a shared context that accepts the target
    // decides; otherwise a drop within this control moves the tab and tells the parent. FALSE when the
    // drop changed nothing.
    BOOL DropTab(int nSourceIndex, CFitDlgTabCtrl* pTarget, int nTargetIndex);
    // Moves the tab (and its page) to stand before the tab at nBefore (at the end for the tab count).
    // Answers the tab's new index, or -1 when nothing moved.
    int MoveTab(int nFrom, int nBefore);
    BOOL IsDragging() const noexcept { return m_bDragging; }

    // Whether the page of a set entry is offered; a page not offered loses its tab and its entry is
    // marked hidden until it is offered again. pPage is the built page, which knows the item it shows.
    virtual BOOL CheckAdvancedVisibility(std::uint64_t nPageId, CVQPage* pPage);
    // The entry's page is hidden because it was not offered.
    BOOL IsHiddenBySet(std::uint64_t nPageId) const;
    // The page at the index is there for the sheet's item; with bOffered it is offered and its tab shows.
    // NOLINTNEXTLINE(bugprone-reserved-identifier): the frame library's own name for it
    BOOL _IsPageVisible(int nIndex, BOOL bOffered) const;

protected:
    // Collects the indices of the pages offered (CheckAdvancedVisibility), in tab order; with bApply
    // their tabs are shown and the others' hidden. nActivate may be given the page to bring forward.
    // NOLINTNEXTLINE(bugprone-reserved-identifier): the frame library's own name for it
    virtual void _AddVisiblePages(std::vector<int>& visible, BOOL bApply, std::uint64_t& nActivate);
    // Clears the entry's hidden mark and shows its page's tab.
    void UnhideSetEntry(std::uint64_t nPageId);

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);

    struct SSetEntry {
        std::uint64_t id = 0;
        CString name;
        CString caption;
        bool permanent = false;
        bool hidden = false; // not offered at the last rebuild
    };
    const SSetEntry* FindInSet(std::uint64_t nPageId) const;
    SSetEntry* FindInSet(std::uint64_t nPageId);

    std::vector<SSetEntry> m_set;
    CPagesSet m_pagesSet;
    int m_nServerMode = 0;
    std::map<std::uint64_t, CFitServer*> m_lastPageServers; // what GetPageServer answered, not owned
    CFitServer* m_pExternObserver = nullptr;
    long m_nObserverChannel = 0;
    CPageCreator* m_pCreator = nullptr;
    unsigned m_nCreatorFlags = 0;
    CUIHolder* m_pUIHolder = nullptr;
    BOOL m_bOnlyFromSet = FALSE;
    BOOL m_bShowAllPages = FALSE;
    int m_nFullActivePage = 0;
    DWORD m_dwTabStyle = 0;
    BOOL m_bDnD = FALSE;
    CTabDnDContext* m_pDnDContext = nullptr;
    int m_nDragTab = -1;
    CPoint m_ptDragStart{0, 0};
    BOOL m_bDragging = FALSE;

    DECLARE_MESSAGE_MAP()
};
