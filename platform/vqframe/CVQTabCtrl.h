// Tab controls of the frame library: a row of tabs drawn by the control itself, and the dialog tab control
// that shows one page (a frame-library dialog) at a time in the area below the row.
#pragma once

#include "figura/Common_wnd.h"
#include "mfc/afx_gdi.h"

#include <memory>
#include <vector>

class CVQPage;

// How a sheet or a bar describes its tab control: seven words, the sixth the document it shows.
struct Multi_tab_ctrl_info {
    long nKind = 0;
    long nWord2 = 0;
    long nWord3 = 0;
    long nWord4 = 0;
    long nWord5 = 0;
    void* pDocument = nullptr;
    long nWord7 = 0;
};

class CVQTabCtrl : public Common_wnd {
    DECLARE_DYNAMIC(CVQTabCtrl)
public:
    // A tab that opens a menu instead of a page.
    static constexpr DWORD TAB_MENU = 0x1000;

    CVQTabCtrl();
    explicit CVQTabCtrl(const Multi_tab_ctrl_info& info);
    ~CVQTabCtrl() override;

    BOOL Create(CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);

    int InsertTab(int nIndex, LPCTSTR lpszCaption, DWORD dwFlags = 0);
    void DeleteTab(int nIndex);
    void DeleteAllTabs();
    int GetTabCount() const noexcept { return static_cast<int>(m_tabs.size()); }
    CString GetTabText(int nIndex) const;
    void SetTabText(int nIndex, LPCTSTR lpszCaption);
    DWORD GetTabFlags(int nIndex) const;
    void SetTabFlags(int nIndex, DWORD dwFlags);
    // A small icon drawn before the tab's caption (16 by 16); null for none. The control does not own
    // it: a handle that went away draws nothing.
    void SetTabIcon(int nIndex, HICON hIcon);
    HICON GetTabIcon(int nIndex) const;
    // Hidden tabs keep their place but take no room in the row.
    void ShowTab(int nIndex, BOOL bShow);
    BOOL IsTabVisible(int nIndex) const;
    int GetActiveTab() const noexcept { return m_nActive; }
    // Makes the tab active; with bNotify the owner may refuse (FALSE) and hears of the change.
    virtual BOOL ActivateTab(int nIndex, BOOL bNotify = TRUE, BOOL bSetFocus = FALSE, int nReserved = 0);

    const Multi_tab_ctrl_info& GetInfo() const noexcept { return m_info; }
    // Height of the row of tabs, and the area below it where pages go (client coordinates).
    virtual int GetTabRowHeight() const;
    // Where the row of tabs lies (client coordinates); the pages go below it.
    virtual CRect CalcTabsRect() const;
    CRect GetPageRect() const;
    virtual CRect GetTabRect(int nIndex) const;
    // The visible tab at the point (client coordinates), or -1.
    int HitTestTab(CPoint point) const;

protected:
    // Drawing hooks.
    virtual void DrawBackground(CDC* pDC, const CRect& rcClient);
    // A tab is drawn as its edges, then its icon and caption.
    void DrawTab(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive);
    virtual void DrawTabEdges(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive);
    virtual void DrawTabContent(CDC* pDC, int nIndex, const CRect& rcTab, BOOL bActive);
    // How wide the tab is, with the control's font selected into pDC.
    virtual int CountTabSize(CDC* pDC, int nIndex) const;
    virtual void DrawPageFrame(CDC* pDC, const CRect& rcPage);
    // Called around an activation asked with bNotify: FALSE from the first keeps the current tab.
    virtual BOOL OnTabChanging(int nFrom, int nTo);
    virtual void OnTabChanged(int nFrom, int nTo);
    virtual void OnMenuTab(int nIndex);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    struct STab {
        CString caption;
        DWORD flags = 0;
        bool visible = true;
        HICON icon = nullptr;
    };
    std::vector<STab> m_tabs;
    int m_nActive = -1;
    Multi_tab_ctrl_info m_info;

    DECLARE_MESSAGE_MAP()
};

class CVQDlgTabCtrl : public CVQTabCtrl {
    DECLARE_DYNAMIC(CVQDlgTabCtrl)
public:
    CVQDlgTabCtrl();
    explicit CVQDlgTabCtrl(const Multi_tab_ctrl_info& info);
    ~CVQDlgTabCtrl() override;

    // Adds a page behind a new tab; its window is made when the page is first shown. With bOwn the
    // control deletes the page when it is removed. nNumber stays with the page's tab.
    int AddPage(LPCTSTR lpszCaption, int nNumber, int nReserved, CVQPage* pPage, BOOL bOwn = FALSE,
                int nFlags = 0);
    // Takes the page out (its window destroyed, deleted when owned); FALSE when it is not here.
    BOOL RemovePage(CVQPage* pPage);
    void RemoveAllPages();
    // Takes the page out without destroying or deleting it; TRUE when the control owned it (the caller
    // owns it now).
    BOOL ReleasePage(CVQPage* pPage);

    int GetPageCount() const noexcept { return static_cast<int>(m_pages.size()); }
    CVQPage* GetPage(int nIndex) const;
    int FindPage(const CVQPage* pPage) const;
    // The page's extra icon on its tab (null to take it away); FALSE when the page is not here.
    BOOL SetExtraPageIcon(const CVQPage* pPage, HICON hIcon);
    HICON GetExtraPageIcon(const CVQPage* pPage) const;
    int GetPageNumber(int nIndex) const;
    CVQPage* GetActivePage() const;
    // The page that was active last, also after the control's window is gone.
    CVQPage* GetLastActivatedPage() const noexcept { return m_pLastActivated; }
    BOOL ActivatePage(int nIndex);
    BOOL ActivatePage(CVQPage* pPage);
    int GetVisiblePageCount() const;
    void ShowPage(int nIndex, BOOL bShow);
    void SetFocus2ActivePage();
    // The size the page area needs for the largest page.
    CSize CalcLargestPageSize() const;
    // Every page whose window was made, in tab order.
    std::vector<CVQPage*> GetCreatedPages() const;

    BOOL ActivateTab(int nIndex, BOOL bNotify = TRUE, BOOL bSetFocus = FALSE, int nReserved = 0) override;

    // Whether the pages draw a frame round their area (off until set).
    void SetFramePages(BOOL bFrame) noexcept { m_bFramePages = bFrame; }
    virtual BOOL FramesPages() const { return m_bFramePages; }

    // With it set, every page fills the whole page area.
    void SetMaximizePages(BOOL bMaximize) noexcept { m_bMaximizePages = bMaximize; }
    BOOL GetMaximizePages() const noexcept { return m_bMaximizePages; }
    // Whether the page fills the whole page area: always with the switch above, else when it is the
    // only page shown and asks for it.
    virtual BOOL ShouldPageMaximize(CVQPage* pPage) const;

protected:
    // Makes the page's window when it is first needed.
    virtual BOOL CreatePageWindow(CVQPage* pPage);
    void PlacePage(CVQPage* pPage);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    struct SPage {
        CVQPage* page = nullptr;
        std::unique_ptr<CVQPage> owned;
        int number = 0;
    };
    std::vector<SPage> m_pages;
    CVQPage* m_pLastActivated = nullptr;
    BOOL m_bMaximizePages = FALSE;
    BOOL m_bFramePages = FALSE;

    DECLARE_MESSAGE_MAP()
};
