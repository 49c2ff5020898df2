// The property explorer of a project window: a bar docked in the child frame that lists what the project
// holds (its repositories and types), keeps the history of explored items, and holds the pages that show
// the explored item. It is also a data server: the frame and the project view reach it through its
// CFitServer part.
#pragma once

#include "document/CHistory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CVQGridControl.h"
#include "forms/CFormsExplorer.h"

#include "mfc/afx_controls.h"
#include "vqframe/CVQBar.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CContextToolbarWnd;
class CDocument;
class CDynPropertyPage;
class iSensor_class;
class CSuperDocPort;
class CWinApp;
class CSuperExplorerIF;
class CVQSuperDoc;
class qItem;

// One page of the explorer; what it shows is bound through its data-server part.
class CVQExplorerPage : public CFitServer {
public:
    explicit CVQExplorerPage(std::string name) : m_strName(std::move(name)) {}
    ~CVQExplorerPage() override = default;
    const std::string& GetName() const noexcept { return m_strName; }
    // Whether the user may leave the page now (an edit it cannot take back refuses).
    virtual bool CanUnlink() { return true; }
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
        int OnRun(long code, long index, CFitFace* sender, long extra) override;
        int SetData(long id, const variant& value) override;
        int GetDataInfo(CFitDataInfo& info, long index) override;
        int SysCallServer(long code, long arg, void** out) override;
        CVQPropertyExplorer& GetExplorer() const noexcept { return m_owner; }

