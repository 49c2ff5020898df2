#include "forms/CFormsExplorer.h"

#include "controls/control_window.h"
#include "document/CRureVevDoc.h"
#include "entity_grids/CFitEntityGrid.h"
#include "forms/CContextToolbarWnd.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CInfoBarButton.h"
#include "forms/CTypeFolder.h"
#include "forms/Document_page_set.h"
#include "forms/Page_collection.h"
#include "forms/page_templates.h"

#include "figura/CursorItem.h"
#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/run_records.h"
#include "vqkernel/sensors.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

using CExplorerHistory = CFormsExplorer::CExplorerHistory;

namespace {

constexpr const char* explorer_class = "VQFormsExplorer";

} // namespace

// Follows the folders' notices for the explorer: a change (0xC000, with its request to read the rows
// again) or a removal (0x10000120) made anywhere, another window of the project say, lists the folders
// again once the notice is over.
class CFormsExplorer::Folder_follower : public CFitClient {
public:
    explicit Folder_follower(CFormsExplorer& explorer) : m_explorer(explorer) {}
    int OnRun(long code, long index, CFitFace* sender, long extra) override {
        const CPostFocusSruct* refresh = kernel::run_data<CPostFocusSruct>(extra);
        const bool changed = code == type_folders::notify_changed && refresh != nullptr &&
                             refresh->code == CPostFocusSruct::code_refresh_at;
        if ((changed || code == type_folders::notify_removed) && m_explorer.GetSafeHwnd() != nullptr) {
            m_explorer.PostMessage(types_changed_message);
            return 1;
        }
        return CFitClient::OnRun(code, index, sender, extra);
    }

private:
    CFormsExplorer& m_explorer;
};

// ---- History

qItem* CExplorerHistory::ItemOf(const Entry& e) {
    if (e.item_hi == 0)
        return nullptr;
    return qEngine_resources::instance().get_qitem(e.item_hi, e.item_lo);
}

void CExplorerHistory::Visit(const std::string& page, qItem* item) {
    Entry e{page, item != nullptr ? item->get_id_hi() : 0u, item != nullptr ? item->get_id_lo() : 0u};
    if (m_current >= 0) {
        const Entry& now = m_entries[static_cast<std::size_t>(m_current)];
        if (now.page == e.page && now.item_hi == e.item_hi && now.item_lo == e.item_lo)
            return;
    }
    m_entries.resize(static_cast<std::size_t>(m_current + 1));
    m_entries.push_back(std::move(e));
    m_current = static_cast<int>(m_entries.size()) - 1;
}

const CExplorerHistory::Entry* CExplorerHistory::Step(int direction) {
    for (int i = m_current + direction; i >= 0 && i < GetCount(); i += direction) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        // An entry of an item that is gone is passed over; one that never had an item stands.
        if (e.item_hi != 0 && ItemOf(e) == nullptr)
            continue;
        m_current = i;
        return &e;
    }
    return nullptr;
}

const CExplorerHistory::Entry* CExplorerHistory::GoBack() {
    return Step(-1);
}
const CExplorerHistory::Entry* CExplorerHistory::GoForward() {
    return Step(+1);
}

const CExplorerHistory::Entry* CExplorerHistory::GoTo(int index) {
    if (index < 0 || index >= GetCount())
        return nullptr;
    const Entry& e = m_entries[static_cast<std::size_t>(index)];
    if (e.item_hi != 0 && ItemOf(e) == nullptr)
        return nullptr;
    m_current = index;
    return &e;
}

bool CExplorerHistory::CanGoBack() const {
    for (int i = m_current - 1; i >= 0; --i)
        if (m_entries[static_cast<std::size_t>(i)].item_hi == 0 ||
            ItemOf(m_entries[static_cast<std::size_t>(i)]))
            return true;
    return false;
}

bool CExplorerHistory::CanGoForward() const {
    for (int i = m_current + 1; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].item_hi == 0 ||
            ItemOf(m_entries[static_cast<std::size_t>(i)]))
            return true;
    return false;
}

