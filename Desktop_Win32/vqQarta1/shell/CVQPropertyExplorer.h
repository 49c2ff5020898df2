// The property explorer of a project window: a bar docked in the child frame that lists what the project
// holds (its repositories and types), keeps the history of explored items, and holds the pages that show
// the explored item. It is also a data server: the frame and the project view reach it through its
// CFitServer part.
#pragma once

#include "document/CHistory.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQBar.h"
#include "vqkernel/fit_binding.h"

#include <memory>
#include <string>
#include <vector>

class CArchive;
class CDocument;
class CFormsExplorer;
class CVQSuperDoc;
class qItem;

// One page of the explorer; what it shows is bound through its data-server part.
class CVQExplorerPage : public CFitServer {
public:
    explicit CVQExplorerPage(std::string name) : m_strName(std::move(name)) {}
    const std::string& GetName() const noexcept { return m_strName; }
    BOOL IsVisible() const noexcept { return m_bVisible; }
    void SetVisible(BOOL bVisible) noexcept { m_bVisible = bVisible; }

    // The page comes to the user's eye or leaves it; nothing happens when it already is in that state.
    void Activate() noexcept { m_bActive = TRUE; }
    void Deactivate() noexcept { m_bActive = FALSE; }
    BOOL IsActive() const noexcept { return m_bActive; }
    // The one object the page shows, or null.
    h_target* GetSinglePageServer() const { return m_pageServer.get(); }
    void SetSinglePageServer(h_target* object) { m_pageServer = object; }

private:
    std::string m_strName;
    BOOL m_bVisible = TRUE;
    BOOL m_bActive = FALSE;
    h_ptr m_pageServer;
};

class CVQPropertyExplorer : public CVQBar {
    DECLARE_DYNAMIC(CVQPropertyExplorer)
public:
    // The explorer's data-server part; a member so the explorer can hand it out on its own.
    class CVQExplorerServer : public CFitServer {
    public:
        explicit CVQExplorerServer(class CVQPropertyExplorer& owner) : m_owner(owner) {}
        int CallServer(long code, long id, void* arg, void** out, long stamp, long, long) override;
        CVQPropertyExplorer& GetExplorer() const noexcept { return m_owner; }

    private:
        CVQPropertyExplorer& m_owner;
    };

    // Server codes the explorer answers.
    enum : long {
        // Answers the explorer's data-binding part, through which the frame's tools reach the explored item.
        call_frame_query = 0xC00000,
        call_find_visible_page = 0x10000009,
        call_active_page = 0x1000000a
    };
    // The list of the document tree inside the bar.
    enum : UINT { IDC_DOCUMENT_TREE = 0xE8F0 };

    explicit CVQPropertyExplorer(CVQSuperDoc* pDocument);
    ~CVQPropertyExplorer() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

    CVQExplorerServer& GetDataServer() noexcept { return m_server; }
    CVQSuperDoc* GetDocument() const noexcept { return m_pDocument; }
    // The document tree; there is always one, created with the bar's window.
    CListBox& GetGridControl() noexcept { return m_tree; }
    CHistory& GetHistory() noexcept { return m_history; }
    // The user opened an item in the pages (on that tree entry, -1 its own page): a step of the history.
    void OnItemShown(qItem* pItem, int nTreeIndex);
    // Shows the entry's item again on the page it was left on; -1 leaves no entry current. With
    // bCountVisit the entry becomes the most recently used.
    void GoToHistoryEntry(long nId, bool bCountVisit);

    // Fills the document tree from the document on the first call only.
    void OnInit(int nReserved1, int nReserved2);
    // Links the explorer to the item, records it in the history when bAddToHistory, rebuilds the pages.
    void ExploreItem(int nReserved, qItem* pItem, int bAddToHistory);
    qItem* GetExploredItem() const { return m_server.GetServerItem(); }
    // Re-creates the panes: the document tree again from the document.
    void Rebuild(BOOL bFlag);
    // Whether the document tree is enabled and shown.
    BOOL GetTreeState() const noexcept { return m_bTreeEnabled && m_bTreeShown; }
    void ShowTree(BOOL bShow);
    void EnableTree(BOOL bEnable) noexcept { m_bTreeEnabled = bEnable; }

    // What the frame's title shows after the document's title: the explored item's type, else empty.
    CString GetCaption() const { return m_strCaption; }
    void SetCaption(const CString& caption) { m_strCaption = caption; }

    // The root of the document tree, a list of names from the project down.
    const std::vector<std::string>& GetRootPath() const noexcept { return m_rootPath; }
    void SetRootPath(std::vector<std::string> path) { m_rootPath = std::move(path); }
    // Writes or reads the tree's root.
    void Serialize(CArchive& ar);

    // ---- Pages.
    CVQExplorerPage& AddPage(const std::string& name);
    int GetPageCount() const noexcept { return static_cast<int>(m_pages.size()); }
    CVQExplorerPage* GetPage(int nIndex) const;
    CVQExplorerPage* GetActivePage() const { return GetPage(m_nActivePage); }
    void SetActivePage(int nIndex) noexcept { m_nActivePage = nIndex; }
    CVQExplorerPage* FindVisiblePage(const std::string& name) const;

    // The texts the document tree shows (what FillTree puts into the list).
    std::vector<std::string> BuildTreeTexts() const;
    // The repository's pages for the project, shown instead of the list when the repository has pages
    // for the project's type; null while the list is shown.
    CFormsExplorer* GetFormsExplorer() const;

protected:
    void FillTree();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CVQSuperDoc* m_pDocument;
    CVQExplorerServer m_server;
    CListBox m_tree;
    std::unique_ptr<CFormsExplorer> m_forms;
    CHistory m_history;
    std::vector<std::unique_ptr<CVQExplorerPage>> m_pages;
    int m_nActivePage = -1;
    std::vector<std::string> m_rootPath;
    CString m_strCaption;
    BOOL m_bInitialised = FALSE;
    BOOL m_bTreeEnabled = TRUE;
    BOOL m_bTreeShown = TRUE;
    // Set while the explorer itself moves through its history: the pages' notices are not new steps.
    bool m_bNavigating = false;
};

// The data-binding part of the property explorer of the window's project frame, as the explorer answers
// it; null when there is no window, the frame has no explorer, or the explorer does not answer.
CFitClient* ask_frame_property_explorer(CWnd* window);
// The same for the document: asked through its project view's window; null without one.
CFitClient* ask_frame_property_explorer(CDocument* document);
// The item the property explorer of the window's project frame shows ("self" of its data-binding part);
// null when there is no window, no explorer, or no item shown.
qItem* ask_frame_explored_item(CWnd* window);
