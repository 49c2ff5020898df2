#include "shell/CVQPropertyExplorer.h"

#include "shell/CDesktopManager.h"

#include "document/CRureVevDoc.h"
#include "document/pending_edits.h"
#include "entity_grids/CSuperExplorerIF.h"
#include "forms/CFormsExplorer.h"
#include "shell/CRureVevView.h"

#include "mfc/afx_app.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_doc.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

using CVQExplorerServer = CVQPropertyExplorer::CVQExplorerServer;

int CVQExplorerServer::CallServer(long code, long id, void* arg, void** out, long stamp, long a, long b) {
    switch (code) {
    case CVQPropertyExplorer::call_frame_query:
        if (out == nullptr)
            return 0;
        *out = static_cast<CFitClient*>(this);
        return 1;
    case CVQPropertyExplorer::call_active_page:
        if (out != nullptr)
            *out = static_cast<CFitFace*>(m_owner.GetActivePage());
        return 1;
    case CVQPropertyExplorer::call_explore_item:
        return m_owner.ExploreChosenItem(static_cast<qItem*>(arg)) ? 1 : 0;
    case CVQPropertyExplorer::call_show_properties:
    case CVQPropertyExplorer::call_show_properties | 1:
        m_owner.ShowItemProperties(static_cast<qItem*>(arg));
        return 1;
    case CVQPropertyExplorer::call_document:
    case CVQPropertyExplorer::call_explorer:
    case CVQPropertyExplorer::call_explorer_too:
    case CVQPropertyExplorer::call_doc_port:
        if (out == nullptr)
            return 0;
        if (code == CVQPropertyExplorer::call_document)
            *out = m_owner.GetDocument();
        else if (code == CVQPropertyExplorer::call_doc_port)
            *out = m_owner.GetDocPort();
        else
            *out = &m_owner;
        return 1;
    case CVQPropertyExplorer::call_find_visible_page: {
        const auto* name = static_cast<const std::string*>(arg);
        CVQExplorerPage* page = name != nullptr ? m_owner.FindVisiblePage(*name) : nullptr;
        if (out != nullptr)
            *out = static_cast<CFitFace*>(page);
        return page != nullptr ? 1 : 0;
    }
    default:
        return CFitServer::CallServer(code, id, arg, out, stamp, a, b);
    }
}

CFitClient* ask_frame_property_explorer(CWnd* window) {
    CVQPropertyExplorer* explorer = property_explorer_of_window(window);
    if (explorer == nullptr)
        return nullptr;
    // The output word holds the asking window on entry; only an answer replaces it.
    void* answer = window;
    if (explorer->GetDataServer().CallServer(CVQPropertyExplorer::call_frame_query, 0, nullptr, &answer, 0, 0,
                                             0) == 0)
        return nullptr;
    return static_cast<CFitClient*>(answer);
}

CFitClient* ask_frame_property_explorer(CDocument* document) {
    if (document == nullptr)
        return nullptr;
    POSITION pos = document->GetFirstViewPosition();
    while (pos != nullptr)
        if (auto* view = dynamic_cast<CRureVevView*>(document->GetNextView(pos)))
            return ask_frame_property_explorer(static_cast<CWnd*>(view));
    return nullptr;
}