void CExplorerHistory::Prune() {
    std::vector<Entry> kept;
    int current = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        if (e.item_hi != 0 && ItemOf(e) == nullptr)
            continue;
        if (i <= m_current)
            current = static_cast<int>(kept.size());
        kept.push_back(e);
    }
    m_entries = std::move(kept);
    m_current = m_entries.empty() ? -1 : std::max(current, 0);
}

// ---- Explorer

BEGIN_MESSAGE_MAP(CFormsExplorer, Common_wnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_MESSAGE(CFitEntityGrid::show_row_item_message, OnShowRowItem)
ON_MESSAGE(CFormsExplorer::types_changed_message, OnTypesChanged)
ON_MESSAGE(CFormsExplorer::update_context_toolbar_message, OnUpdateContextToolbar)
END_MESSAGE_MAP()

// The repository's page templates as page definitions, each by the identifier it was first asked under;
// the explorer offers every page it is asked for, to be shown one at a time.
class Explorer_page_holder : public Dynamic_page_holder {
public:
    explicit Explorer_page_holder(CVQSuperDoc* document) noexcept : m_document(document) {}
    CVQSuperDoc* GetPageDocument() const override { return m_document; }
    bool GetPageInstance(std::uint64_t identifier, Dynamic_page_definition& out) const override {
        if (identifier == 0 || identifier > m_templates.size())
            return false;
        out = Dynamic_page_definition{};
        out.page = m_templates[static_cast<std::size_t>(identifier - 1)];
        return true;
    }
    std::uint64_t IdentifierOf(const CPageTemplate& page) {
        for (std::size_t i = 0; i < m_templates.size(); ++i)
            if (m_templates[i].name == page.name && m_templates[i].dialog_id == page.dialog_id)
                return i + 1;
        m_templates.push_back(page);
        return m_templates.size();
    }

private:
    CVQSuperDoc* m_document;
    std::vector<CPageTemplate> m_templates;
};

struct CFormsExplorer::Page_source {
    explicit Page_source(CVQSuperDoc* document) : holder(document), creator(tabs) {
        tabs.SetUIHolder(&holder);
        tabs.SetPageCreator(&creator);
    }
    CFitDlgTabCtrl tabs;
    Explorer_page_holder holder;
    Dynamic_page_creator creator;
};

CFormsExplorer::CFormsExplorer(CVQSuperDoc* document)
    : m_document(document), m_pageSource(std::make_unique<Page_source>(document)) {
    if (auto* project = dynamic_cast<CRureVevDoc*>(document))
        m_typeFolders = dynamic_cast<CTypeFolderServer*>(project->GetTypeFolderServer());
    if (m_typeFolders == nullptr) {
        m_ownTypeFolders = std::make_unique<CTypeFolderServer>(document);
        m_typeFolders = m_ownTypeFolders.get();
    }
    m_typeFoldersHandle = m_typeFolders->get_fit_handle();
    m_folderFollower = std::make_unique<Folder_follower>(*this);
    // Type changes may come in the middle of a load: the folders are listed again once it is over.
    m_typesListener = m_typeFolders->AddTypesChangedListener([this] {
        if (GetSafeHwnd() != nullptr)
            PostMessage(types_changed_message);
    });
}

CFormsExplorer::~CFormsExplorer() {
    if (auto* folders = dynamic_cast<CTypeFolderServer*>(CFitFace::from_fit_handle(m_typeFoldersHandle)))
        folders->RemoveTypesChangedListener(m_typesListener);
    m_active = nullptr;
    m_pages.clear();
    if (m_pToolbar != nullptr)
        m_pToolbar->link(nullptr, 0, 0);
    m_pToolbar = nullptr;
    if (m_contextToolbar != nullptr) {
        if (m_contextToolbar->GetSafeHwnd() != nullptr)
            m_contextToolbar->DestroyWindow();
        m_contextToolbar.reset();
    }
    CInfoBarCtrl::ForgetDocument(m_document);
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.DestroyWindow();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CFormsExplorer::Create(CWnd* parent, const RECT& rect, UINT id) {
    controls::register_control_class(explorer_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
    if (!CWnd::Create(explorer_class, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                       RECT{0, 0, tree_width, rect.bottom - rect.top},
                       m_outer.list_parent != nullptr ? m_outer.list_parent : this, IDC_PAGE_TREE) ||
        (!HasOwnerPanes() && !m_infoBar.Create(RECT{tree_width, 0, rect.right - rect.left, info_bar_height},
                                               this, IDC_INFO_BAR))) {
        DestroyWindow();
        return FALSE;
    }
    m_tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (const long id = CInfoBarCtrl::GetDocumentTemplate(m_document); id != 0 && !HasOwnerPanes())
        m_infoBar.ApplyTemplate(id);
    Place();
    return TRUE;
}

void CFormsExplorer::UseOwnerPanes(Owner_panes panes) {
    m_outer = std::move(panes);
    m_pInfoBar = m_outer.info_bar != nullptr ? m_outer.info_bar : &m_infoBar;
}

void CFormsExplorer::SetContextToolbar(CContextToolbarWnd* toolbar) {
    if (m_pToolbar != nullptr)
        m_pToolbar->link(nullptr, 0, 0);
    m_pToolbar = toolbar;
    if (m_pToolbar != nullptr)
        m_pToolbar->link(&m_toolbarTarget, 0, 0);
}

qItem* CFormsExplorer::GetProject() const {
    return m_projectHi != 0 ? qEngine_resources::instance().get_qitem(m_projectHi, m_projectLo) : nullptr;
}

void CFormsExplorer::SetProject(qItem* project) {
    m_projectHi = project != nullptr ? project->get_id_hi() : 0;
    m_projectLo = project != nullptr ? project->get_id_lo() : 0;
    m_templates.clear();
    m_pageItems.clear();
    if (project != nullptr) {
        // The pages the project's type offers and those other items lend it, in their order; each
        // request names its page by its dialog, and the page shows the item the request names.
        CPagesSet set;
        fill_item_pages(m_document, project, set);
        const std::vector<CPageTemplate> all = CUIStorage::instance().GetPageTemplates();
        std::set<std::pair<std::size_t, const qItem*>> listed;
        for (int i = 0; i < set.GetCount(); ++i) {
            const SPageRequestInfo& r = *set.GetPtrAt(i);
            if (r.item == nullptr || r.item->get_type() == nullptr || r.id == static_cast<std::uint64_t>(-1))
                continue;
            const std::string type = r.item->get_type()->GetName();
            for (std::size_t k = 0; k < all.size(); ++k) {
                const CPageTemplate& t = all[k];
                if (t.dialog_id != PageIdentifier2PageId(r.id) ||
                    !(t.type_name.empty() || t.type_name == type) || !listed.insert({k, r.item}).second)
                    continue;
                m_templates.push_back(t);
                m_pageItems.emplace_back(r.item->get_id_hi(), r.item->get_id_lo());
                break;
            }
        }
    }
    m_typeFolders->LoadFolders();
    ListFolders();
    if (!m_templates.empty())
        ShowPage(0, project, true);
}

void CFormsExplorer::ListFolders() {
    m_folderEntries.clear();
    // The follower hears the server and every folder listed, and no other.
    m_folderFollower = std::make_unique<Folder_follower>(*this);
    m_folderFollower->link(m_typeFolders, 0, 0);
    for (int i = 0; i < m_typeFolders->GetFolderCount(); ++i)
        m_folderFollower->link(m_typeFolders->GetFolder(i), 0, i + 1);
    if (qEngine_resources::instance().get_qtype(type_folders::folder_type) != nullptr) {
        m_folderEntries.push_back({-1, -1});
        for (int element = 0; element < m_typeFolders->GetPropertiesCount(); ++element) {
            m_folderEntries.push_back({element, -1});
            if (const CTypeFolder* folder = m_typeFolders->GetFolder(element - 1))
                for (int type = 0; type < folder->GetPropertiesCount(); ++type)
                    m_folderEntries.push_back({element, type});
        }
    }
    FillTree();
}

void CFormsExplorer::FillTree() {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    const int selected = m_tree.GetCurSel();
    m_tree.ResetContent();
    for (const std::string& text : GetTreeTexts())
        m_tree.AddString(text.c_str());
    m_tree.SetCurSel(selected < m_tree.GetCount() ? selected : -1);
}

std::vector<std::string> CFormsExplorer::GetTreeTexts() const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < m_templates.size(); ++i)
        texts.push_back(i == 0 ? m_templates[i].name : "    " + m_templates[i].name);
    for (const Folder_entry& e : m_folderEntries) {
        variant label;
        if (e.element < 0)
            texts.emplace_back("Type Folders");
        else if (e.type < 0 && m_typeFolders->GetElementData(label, type_folders::data_text, e.element))
            texts.push_back("    " + label.ToString().str());
        else if (CTypeFolder* folder = m_typeFolders->GetFolder(e.element - 1);
                 folder != nullptr && folder->GetElementData(label, type_folders::data_text, e.type))
            texts.push_back("        " + label.ToString().str());
        else
            texts.emplace_back();
    }
    return texts;
}

int CFormsExplorer::CallFolders(int entry, unsigned long code, long id, HMENU menu) {
    const int k = entry - GetPageCount();
    if (k < 0 || k >= static_cast<int>(m_folderEntries.size()))
        return 0;
    const Folder_entry e = m_folderEntries[static_cast<std::size_t>(k)];
    type_folders::Menu_record record{0, menu};
    if (e.type < 0) {
        int element = e.element;
        void* cell = &element;
        return m_typeFolders->OnServerCall(code, id, &record, &cell);
    }
    CTypeFolder* folder = m_typeFolders->GetFolder(e.element - 1);
    int type = e.type;
    void* cell = &type;
    return folder != nullptr ? folder->OnServerCall(code, id, &record, &cell) : 0;
}

LRESULT CFormsExplorer::OnTypesChanged(WPARAM, LPARAM) {
    // A notice posted as the document went finds its server gone.
    if (CFitFace::from_fit_handle(m_typeFoldersHandle) == nullptr)
        return 0;
    m_typeFolders->OnShuttingDown(-2);
    ListFolders();
    return 0;
}

bool CFormsExplorer::FillEntryMenu(int entry, HMENU menu) {
    return CallFolders(entry, type_folders::request_fill_menu, 1, menu) != 0 && ::GetMenuItemCount(menu) > 0;
}

bool CFormsExplorer::RunEntryCommand(int entry, UINT command) {
    const bool done =
        CallFolders(entry, type_folders::request_command, static_cast<long>(command), nullptr) != 0;
    ListFolders();
    return done;
}

int CFormsExplorer::PropertyOfControl(HWND control) const {
    if (m_active == nullptr || !m_active->IsGenerated() || control == nullptr)
        return -1;
    qItem* item = m_active->GetItem();
    const qType* type = item != nullptr ? item->get_type() : nullptr;
    const CDynControlsBuilder& builder = m_active->GetBuilder();
    std::string name;
    for (int i = 0; i < builder.GetControlCount() && name.empty(); ++i)
        if (CWnd* w = builder.GetControl(i); w != nullptr && w->GetSafeHwnd() == control)
            name = builder.GetControlInfo(i)->name;
    if (type == nullptr || name.empty())
        return -1;
    for (int no = 0; no < type->get_members_count(); ++no) {
        CControlDef field;
        if (const qMember* m = type->get_member(no);
            m != nullptr && page_templates::property_field(*m, field) && field.name == name)
            return no;
    }
    return -1;
}

bool CFormsExplorer::EditPageType() {
    if (m_active == nullptr || m_active->GetDialogId() <= 0)
        return false;
    qItem* pageType = CUIStorage::FindTemplateItem(m_active->GetDialogId());
    return pageType != nullptr && ShowItem(pageType);
}

bool CFormsExplorer::FillPageMenu(HWND control, HMENU menu) {
    if (const int no = PropertyOfControl(control); no >= 0) {
        const std::string text =
            "Nuova pagina per \"" + m_active->GetItem()->get_type()->get_member(no)->name + "\"";
        ::AppendMenuA(menu, MF_STRING, ID_NEW_PAGE_TEMPLATE, text.c_str());
    }
    if (m_active != nullptr && m_active->GetDialogId() > 0 &&
        CUIStorage::FindTemplateItem(m_active->GetDialogId()) != nullptr)
        ::AppendMenuA(menu, MF_STRING, ID_EDIT_PAGE_TYPE, "Edit page type");
    return ::GetMenuItemCount(menu) > 0;
}

bool CFormsExplorer::RunPageCommand(UINT command, HWND control) {
    if (command == ID_EDIT_PAGE_TYPE)
        return EditPageType();
    if (command != ID_NEW_PAGE_TEMPLATE)
        return false;
    const int no = PropertyOfControl(control);
    if (no < 0)
        return false;
    CDynPropertyPage::GetPageTemplateId(m_active->GetItem()->get_type(), no);
    return true;
}

void CFormsExplorer::OnContextMenu(CWnd* pWnd, CPoint pos) {
    HWND page = m_active != nullptr ? m_active->GetSafeHwnd() : nullptr;
    HWND clicked = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    if (page != nullptr && clicked != nullptr && (clicked == page || ::IsChild(page, clicked))) {
        HMENU menu = ::CreatePopupMenu();
        if (menu == nullptr)
            return;
        if (pos.x == -1 && pos.y == -1) {
            RECT r{};
            ::GetWindowRect(clicked, &r);
            pos = CPoint(r.left + 8, r.top + 8);
        }
        UINT command = 0;
        if (FillPageMenu(clicked, menu))
            command = static_cast<UINT>(::TrackPopupMenu(
                menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, nullptr));
        ::DestroyMenu(menu);
        if (command != 0)
            RunPageCommand(command, clicked);
        return;
    }
    if (pWnd == nullptr || pWnd->GetSafeHwnd() != m_tree.GetSafeHwnd())
        return;
    int entry = m_tree.GetCurSel();
    // From the mouse, the entry under it; from the keyboard (-1, -1), the selected one.
    if (pos.x != -1 || pos.y != -1) {
        POINT at{pos.x, pos.y};
        ::ScreenToClient(m_tree.GetSafeHwnd(), &at);
        const LRESULT hit = ::SendMessageA(m_tree.GetSafeHwnd(), LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
        if (HIWORD(hit) != 0)
            return;
        entry = LOWORD(hit);
        m_tree.SetCurSel(entry);
    } else {
        RECT r{};
        ::GetWindowRect(m_tree.GetSafeHwnd(), &r);
        pos = CPoint(r.left + 8, r.top + 8);
    }
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr)
        return;
    UINT command = 0;
    if (FillEntryMenu(entry, menu)) {
        // A type's operations may leave separators at an end or in pairs: they go before it shows.
        CVQMenu tidy;
        tidy.Attach(menu);
        tidy.CheckMenu(0);
        tidy.Detach();
        command = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON,
                                                     pos.x, pos.y, 0, m_hWnd, nullptr));
    }
    ::DestroyMenu(menu);
    if (command != 0)
        RunEntryCommand(entry, command);
}

