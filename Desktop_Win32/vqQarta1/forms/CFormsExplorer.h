// What a project window shows: the tree of the repository's pages for the project, the page of the
// chosen entry, the info bar above it and the navigation history (back and forward) of what was shown.
#pragma once

#include "forms/CDynPropertyPage.h"
#include "forms/CInfoBarCtrl.h"

#include "figura/Common_wnd.h"
#include "mfc/afx_controls.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CContextToolbarWnd;
class CFitDlgTabCtrl;
class CInfoBarButton;
class CTypeFolderServer;
class CVQSuperDoc;
class qItem;

class CFormsExplorer : public Common_wnd {
public:
    // The visited (page, item) pairs. Items are kept by id, so an entry whose item was deleted is passed
    // over when the user goes back or forward to it.
    class CExplorerHistory {
    public:
        struct Entry {
            std::string page;
            std::uint32_t item_hi = 0, item_lo = 0;
        };
        // A new entry after the current one; the entries ahead of it go. Visiting the current entry again
        // adds nothing.
        void Visit(const std::string& page, qItem* item);
        // The entry back (or forward) whose item still exists, made current; null when there is none.
        const Entry* GoBack();
        const Entry* GoForward();
        const Entry* GoTo(int index);
        bool CanGoBack() const;
        bool CanGoForward() const;
        int GetCount() const noexcept { return static_cast<int>(m_entries.size()); }
        int GetCurrent() const noexcept { return m_current; }
        const Entry& GetEntry(int i) const { return m_entries.at(static_cast<std::size_t>(i)); }
        static qItem* ItemOf(const Entry& e);
        // Entries whose items are gone are dropped (the current position follows its entry).
        void Prune();

    private:
        const Entry* Step(int direction);
        std::vector<Entry> m_entries;
        int m_current = -1;
    };

    enum : UINT {
        IDC_PAGE_TREE = 0xE8F1,
        IDC_INFO_BAR = 0xE8F2,
        IDC_PAGE = 0xE900,
        IDC_CONTEXT_TOOLBAR = 100
    };
    static constexpr int tree_width = 150;
    static constexpr int info_bar_height = 22;
    static constexpr int context_toolbar_height = 22;
    static constexpr int context_toolbar_etched_height = 28;
    // A context toolbar asks its explorer to show or hide it again and lay the parts out.
    static constexpr UINT update_context_toolbar_message = 2024;

    explicit CFormsExplorer(CVQSuperDoc* document);
    ~CFormsExplorer() override;
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // Lists the repository's pages and shows the first for the project.
    void SetProject(qItem* project);
    qItem* GetProject() const;
    int GetPageCount() const noexcept { return static_cast<int>(m_templates.size()); }
    const CPageTemplate& GetPageTemplate(int i) const { return m_templates.at(static_cast<std::size_t>(i)); }
    std::vector<std::string> GetTreeTexts() const;
    // Shows the page of the tree entry with the item; false for an entry that does not exist.
    bool ShowPage(int index, qItem* item = nullptr, bool addToHistory = true);
    // By name: a page of the tree, else the page of the item's type.
    bool ShowPage(const std::string& name, qItem* item = nullptr, bool addToHistory = true);
    // Shows an item on its own page: the first page the repository lists for its type, else a page
    // generated from its type. False for no item.
    bool ShowItem(qItem* item, bool addToHistory = true);
    // Brings the page built from that dialog definition to the front for the item (the project when
    // null): the page in front already, else a page of the tree, else a page the repository lists for
    // the item's type. Not a step of the history; false when no such page is offered.
    bool ShowDialogPage(std::int32_t dialogId, qItem* item);
    bool GoBack();
    bool GoForward();
    CExplorerHistory& GetHistory() noexcept { return m_history; }
    // Told of every item the explorer shows as a new step of the user's navigation, with the tree
    // entry it shows it on (-1: the item's own page).
    void SetShownHandler(std::function<void(qItem*, int)> handler) { m_onShown = std::move(handler); }
    CDynPropertyPage* GetActivePage() const noexcept { return m_active; }
    // The tab control the repository's pages are asked of: its page creator builds each one from the
    // page template, as for a sheet that shows no docked pages (creator flag none).
    CFitDlgTabCtrl& GetPageTabs() const noexcept;
    int GetActivePageIndex() const noexcept { return m_activeIndex; }
    CDynPropertyPage* GetPage(const std::string& name) const;
    CInfoBarCtrl& GetInfoBar() noexcept { return *m_pInfoBar; }
    // The info bar and the context toolbar may stand in the window that holds this one: its owner makes
    // and places them, this one fills them. Given before Create; the toolbar is made when `make_toolbar`
    // hands it over (SetContextToolbar), and `relayout` is told whenever the toolbar shows or hides.
    // The list of pages then stands in the owner too, left of the info bar, and the owner places it.
    struct Owner_panes {
        CInfoBarCtrl* info_bar = nullptr;
        CWnd* list_parent = nullptr;
        std::function<void()> make_toolbar;
        std::function<void()> relayout;
    };
    void UseOwnerPanes(Owner_panes panes);
    bool HasOwnerPanes() const noexcept { return m_outer.info_bar != nullptr; }
    // The owner's context toolbar (not owned): linked to the shown item.
    void SetContextToolbar(CContextToolbarWnd* toolbar);
    CListBox& GetTree() noexcept { return m_tree; }
    // The rectangle pages take in the explorer.
    RECT GetPageRect() const;