qItem* ask_frame_explored_item(CWnd* window) {
    CFitClient* explorer = ask_frame_property_explorer(window);
    // "self" of a server is the item it stands for; of a plain client, its evaluator's item.
    qItem* item = nullptr;
    if (auto* server = dynamic_cast<CFitServer*>(explorer))
        item = server->GetServerItem();
    else if (explorer != nullptr)
        item = explorer->GetEvaluatorItem();
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

IMPLEMENT_DYNAMIC(CVQPropertyExplorer, CVQBar)

BEGIN_MESSAGE_MAP(CVQPropertyExplorer, CVQBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// The explorers alive: the last one to close keeps whether the item tree was shown.
int g_explorers = 0;
} // namespace

CVQPropertyExplorer::CVQPropertyExplorer(CVQSuperDoc* pDocument)
    : m_pDocument(pDocument), m_server(*this), m_treeGrid(std::make_unique<CSuperGrid>()),
      m_treeFactory(std::make_unique<CSuperExplorerIF>()) {
    m_history.SetDocument(pDocument);
    ++g_explorers;
    // The tree's factory: focus goes to the port's items, whatever row shows them; tree cells with
    // their lines.
    m_treeFactory->SetFocusVirtual(true);
    m_treeFactory->SetDocPortMode(0);
    m_treeFactory->SetOptions(CSuperExplorerIF::option_tree_0x10, true);
    // A tree lists items; it has no empty row for a new one.
    m_treeFactory->SetPlaceholderRow(false);
}

CVQPropertyExplorer::~CVQPropertyExplorer() {
    // Where the tree may not be shown its hidden state is no choice of the user's: it is not kept.
    if (--g_explorers == 0 && m_treeControl.GetSafeHwnd() != nullptr && IsItemTreeAllowed())
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileInt(tree_shown_section, tree_shown_setting, m_bShowItemTree ? 1 : 0);
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        m_treeControl.ReleaseGrid();
        m_treeControl.DestroyWindow();
    }
    m_treeGrid->SetOwnerServer(nullptr, false);
    if (m_treeGrid->GetSafeHwnd() != nullptr)
        m_treeGrid->DestroyWindow();
    m_treeFactory->SetDocPort(nullptr);
    m_forms.reset();
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.DestroyWindow();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQPropertyExplorer::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle) {
    if (!CVQBar::Create(pParentWnd, lpszTitle, nID, dwStyle))
        return FALSE;
    const CRect inside = GetInsideRect();
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, inside, this,
                       IDC_DOCUMENT_TREE)) {
        DestroyWindow();
        return FALSE;
    }
    // The tree is always built; the setting only decides whether it may be shown.
    {
        if (!m_treeControl.Create(item_tree_name, WS_CHILD | WS_TABSTOP, CRect(0, 0, 0, 0), this, IDC_ITEM_TREE) ||
            !m_treeControl.InitGrid(m_treeFactory.get(), m_treeGrid.get())) {
            DestroyWindow();
            return FALSE;
        }
        m_treeGrid->SetRowSize(-1, tree_row_height);
        // The user's choice in the tree comes to the explorer.
        m_treeGrid->SetOwnerServer(&m_server, true);
        CWinApp* app = AfxGetApp();
        m_bShowItemTree = app == nullptr || app->GetProfileInt(tree_shown_section, tree_shown_setting, 1) != 0;
        ShowItemTree(m_bShowItemTree);
    }
    PlaceChildren();
    return TRUE;
}

bool CVQPropertyExplorer::IsItemTreeAllowed() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->GetProfileInt("", tree_allowed_setting, 0) != 0;
}

void CVQPropertyExplorer::ShowItemTree(bool bShow) {
    if (!IsItemTreeAllowed() || m_treeControl.GetSafeHwnd() == nullptr) {
        m_bShowItemTree = false;
        return;
    }
    const bool was = (m_treeControl.GetStyle() & WS_VISIBLE) != 0;
    m_bShowItemTree = bShow;
    m_treeControl.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (was != bShow && !IsFloating()) {
        // The bar grows by the tree's room, or gives it back: the pages keep their width.
        const int room = m_nTreeWidth + tree_gap;
        const CSize docked = GetDockedSize(FALSE);
        SetDockedSize(
            FALSE, CSize(std::max(0, static_cast<int>(docked.cx) + (bShow ? room : -room)), docked.cy), TRUE);
        if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
            frame->RecalcLayout();
    }
    PlaceChildren();
    Invalidate();
}

void CVQPropertyExplorer::OnToggleTree() {
    ShowItemTree(!m_bShowItemTree);
}

bool CVQPropertyExplorer::ExploreChosenItem(qItem* pItem) {
    if (pItem == nullptr || pItem->is_deleted())
        return false;
    // The item on show is not explored again.
    if (pItem == GetExploredItem())
        return true;
    if (CFormsExplorer* forms = GetFormsExplorer()) {
        ExploreItem(0, pItem, 0);
        // The pages show the item and record the step.
        forms->ShowItem(pItem, true);
    } else {
        ExploreItem(0, pItem, 1);
    }
    return true;
}

CRect CVQPropertyExplorer::GetSplitterRect() const {
    if (!m_bShowItemTree || m_treeControl.GetSafeHwnd() == nullptr)
        return CRect(0, 0, 0, 0);
    const CRect inside = GetInsideRect();
    const int x = inside.left + m_nTreeWidth + 3;
    return CRect(x, inside.top, x + 4, inside.bottom);
}