LRESULT CFormsExplorer::OnShowRowItem(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<qItem*>(lParam);
    // Only a row of a page shown here is shown on its own page.
    return item != nullptr && m_active != nullptr && ShowItem(item) ? 1 : 0;
}

RECT CFormsExplorer::GetPageRect() const {
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    // A hidden info bar leaves its height to the page; the owner's panes stand outside this window.
    const HWND bar = HasOwnerPanes() ? nullptr : m_infoBar.GetSafeHwnd();
    LONG top = HasOwnerPanes() || (bar != nullptr && (::GetWindowLongPtrA(bar, GWL_STYLE) & WS_VISIBLE) == 0)
                   ? 0
                   : info_bar_height + 2;
    if (!HasOwnerPanes())
        top += ContextToolbarHeight();
    const LONG left = m_outer.list_parent != nullptr ? 0 : tree_width + 2;
    return RECT{left, top, std::max<LONG>(client.right, left), std::max<LONG>(client.bottom, top)};
}

CDynPropertyPage* CFormsExplorer::GetPage(const std::string& name) const {
    const auto it = m_pages.find(name);
    return it != m_pages.end() ? it->second.get() : nullptr;
}

CDynPropertyPage* CFormsExplorer::PageFor(int index) {
    const CPageTemplate& t = m_templates[static_cast<std::size_t>(index)];
    return PageFor(t.name, &t);
}