    private:
        CVQPropertyExplorer& m_owner;
    };

    // Server codes the explorer answers.
    enum : long {
        // Answers the explorer's data-binding part, through which the frame's tools reach the explored item.
        call_frame_query = 0xC00000,
        call_find_visible_page = 0x10000009,
        call_active_page = 0x1000000a,
        // Explores the item given as the argument (the item tree hands the user's choice so).
        call_explore_item = CSuperGrid::call_explore_item,
        // Shows the item given in a modal sheet of its pages (the lowest bit of the code is not looked at).
        call_show_properties = 0xB000000,
        // The document, the explorer and the tree's port, as pointers in the answer.
        call_document = 142200,
        call_explorer = 143000,
        call_explorer_too = 180000,
        call_doc_port = 125071
    };
    // Run codes: focus the active page; the refresh of a page, which the explorer itself does not take
    // when the second argument is 2.
    enum : long { run_focus_page = 0x2000, run_refresh = 0x1000 };
    // SetData and GetDataInfo codes: back and forward in the history; the tree reads its rows again (and
    // with a value the explorer shows it).
    // 125070 sets the port's root path (names after backslashes) and the frame's title follows; its
    // CallServer answer is the path (null without a port).
    enum : long {
        data_go_back = 141071,
        data_go_forward = 142072,
        data_root_path = 125070,
        data_reread_tree = 125072
    };
    // Messages the bar answers: one it lets pass with 0, and a context toolbar's request to be shown or
    // hidden again.
    enum : UINT { msg_ignored = 2007, msg_update_context_toolbar = 2024 };
    // The explorer's sensors: its title follows the explored item ("self"), and the document's
    // context-toolbar state expression shows or hides the context toolbar.
    enum : long { sensor_title = 10000, sensor_context_toolbar = 10001 };
    static iSensor_class& sensor_class();
    // How ExploreItem goes to an item: an ordinary step (a history entry), a move through the history
    // (none), or a step after which the history starts again with the item.
    enum : int { explore_step = 0, explore_history_move = -1, explore_restart = 1 };
    // ExploreItem's flag that also drops every page built so far, so that each is built again.
    enum : int { explore_invalidate_pages = 0x10000 };
    // The command that shows the kept page template the active page was made from.
    enum : UINT { ID_EDIT_PAGE_TYPE = 9899 };
    // The explorers alive.
    static int GetInstanceCount() noexcept;
    static constexpr const char* properties_caption = "Properties";
    static constexpr UINT properties_caption_id = 61446; // the same text in the string table
    // The list of the document tree inside the bar.
    enum : UINT { IDC_DOCUMENT_TREE = 0xE8F0 };
    // The item tree beside the pages: its host window's id and name, its first width and row height,
    // the gap between it and the pages, and the command that shows or hides it.
    enum : UINT { IDC_ITEM_TREE = 65535, ID_TOGGLE_TREE = 33014 };
    static constexpr const char* item_tree_name = "Tree";
    // The first width holds the names of the project's items two levels down; the pages keep their own
    // list of pages beside the tree, so a wider tree would only take the sheet's room.
    static constexpr int default_tree_width = 180;
    static constexpr int tree_row_height = 15;
    static constexpr int tree_gap = 10;
    // The setting that lets the item tree be shown at all (0 or absent: never), and the one that keeps
    // whether it was shown when the last explorer closed.
    static constexpr const char* tree_allowed_setting = "xtree";
    static constexpr const char* tree_shown_section = "Settings";
    static constexpr const char* tree_shown_setting = "Show tree";

    // Without a data server the explorer has a tree of its own; with one it shows what that server
    // links it to, and has no tree.
    explicit CVQPropertyExplorer(CVQSuperDoc* pDocument, CFitServer* pDataServer = nullptr);
    ~CVQPropertyExplorer() override;

    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT) override;

    CVQExplorerServer& GetDataServer() noexcept { return m_server; }
    CVQSuperDoc* GetDocument() const noexcept { return m_pDocument; }
    // The list of what the project holds; there is always one, created with the bar's window.
    CListBox& GetDocumentList() noexcept { return m_tree; }
    // The host window of the item tree.
    CVQGridControl& GetGridControl() noexcept { return m_treeControl; }
    CHistory& GetHistory() noexcept { return m_history; }
    // The user opened an item in the pages (on that tree entry, -1 its own page): a step of the history.
    void OnItemShown(qItem* pItem, int nTreeIndex);
    // Shows the entry's item again on the page it was left on and answers it; an id no entry has (-1)
    // lands on no item, which leaves the pages showing none. With bCountVisit the entry becomes the most
    // recently used. Null, with nothing changed, while a page may not be left.
    qItem* GoToHistoryEntry(long nId, bool bCountVisit);
    // The item of the history entry with that id; null when no entry has it or a page may not be left.
    qItem* GetHistoryEntryItem(long nId);

    // Fills the document tree from the document on the first call only.
    void OnInit(int nReserved1, int nReserved2);
    // Shows the item (null: none) in the pages; nMode as explore_step, explore_history_move or
    // explore_restart and above. The item already shown is not explored again unless the interface
    // mode has bit 1. Pages that may not be left keep the explorer where it is.
    void ExploreItem(int nMode, qItem* pItem, int nFlags);
    // The history starts again: its only entry is the item (none without one).
    void RestartHistory(qItem* pItem);
    // Links the page-item link to the communicator of the item the active page shows; false when the
    // active page shows none.
    bool LinkActivePageItem();
    // The second client, which follows the item the active page edits.
    CFitServer& GetPageItemLink() noexcept { return m_pageItemLink; }
    // The document refreshed its interface: the tree's visibility, the pages (unless bKeepPages), the
    // context toolbar's state expression and the info bar's template are read again.
    void RefreshFromDocument(bool bKeepPages);
    // Shows the context toolbar for the explored item when its state value is nonzero, else hides and
    // empties it; nothing without one or with desktops off.
    void UpdateContextToolbar(bool bRelayout);
    // The context toolbar's state value on the explored item: numbers as they are, texts by their
    // decimal value, anything else 0.
    long GetContextToolbarState();
    // Shows the sheet panel the desktops' current state names.
    virtual void EditProperties();
    // The pages are put up again for the explored item.
    void RepaginateSheet();
    // The parent frame puts its title up again.
    void UpdateFrameTitle();
    // Shows the kept page template the active page was made from (command 9899).
    void OnEditPageType();
    // The active page when it is a page built from a dialog definition, else null.
    CDynPropertyPage* GetActiveDynPage() const;
    // Activates the page of that identifier (1 the first); false for none.
    bool ActivatePage(std::int64_t nPageId);
    // Opens a script at a line: the page of that identifier (its dialog definition's id in the low word)
    // comes to the front for the explored item with the focus, and the first script editor on it (an
    // editor of kind 1 or 2) moves its caret to the line (0-based), marks it and shows it. False when
    // the page is not offered or holds no script editor.
    bool OpenScriptLocation(std::uint64_t nPageId, int nLine);
    // The caption strip above the pages, and the toolbar of the explored item's operations (null
    // until desktops are on).
    CInfoBarCtrl* GetInfoBar() noexcept { return &m_infoBar; }
    CContextToolbarWnd* GetContextToolbar() const noexcept { return m_pContextToolbar.get(); }
    // Makes the context toolbar (hidden) when there is none yet.
    void CreateContextToolbar();
    // Ids of the info bar and of the context toolbar.
    enum : UINT { IDC_INFO_BAR = 65535, IDC_CONTEXT_TOOLBAR = 100 };
    // Heights of the info bar (the compact interface mode's too) and of the context toolbar (the
    // etched one's too); the gap between the tree and the pages is tree_gap.
    static constexpr int info_bar_height = 22;
    static constexpr int compact_info_bar_height = 16;
    static constexpr int context_toolbar_height = 22;
    static constexpr int etched_context_toolbar_height = 28;
    // The bar's client rectangle the panes are laid out in (narrower where the interface mode docks
    // pinnable panels).
    CRect GetBarClientRect() const;
    // Lays out the tree, the info bar, the context toolbar and the pages.
    void SetChildPosition(bool bNoZOrder);
    // The window rectangle of the pages (the repository's, else the list of what the project holds), in
    // the explorer's client coordinates unless bScreen; empty with neither.
    void GetPageAreaRect(CRect& rect, bool bScreen) const;
    // The info bar's window rectangle, in the explorer's client coordinates unless bScreen; empty
    // without one.
    void GetInfoBarRect(CRect& rect, bool bScreen) const;
    qItem* GetExploredItem() const { return m_server.GetServerItem(); }
    // Re-creates the panes: the document tree again from the document.
    void Rebuild(BOOL bFlag);
    // Whether the document tree is enabled and shown.
    BOOL GetTreeState() const noexcept { return m_bTreeEnabled && m_bTreeShown; }
    void ShowTree(BOOL bShow);
    void EnableTree(BOOL bEnable) noexcept { m_bTreeEnabled = bEnable; }

    // ---- The item tree: the project's items, beside the pages, only where the "xtree" setting allows
    // it. A click on an item explores it and the pages show it.
    static bool IsItemTreeAllowed();
    // The program's first start on a user's store gives the application's key the "xtree" value 1 (the
    // value the installation sets): the tree shows from the start. A value already there, 0 too, stays.
    // True when it was written now.
    static bool InstallItemTreeSetting(CWinApp& app);
    // Shows or hides the item tree; without the setting it stays hidden.
    void ShowItemTree(bool bShow);
    // The tree toggle (command 33014).
    void OnToggleTree();
    // At idle: a shown tree whose items changed behind it (a script or a page added or removed some)
    // reads its rows again, keeping what is open and the focused row.
    void FollowTreeChanges();
    bool IsItemTreeShown() const noexcept { return m_bShowItemTree; }
    // Whether the explorer has its own tree and shows it.
    bool IsTreeShown() const noexcept { return m_bOwnTree && m_bShowItemTree; }
    bool HasOwnTree() const noexcept { return m_bOwnTree; }
    // The size the bar asks for: the tree and the pages beside it, at least 400 pixels high.
    CSize GetOptimalSize() const;

    // ---- Title, pages and history.
    // The frame's title part: the explored item's text on one line (a line break and the blank next to
    // it become one blank), after the path of the tree's port when there is one.
    void GetTitle(CString& out) const;
    static std::string OneLineTitle(std::string text);
    // Asks every page whether it may be left; false at the first that refuses. Focus requests are not
    // taken meanwhile.
    virtual bool CanLeavePages();
    bool IsCheckingPages() const noexcept { return m_bCheckingPages; }
    // The system mark: system request 2 of the explorer's data-binding part sets it, 1 and 3 clear it.
    bool GetSystemMark() const noexcept { return m_bSystemMark; }
    // The identifier of the active page (1 the first), 0 without one.
    std::int64_t GetActivePageId() const;
    // Back and forward through the history; nothing happens when the history-move handler takes the
    // move over or a page may not be left. With desktops on the desktop manager makes the move.
    void GoBack();
    void GoForward();
    // Shows the item in a modal sheet of its pages.
    void ShowItemProperties(qItem* pItem);
    // Focuses the active page unless the pages are being asked whether they may be left.
    void FocusActivePage();
    CVQGridControl& GetItemTreeControl() noexcept { return m_treeControl; }
    CSuperGrid& GetItemTreeGrid() noexcept { return *m_treeGrid; }
    // The port the tree shows: the one the project document made for it (null until the tree is
    // attached, or once it went away).
    CSuperDocPort* GetDocPort() const noexcept;
    int GetTreeWidth() const noexcept { return m_nTreeWidth; }
    // The room the shown tree takes beside the pages (its width and the gap), 0 while it is hidden: the
    // bar is that much wider, so the pages keep theirs.
    int GetTreeRoom() const noexcept { return m_bShowItemTree ? m_nTreeWidth + tree_gap : 0; }
    // The splitter between the tree and the pages (client coordinates); empty while the tree is hidden.
    CRect GetSplitterRect() const;
    // Lays the tree, the list and the pages out in the bar.
    void PlaceChildren() { SetChildPosition(true); }
    // Explores an item the user chose in the tree, and the pages show it; false for no item.
    bool ExploreChosenItem(qItem* pItem);
    void ActualizeBar(int nFlags) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Escape pressed in a page is the window's own, never the pages'.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // What the frame's title shows after the document's title: the explored item's type, else empty.
    CString GetCaption() const { return m_strCaption; }
    void SetCaption(const CString& caption) { m_strCaption = caption; }

    // The root of the document tree, a list of names from the project down.
    const std::vector<std::string>& GetRootPath() const noexcept { return m_rootPath; }
    void SetRootPath(std::vector<std::string> path) { m_rootPath = std::move(path); }
    // Writes or reads the tree's root.
    void Serialize(CArchive& ar) override;

    // ---- Pages.
    CVQExplorerPage& AddPage(const std::string& name);
    CVQExplorerPage& AddPage(std::unique_ptr<CVQExplorerPage> page);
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
    // The splitter: drawn between the tree and the pages, dragged to give the tree another width.
    void PaintSplitter();
    bool OnSplitterMouse(UINT message, WPARAM wParam, LPARAM lParam);
    // Points the item tree's port at the document's project.
    void AttachItemTree();
    // The port over the project's tree, asked of the project document; and letting it go.
    CSuperDocPort* RequestDocPort(qItem* root);
    void ReleaseDocPort();
    // Draws the splitter's ghost on the screen (its old place erased when given).
    void DrawDragGhost(const CRect& now, const CRect* before);
    // Shows an item the history moved to, on the page it was left on.
    // A move of the history lands on the item: the kernel's focus takes it, the pages show it, on the
    // entry's page where that is another one; FocusActivePage follows.
    void LandOn(qItem* pItem, std::int64_t nPageId);
    DECLARE_MESSAGE_MAP()