void CVQPropertyExplorer::PlaceChildren() {
    if (GetSafeHwnd() == nullptr)
        return;
    const CRect inside = GetInsideRect();
    int x0 = 0;
    if (m_bShowItemTree && m_treeControl.GetSafeHwnd() != nullptr) {
        m_treeControl.MoveWindow(inside.left, inside.top, m_nTreeWidth, inside.Height(), TRUE);
        // The tree's one column fills the tree beside the scroll bar.
        m_treeGrid->SetColSize(0, std::max(20, m_nTreeWidth - ::GetSystemMetrics(SM_CXVSCROLL) - 4));
        x0 = m_nTreeWidth + tree_gap;
    }
    const int width = std::max(0, static_cast<int>(inside.Width()) - x0);
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.MoveWindow(inside.left + x0, inside.top, width, inside.Height(), TRUE);
    if (m_forms != nullptr && m_forms->GetSafeHwnd() != nullptr)
        m_forms->MoveWindow(inside.left + x0, inside.top, width, inside.Height(), TRUE);
}

void CVQPropertyExplorer::ActualizeBar(int nFlags) {
    CVQBar::ActualizeBar(nFlags);
    // The bar puts its first child over the whole inside; the tree takes its part again.
    if (m_treeControl.GetSafeHwnd() != nullptr)
        PlaceChildren();
}

void CVQPropertyExplorer::PaintSplitter() {
    const CRect r = GetSplitterRect();
    if (r.IsRectEmpty())
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr)
        return;
    auto fill = [dc](int x, int y, int w, int h, HBRUSH brush) {
        const RECT part{x, y, x + w, y + h};
        ::FillRect(dc, &part, brush);
    };
    HBRUSH light = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    const int height = r.Height();
    fill(r.left, r.top, 1, height, light);
    fill(r.left, r.top, 4, 1, light);
    fill(r.left + 3, r.top, 1, height, shadow);
    fill(r.left + 4, r.top, 1, height, black);
    fill(r.left, r.bottom - 1, 4, 1, black);
    ::ReleaseDC(m_hWnd, dc);
}

bool CVQPropertyExplorer::OnSplitterMouse(UINT message, WPARAM, LPARAM lParam) {
    const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    const CRect splitter = GetSplitterRect();
    switch (message) {
    case WM_LBUTTONDOWN:
        if (splitter.IsRectEmpty() || !splitter.PtInRect(at))
            return false;
        ::SetCapture(m_hWnd);
        m_bTracking = true;
        m_nTrackStartX = m_nTrackX = splitter.left;
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
        return true;
    case WM_MOUSEMOVE: {
        if (!m_bTracking) {
            if (splitter.IsRectEmpty() || !splitter.PtInRect(at))
                return false;
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
            return true;
        }
        const CRect inside = GetInsideRect();
        const int x = std::clamp(static_cast<int>(at.x), static_cast<int>(inside.left) + 5,
                                 static_cast<int>(inside.right) - 5);
        // The splitter's middle follows the pointer.
        m_nTrackX = x - 2;
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
        return true;
    }
    case WM_LBUTTONUP:
        if (!m_bTracking)
            return false;
        m_bTracking = false;
        ::ReleaseCapture();
        m_nTreeWidth = std::max(0, m_nTreeWidth + m_nTrackX - m_nTrackStartX);
        PlaceChildren();
        Invalidate();
        return true;
    case WM_CAPTURECHANGED:
        m_bTracking = false;
        return false;
    default:
        return false;
    }
}

LRESULT CVQPropertyExplorer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KICKIDLE:
        // Idle work goes on while a modal loop runs in the bar.
        if (CWinApp* app = AfxGetApp())
            app->OnIdle(0);
        return 0;
    case msg_ignored:
        return 0;
    case msg_update_context_toolbar:
        if (CFormsExplorer* forms = GetFormsExplorer())
            forms->UpdateContextToolbar(true);
        return 1;
    case WM_LBUTTONDOWN: {
        // Ctrl+click goes forward through the history, Ctrl+Shift+click back; the splitter comes first.
        // A plain click elsewhere does nothing, but on the bar's grip, which drags the bar.
        const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (GetSplitterRect().PtInRect(at))
            break;
        if ((wParam & MK_CONTROL) != 0) {
            m_server.SetData((wParam & MK_SHIFT) != 0 ? data_go_back : data_go_forward, variant(1L));
            return 0;
        }
        if (!IsDragArea(at))
            return 0;
        break;
    }
    default:
        break;
    }
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == ID_TOGGLE_TREE && lParam == 0) {
                OnToggleTree();
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (OnSplitterMouse(message, wParam, lParam))
                return 0;
            break;
        case WM_SETCURSOR:
            // The cursor chosen on the last move over the splitter stays.
            if (m_bTracking)
                return TRUE;
            break;
        case WM_PAINT: {
            const LRESULT done = CVQBar::WindowProc(message, wParam, lParam);
            PaintSplitter();
            return done;
        }
        default:
            break;
        }
    }
    return CVQBar::WindowProc(message, wParam, lParam);
}