CFitDlgTabCtrl& CFormsExplorer::GetPageTabs() const noexcept {
    return m_pageSource->tabs;
}

CDynPropertyPage* CFormsExplorer::PageFor(const std::string& key, const CPageTemplate* pageTemplate) {
    auto& page = m_pages[key];
    if (!page) {
        if (pageTemplate != nullptr) {
            // A repository page comes from the tab control's page creator; the explorer shows its
            // run-time page by itself.
            Page_source& source = *m_pageSource;
            CString caption;
            std::unique_ptr<CVQPage> made(
                source.tabs.GetPageCreator()->CreatePage(source.holder.IdentifierOf(*pageTemplate), caption));
            auto* host = dynamic_cast<CEntitySheetPage*>(made.get());
            if (host == nullptr) {
                m_pages.erase(key);
                return nullptr;
            }
            page = host->MakeRunTimePage();
        } else {
            page = std::make_unique<CDynPropertyPage>(m_document);
            // A page generated from a type works with the user-interface server as the others do.
            page->GetBuilder().SetWorksWithUIServer(true);
        }
        // The rows a page's grids open are shown here.
        page->GetBuilder().SetNavigationViewer(GetSafeHwnd());
        if (GetSafeHwnd() != nullptr &&
            !page->Create(this, GetPageRect(), IDC_PAGE + static_cast<UINT>(m_pages.size()))) {
            m_pages.erase(key);
            return nullptr;
        }
    }
    return page.get();
}