    // While desktops are switched on, the operations of the shown item stand as a toolbar under the info
    // bar; it is made on the first refresh that finds desktops on. Null without one.
    CContextToolbarWnd* GetContextToolbar() const noexcept { return m_pToolbar; }
    void RefreshContextToolbar();
    // Rebuilds the toolbar, shows it when it has buttons and hides it otherwise; while the gate answers
    // false it is hidden and emptied instead. With `relayout` the panes are placed again.
    void UpdateContextToolbar(bool relayout);
    // A page shown while the toolbar has buttons (desktops on, the gate open) holds the toolbar's band
    // under the info bar until another page is shown: a toolbar rebuilt for a newly focused item
    // shows in it or leaves it empty, and never moves the page under the planner. A page shown
    // without buttons holds no band; buttons made meanwhile wait for the next page.
    bool HasContextToolbarBand() const;
    void SetContextToolbarGate(std::function<bool()> gate) { m_toolbarGate = std::move(gate); }
    // Every page built so far is built again when it next shows; the active one at once.
    void InvalidateBuiltPages();
    // The pages no longer hold what they read: the hidden ones are built again when they next show, the
    // active one reads its item again and keeps its controls.
    void DeactualizePages();

    // The type folders of the project, listed in the tree after the pages: the folders' own entry,
    // "All Types", each folder and the types filed in it. No entries when the repositories define no
    // folders.
    CTypeFolderServer& GetTypeFolders() noexcept { return *m_typeFolders; }
    // Appends the context-menu commands of a tree entry; false for an entry that has none.
    bool FillEntryMenu(int entry, HMENU menu);
    // Carries out a command of the entry's context menu and lists the folders again.
    bool RunEntryCommand(int entry, UINT command);
    // Posted when types were renamed or went: the folders read again what changed and are listed again.
    static constexpr UINT types_changed_message = WM_APP + 0x2A2;

    // The page's context menu: on a field of a page generated from a type, a new page template for
    // its property; on a page made from a kept template, editing that template.
    enum : UINT { ID_NEW_PAGE_TEMPLATE = 9898, ID_EDIT_PAGE_TYPE = 9899 };
    bool FillPageMenu(HWND control, HMENU menu);
    bool RunPageCommand(UINT command, HWND control);
    // The number of the property a field of the active generated page shows; -1 for none.
    int PropertyOfControl(HWND control) const;
    // Shows the kept template the active page was made from; false when it was made from none.
    bool EditPageType();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg LRESULT OnShowRowItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTypesChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdateContextToolbar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // A tree entry of the type folders: the server's element (-1 the folders' own entry, 0 "All Types",
    // i folder i-1) and, inside a folder, the index of a filed type (-1 for the folder itself).
    struct Folder_entry {
        int element = -1;
        int type = -1;
    };
    void Place();
    // Places the panes again, the owner's too.
    void Relayout();
    int ContextToolbarHeight() const;
    // Shows the toolbar when it has buttons and the page shown holds its band, else hides it.
    void ShowContextToolbarInBand();
    void FillTree();
    void ListFolders();
    int CallFolders(int entry, unsigned long code, long id, HMENU menu);
    CDynPropertyPage* PageFor(int index);
    // The page kept under a key, made (from the template, or generated without one) when missing.
    CDynPropertyPage* PageFor(const std::string& key, const CPageTemplate* pageTemplate);
    bool Activate(CDynPropertyPage* page, int treeIndex, const std::string& name, qItem* item,
                  bool addToHistory);

    CVQSuperDoc* m_document;
    struct Page_source;
    std::unique_ptr<Page_source> m_pageSource;
    CListBox m_tree;
    CInfoBarCtrl m_infoBar;
    CInfoBarCtrl* m_pInfoBar = &m_infoBar;
    Owner_panes m_outer;
    std::vector<CPageTemplate> m_templates;
    // The item each page shows (its id, high and low word): the project, or the item that lent it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_pageItems;
    std::map<std::string, std::unique_ptr<CDynPropertyPage>> m_pages;
    CDynPropertyPage* m_active = nullptr;
    int m_activeIndex = -1;
    CExplorerHistory m_history;
    std::function<void(qItem*, int)> m_onShown;
    std::uint32_t m_projectHi = 0, m_projectLo = 0;
    // The document's folder server; a document without one (made outside the program) gets the
    // explorer's own.
    std::unique_ptr<CTypeFolderServer> m_ownTypeFolders;
    CTypeFolderServer* m_typeFolders = nullptr;
    kernel::handle_t m_typeFoldersHandle = 0; // the server may go with its document first
    int m_typesListener = 0;
    class Folder_follower;
    std::unique_ptr<Folder_follower> m_folderFollower;
    std::vector<Folder_entry> m_folderEntries;
    CFitServer m_toolbarTarget; // the shown item, for the context toolbar
    std::unique_ptr<CContextToolbarWnd> m_contextToolbar;
    CContextToolbarWnd* m_pToolbar = nullptr;
    std::function<bool()> m_toolbarGate;
    bool m_bandHeld = false;     // the page shown holds the toolbar's band
    bool m_choosingBand = false; // a page is being shown: the band follows the toolbar's buttons
    bool m_toolbarWasOn = false; // desktops on and the gate open when the toolbar was last shown
};