void CVQPropertyExplorer::OnSize(UINT nType, int cx, int cy) {
    CVQBar::OnSize(nType, cx, cy);
    PlaceChildren();
}

void CVQPropertyExplorer::OnInit(int, int) {
    if (m_bInitialised)
        return;
    m_bInitialised = TRUE;
    FillTree();
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->OnUpdateFrameTitle(TRUE);
}

void CVQPropertyExplorer::AttachItemTree() {
    if (m_treeControl.GetSafeHwnd() == nullptr)
        return;
    auto* project_doc = dynamic_cast<CRureVevDoc*>(m_pDocument);
    qItem* root = project_doc != nullptr ? project_doc->GetProjectItem() : nullptr;
    if (m_docPort == nullptr)
        m_docPort = std::make_unique<CSuperDocPort>(m_pDocument);
    if (m_docPort->GetRootItem() != root) {
        // The project on top, its own items open below it.
        m_docPort->SetRootItem(root, true);
        m_docPort->SetExpandLevel(1);
    }
    if (m_treeFactory->GetDocPort() != m_docPort.get())
        m_treeFactory->SetDocPort(m_docPort.get());
    m_treeFactory->OnDocPortChange(true, nullptr);
    m_treeGrid->RereadRows(-1, 1, 1);
}

void CVQPropertyExplorer::ExploreItem(int, qItem* pItem, int bAddToHistory) {
    // The user stays on a page that may not be left.
    if (!CanLeavePages())
        return;
    if (bAddToHistory && pItem != nullptr)
        m_history.Visit(pItem, GetActivePageId(), false);
    // What is typed in the pages reaches the kernel before they show another item.
    flush_all_edited_data(8);
    m_server.SetServerItem(pItem);
    for (const auto& page : m_pages)
        page->SetSinglePageServer(pItem);
    m_strCaption = pItem != nullptr && pItem->get_type() != nullptr
                       ? CString(pItem->get_type()->GetName().c_str())
                       : CString();
    // The pages show the new item: every client of the explorer refreshes; the context toolbar shows
    // the item's operations.
    m_server.refresh_clients(-1, &m_server);
    if (CFormsExplorer* forms = GetFormsExplorer())
        forms->UpdateContextToolbar(true);
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
        frame->OnUpdateFrameTitle(TRUE);
}

void CVQPropertyExplorer::OnItemShown(qItem* pItem, int nTreeIndex) {
    if (m_bNavigating || pItem == nullptr)
        return;
    const CHistory::CHistoryState* current = m_history.FindEntryById(m_history.GetCurrentEntryId());
    // Another page of the item on screen is no new step: the entry only remembers the page.
    if (current == nullptr || current->GetKernelItem() != pItem)
        m_history.Visit(pItem, current != nullptr ? current->page_id : 0, true);
    // The entry is shown again on the page the user leaves it on.
    m_history.SetCurrentEntryPage(nTreeIndex + 1);
    g_DesktopManager.OnItemExplored();
}

void CVQPropertyExplorer::GoToHistoryEntry(long nId, bool bCountVisit) {
    std::int64_t page = 0;
    qItem* item = m_history.GoToEntry(nId, page, bCountVisit);
    if (item == nullptr)
        return;
    m_bNavigating = true;
    ExploreItem(0, item, 0);
    if (m_forms != nullptr && m_forms->GetSafeHwnd() != nullptr &&
        (page <= 0 || !m_forms->ShowPage(static_cast<int>(page - 1), item, true)))
        m_forms->ShowItem(item, true);
    m_bNavigating = false;
}

void CVQPropertyExplorer::Rebuild(BOOL) {
    if (m_bInitialised)
        FillTree();
}