bool CFormsExplorer::Activate(CDynPropertyPage* page, int treeIndex, const std::string& name, qItem* item,
                              bool addToHistory) {
    if (page == nullptr)
        return false;
    // Leaving the page shown (or its item) needs its consent: its grids give up their focused rows.
    if (m_active != nullptr && (m_active != page || m_active->GetItem() != item) && !m_active->CanUnlink())
        return false;
    if (m_active != nullptr && m_active != page)
        m_active->OnKillActive();
    m_active = page;
    m_activeIndex = treeIndex;
    if (page->GetSafeHwnd() != nullptr) {
        const RECT r = GetPageRect();
        ::MoveWindow(page->GetSafeHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    page->SetItem(item);
    page->OnSetActive();
    if (addToHistory)
        m_history.Visit(name, item);
    m_pInfoBar->SetShownItem(item);
    m_toolbarTarget.SetServerItem(item);
    // The page shown anew holds a band for the toolbar when the toolbar has buttons now.
    m_choosingBand = true;
    RefreshContextToolbar();
    m_choosingBand = false;
    if (m_tree.GetSafeHwnd() != nullptr && m_tree.GetCurSel() != treeIndex)
        m_tree.SetCurSel(treeIndex);
    if (addToHistory && m_onShown)
        m_onShown(item, treeIndex);
    return true;
}

bool CFormsExplorer::ShowPage(int index, qItem* item, bool addToHistory) {
    if (index < 0 || index >= GetPageCount())
        return false;
    if (item == nullptr && static_cast<std::size_t>(index) < m_pageItems.size()) {
        const auto& [hi, lo] = m_pageItems[static_cast<std::size_t>(index)];
        item = qEngine_resources::instance().get_qitem(hi, lo);
    }
    if (item == nullptr)
        item = GetProject();
    return Activate(PageFor(index), index, m_templates[static_cast<std::size_t>(index)].name, item,
                    addToHistory);
}

bool CFormsExplorer::ShowPage(const std::string& name, qItem* item, bool addToHistory) {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_templates[static_cast<std::size_t>(i)].name == name)
            return ShowPage(i, item, addToHistory);
    return item != nullptr && item != GetProject() && ShowItem(item, addToHistory);
}

bool CFormsExplorer::ShowDialogPage(std::int32_t dialogId, qItem* item) {
    if (dialogId <= 0)
        return false;
    if (item == nullptr)
        item = GetProject();
    if (m_active != nullptr && m_active->GetDialogId() == dialogId && m_active->GetItem() == item)
        return true;
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_templates[static_cast<std::size_t>(i)].dialog_id == dialogId)
            return ShowPage(i, item, false);
    qType* type = item != nullptr ? item->get_type() : nullptr;
    if (type == nullptr)
        return false;
    for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates())
        if (t.dialog_id == dialogId && t.type_name == type->GetName())
            return Activate(PageFor(t.name, &t), -1, t.name, item, false);
    return false;
}

