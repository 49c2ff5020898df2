#include "shell/CVQPropertyExplorer.h"

#include "shell/CDesktopManager.h"

#include "document/CRureVevDoc.h"
#include "forms/CFormsExplorer.h"
#include "shell/CRureVevView.h"

#include "mfc/afx_archive.h"
#include "mfc/afx_doc.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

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

CVQPropertyExplorer::CVQPropertyExplorer(CVQSuperDoc* pDocument) : m_pDocument(pDocument), m_server(*this) {
    m_history.SetDocument(pDocument);
}

CVQPropertyExplorer::~CVQPropertyExplorer() {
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
    SetChildPosition(0);
    return TRUE;
}

void CVQPropertyExplorer::OnSize(UINT nType, int cx, int cy) {
    CVQBar::OnSize(nType, cx, cy);
    if (m_tree.GetSafeHwnd() != nullptr)
        SetChildPosition(0);
    if (m_forms != nullptr && m_forms->GetSafeHwnd() != nullptr) {
        const CRect inside = GetInsideRect();
        m_forms->MoveWindow(inside.left, inside.top, inside.Width(), inside.Height(), TRUE);
    }
}

void CVQPropertyExplorer::OnInit(int, int) {
    if (m_bInitialised)
        return;
    m_bInitialised = TRUE;
    FillTree();
}

void CVQPropertyExplorer::ExploreItem(int, qItem* pItem, int bAddToHistory) {
    m_server.SetServerItem(pItem);
    if (bAddToHistory)
        m_history.Visit(pItem, 0, false);
    for (const auto& page : m_pages)
        page->SetSinglePageServer(pItem);
    m_strCaption = pItem != nullptr && pItem->get_type() != nullptr
                       ? CString(pItem->get_type()->GetName().c_str())
                       : CString();
    // The pages show the new item: every client of the explorer refreshes.
    m_server.refresh_clients(-1, &m_server);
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
    m_pages.push_back(std::make_unique<CVQExplorerPage>(name));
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
}