private:
    CVQSuperDoc* m_pDocument;
    CVQExplorerServer m_server;
    CListBox m_tree;
    // The item tree: its grid, the grid's factory, the host window and the port over the project.
    std::unique_ptr<CSuperGrid> m_treeGrid;
    std::uint64_t m_nTreeRereadsSeen = 0; // the tree port's kernel re-reads when the grid last loaded
    std::unique_ptr<CSuperExplorerIF> m_treeFactory;
    CVQGridControl m_treeControl;
    // By checked handle: the port is the explorer's unless it was a registered one handed out again.
    std::uint32_t m_docPort = 0;
    bool m_bOwnDocPort = false;
    bool m_bOwnTree = true;
    bool m_bShowItemTree = false;
    // Whether the tree's state is the user's: read from the setting for a project that has its item, or
    // toggled. Only then does the last explorer keep it for the next start.
    bool m_bTreeStateChosen = false;
    int m_nTreeWidth = default_tree_width;
    bool m_bTracking = false;
    // The splitter's ghost where the drag began and where it is now, screen coordinates.
    CRect m_dragStart, m_dragRect;
    // The sensors' client, linked to the explorer's server: "self" is the explored item.
    class Explorer_sensors : public CFitClient {
    public:
        explicit Explorer_sensors(CVQPropertyExplorer& owner) : m_owner(owner) {}
        CVQPropertyExplorer& m_owner;
    };
    std::unique_ptr<Explorer_sensors> m_sensors;
    CFitServer m_pageItemLink{1, -1, 0, 0, 0};
    CInfoBarCtrl m_infoBar;
    std::unique_ptr<CContextToolbarWnd> m_pContextToolbar;
    std::unique_ptr<CFormsExplorer> m_forms;
    CHistory m_history;
    std::vector<std::unique_ptr<CVQExplorerPage>> m_pages;
    int m_nActivePage = -1;
    std::vector<std::string> m_rootPath;
    CString m_strCaption;
    bool m_bCheckingPages = false;
    bool m_bSystemMark = false;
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
// The answer of the explorer of the window's project frame to system request 7 (its output word); null
// when there is no window, no explorer, or nobody answers.
void* ask_frame_explorer_system_word(CWnd* window);