bool CFormsExplorer::ShowItem(qItem* item, bool addToHistory) {
    qType* type = item != nullptr ? item->get_type() : nullptr;
    if (type == nullptr)
        return false;
    if (item == GetProject())
        return ShowPage(0, item, addToHistory);
    for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates())
        if (t.type_name == type->GetName())
            return Activate(PageFor(t.name, &t), -1, t.name, item, addToHistory);
    // Generated pages are kept apart from the repository's, whose names they may share.
    return Activate(PageFor("\x01" + type->GetName(), nullptr), -1, type->GetName(), item, addToHistory);
}

bool CFormsExplorer::GoBack() {
    const CExplorerHistory::Entry* e = m_history.GoBack();
    return e != nullptr && ShowPage(e->page, CExplorerHistory::ItemOf(*e), false);
}

bool CFormsExplorer::GoForward() {
    const CExplorerHistory::Entry* e = m_history.GoForward();
    return e != nullptr && ShowPage(e->page, CExplorerHistory::ItemOf(*e), false);
}

BOOL CFormsExplorer::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == ID_EDIT_PAGE_TYPE && lParam == 0) {
        EditPageType();
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_PAGE_TREE && HIWORD(wParam) == LBN_SELCHANGE) {
        const int sel = m_tree.GetCurSel();
        // The type folders' entries have their context menus only.
        if (sel >= 0 && sel < GetPageCount() && sel != m_activeIndex)
            ShowPage(sel, nullptr, true);
        return TRUE;
    }
    return Common_wnd::OnCommand(wParam, lParam);
}