void CVQPropertyExplorer::ShowTree(BOOL bShow) {
    m_bTreeShown = bShow;
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CVQPropertyExplorer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_rootPath.size());
        for (const std::string& name : m_rootPath)
            ar << CString(name.c_str());
        return;
    }
    int count = 0;
    ar >> count;
    // A damaged count must not make us read on for ever; the names themselves are bounded by the file.
    if (count < 0 || count > 4096)
        AfxThrowArchiveException(CArchiveException::badIndex);
    std::vector<std::string> path;
    for (int i = 0; i < count; ++i) {
        CString name;
        ar >> name;
        path.emplace_back(static_cast<const char*>(name));
    }
    m_rootPath = std::move(path);
}

CVQExplorerPage& CVQPropertyExplorer::AddPage(const std::string& name) {
    return AddPage(std::make_unique<CVQExplorerPage>(name));
}

CVQExplorerPage& CVQPropertyExplorer::AddPage(std::unique_ptr<CVQExplorerPage> page) {
    m_pages.push_back(std::move(page));
    if (m_nActivePage < 0)
        m_nActivePage = 0;
    return *m_pages.back();
}

CVQExplorerPage* CVQPropertyExplorer::GetPage(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(nIndex)].get();
}

CVQExplorerPage* CVQPropertyExplorer::FindVisiblePage(const std::string& name) const {
    for (const auto& page : m_pages)
        if (page->IsVisible() && page->GetName() == name)
            return page.get();
    return nullptr;
}

std::vector<std::string> CVQPropertyExplorer::BuildTreeTexts() const {
    std::vector<std::string> texts;
    if (m_pDocument != nullptr)
        texts.push_back(static_cast<const char*>(m_pDocument->GetTitle()));
    for (const std::string& repository : qarta_archive::instance().repositories())
        texts.push_back("    " + std::filesystem::path(repository).filename().string());
    // The types the repositories brought; the kernel's own types and the storage of pages are no business
    // of the user.
    std::vector<std::string> types;
    for (qType* type : qEngine_resources::instance().get_types())
        if (type != nullptr && !type->is_collection_type() && type->origin() > 0 &&
            type->get_type_code() != kernel::ui_source::dialog_type_code &&
            type->get_type_code() != kernel::ui_source::page_type_code)
            types.push_back(type->GetName());
    std::sort(types.begin(), types.end());
    for (const std::string& name : types)
        texts.push_back("        " + name);
    return texts;
}

CFormsExplorer* CVQPropertyExplorer::GetFormsExplorer() const {
    return m_forms != nullptr && m_forms->GetSafeHwnd() != nullptr ? m_forms.get() : nullptr;
}

void CVQPropertyExplorer::FillTree() {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // A project whose repository brings pages for it is shown in them; otherwise the plain list stays.
    auto* project_doc = dynamic_cast<CRureVevDoc*>(m_pDocument);
    qItem* project = project_doc != nullptr ? project_doc->GetProjectItem() : nullptr;
    const std::string type = project != nullptr && project->get_type() ? project->get_type()->GetName() : "";
    const auto pages = CUIStorage::instance().GetPageTemplates();
    const bool has_pages = std::any_of(pages.begin(), pages.end(), [&](const CPageTemplate& t) {
        return project != nullptr && (t.type_name.empty() || t.type_name == type);
    });
    if (has_pages) {
        if (m_forms == nullptr) {
            m_forms = std::make_unique<CFormsExplorer>(m_pDocument);
            m_forms->SetShownHandler([this](qItem* item, int tree_index) { OnItemShown(item, tree_index); });
            if (!m_forms->Create(this, GetInsideRect(), IDC_DOCUMENT_TREE + 1))
                m_forms.reset();
        }
        if (m_forms != nullptr) {
            // The pages want room beside the view.
            SetDockedSize(FALSE, CSize(std::max(static_cast<int>(GetDockedSize(FALSE).cx), 820), 0), TRUE);
            m_tree.ShowWindow(SW_HIDE);
            m_forms->ShowWindow(SW_SHOW);
            m_forms->SetProject(project);
            if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetSafeHwnd() != nullptr)
                frame->RecalcLayout();
        }
    }
    m_tree.ResetContent();
    for (const std::string& text : BuildTreeTexts())
        m_tree.AddString(text.c_str());
    if (m_treeControl.GetSafeHwnd() != nullptr) {
        AttachItemTree();
        ShowItemTree(m_bShowItemTree);
    }
}