void CFormsExplorer::Place() {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (m_tree.GetSafeHwnd() != nullptr && m_outer.list_parent == nullptr)
        ::MoveWindow(m_tree.GetSafeHwnd(), 0, 0, tree_width, client.bottom, TRUE);
    if (!HasOwnerPanes() && m_infoBar.GetSafeHwnd() != nullptr)
        ::MoveWindow(m_infoBar.GetSafeHwnd(), tree_width + 2, 0,
                     std::max<LONG>(0, client.right - tree_width - 2), info_bar_height, TRUE);
    // The context toolbar stands right under the info bar, as wide as it.
    if (const int height = HasOwnerPanes() ? 0 : ContextToolbarHeight(); height > 0) {
        const HWND bar = m_infoBar.GetSafeHwnd();
        const LONG top = bar != nullptr && (::GetWindowLongPtrA(bar, GWL_STYLE) & WS_VISIBLE) == 0
                             ? 0
                             : info_bar_height + 2;
        ::MoveWindow(m_pToolbar->GetSafeHwnd(), tree_width + 2, top,
                     std::max<LONG>(0, client.right - tree_width - 2), height, TRUE);
    }
    if (m_active != nullptr && m_active->GetSafeHwnd() != nullptr) {
        const RECT r = GetPageRect();
        ::MoveWindow(m_active->GetSafeHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

bool CFormsExplorer::HasContextToolbarBand() const {
    return m_bandHeld && m_active != nullptr && m_pToolbar != nullptr &&
           m_pToolbar->GetSafeHwnd() != nullptr && CInfoBarButton::DesktopsEnabled() &&
           (!m_toolbarGate || m_toolbarGate());
}

void CFormsExplorer::ShowContextToolbarInBand() {
    const HWND toolbar = m_pToolbar != nullptr ? m_pToolbar->GetSafeHwnd() : nullptr;
    if (toolbar == nullptr)
        return;
    const bool on = CInfoBarButton::DesktopsEnabled() && (!m_toolbarGate || m_toolbarGate());
    const bool buttons = m_pToolbar->GetButtonCount() > 0;
    // The band is chosen when a page is shown and when the toolbar comes on (desktops or its gate).
    if (m_choosingBand || m_active == nullptr || !on || !m_toolbarWasOn)
        m_bandHeld = on && buttons;
    m_toolbarWasOn = on;
    // Without a band the buttons wait for the next page shown: they never push the page down.
    ::ShowWindow(toolbar, on && buttons && m_bandHeld ? SW_SHOW : SW_HIDE);
}

int CFormsExplorer::ContextToolbarHeight() const {
    const HWND toolbar = m_pToolbar != nullptr ? m_pToolbar->GetSafeHwnd() : nullptr;
    if (toolbar == nullptr ||
        (!HasContextToolbarBand() && (::GetWindowLongPtrA(toolbar, GWL_STYLE) & WS_VISIBLE) == 0))
        return 0;
    return m_pToolbar->GetStyleEx() & CContextToolbarWnd::style_etched ? context_toolbar_etched_height
                                                                       : context_toolbar_height;
}

void CFormsExplorer::RefreshContextToolbar() {
    if (m_hWnd == nullptr || !CInfoBarButton::DesktopsEnabled())
        return;
    if (m_pToolbar == nullptr && HasOwnerPanes()) {
        // The owner makes it, and hands it over.
        if (m_outer.make_toolbar)
            m_outer.make_toolbar();
        if (m_pToolbar == nullptr)
            return;
    }
    if (m_pToolbar == nullptr) {
        auto toolbar = std::make_unique<CContextToolbarWnd>();
        toolbar->SetStyleEx(CContextToolbarWnd::style_etched);
        toolbar->SetDocument(m_document);
        if (!toolbar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, IDC_CONTEXT_TOOLBAR))
            return;
        ::ShowWindow(toolbar->GetSafeHwnd(), SW_HIDE);
        m_contextToolbar = std::move(toolbar);
        SetContextToolbar(m_contextToolbar.get());
        // It offers what the focused item offers, and follows it as the kernel activates another.
        CursorItem::AddObserver(m_document, m_contextToolbar.get());
    }
    UpdateContextToolbar(true);
}

void CFormsExplorer::UpdateContextToolbar(bool relayout) {
    if (m_pToolbar == nullptr || m_pToolbar->GetSafeHwnd() == nullptr)
        return;
    const HWND toolbar = m_pToolbar->GetSafeHwnd();
    // A hidden toolbar only notes the rebuilds its data asks for.
    const bool open = !m_toolbarGate || m_toolbarGate();
    m_pToolbar->SetActive(CInfoBarButton::DesktopsEnabled() && open);
    if (!CInfoBarButton::DesktopsEnabled()) {
        ::ShowWindow(toolbar, SW_HIDE);
    } else if (!open) {
        ::ShowWindow(toolbar, SW_HIDE);
        m_pToolbar->Clear();
    } else {
        // Laid out at its width before it rebuilds, so that its rows break where they will show.
        RECT client{};
        ::GetClientRect(HasOwnerPanes() ? ::GetParent(m_hWnd) : m_hWnd, &client);
        ::SetWindowPos(toolbar, nullptr, 0, 0, std::max<LONG>(0, client.right - tree_width - 2),
                       context_toolbar_etched_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_pToolbar->Rebuild(true, false);
        ShowContextToolbarInBand();
    }
    // The band keeps its height while the page is shown: placed again, the page stays where it is.
    if (relayout)
        Relayout();
}

LRESULT CFormsExplorer::OnUpdateContextToolbar(WPARAM, LPARAM) {
    // The toolbar rebuilt itself for a newly focused item: it shows in the band of the page shown while
    // desktops are on and it has buttons; the page keeps its place under the planner.
    ShowContextToolbarInBand();
    Relayout();
    return 1;
}

void CFormsExplorer::Relayout() {
    Place();
    if (HasOwnerPanes() && m_outer.relayout)
        m_outer.relayout();
}

void CFormsExplorer::InvalidateBuiltPages() {
    for (auto& [name, page] : m_pages)
        if (page != nullptr && page.get() != m_active)
            page->ResetPage();
    if (m_active != nullptr && m_active->IsBuilt())
        m_active->Rebuild();
}

void CFormsExplorer::DeactualizePages() {
    for (auto& [name, page] : m_pages)
        if (page != nullptr && page.get() != m_active)
            page->ResetPage();
    if (m_active != nullptr)
        m_active->GetPageServer().refresh_clients(-1, &m_active->GetPageServer());
}

void CFormsExplorer::OnSize(UINT, int, int) {
    Place();
}

BOOL CFormsExplorer::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CFormsExplorer::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(paint.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
}
