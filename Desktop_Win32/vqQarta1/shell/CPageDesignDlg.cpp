#include "shell/CPageDesignDlg.h"

#include "document/CRureVevDoc.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

namespace {

std::string kept_page_text(qItem* item, const char* property) {
    return item != nullptr ? std::string(item->getQString(property).c_str()) : std::string();
}

qCollection* kept_pages_collection() {
    qType* type =
        qEngine_resources::instance().get_qtype(std::string_view(kernel::ui_source::template_type_name));
    return type != nullptr ? type->GetQAllItemCollection() : nullptr;
}

} // namespace

CPageDesignDlg::CPageDesignDlg(CRureVevDoc& document, CWnd* parent)
    : CVQDialog(IDD, parent), m_document(document) {}

CPageDesignDlg::~CPageDesignDlg() {
    m_drawing.reset();
    m_server.reset();
}

std::vector<qItem*> CPageDesignDlg::KeptPages() {
    std::vector<qItem*> out;
    qCollection* all = kept_pages_collection();
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i)
        if (qItem* page = all->GetAt(i))
            out.push_back(page);
    return out;
}

qItem* CPageDesignDlg::NewKeptPage() {
    qCollection* all = kept_pages_collection();
    if (all == nullptr)
        return nullptr;
    qThread* thread = Qarta_server::get_current_calling_thread();
    CUIStorage& storage = CUIStorage::instance();
    const std::int32_t id = storage.NewTemplateDialogId();
    qItem* page = all->CreateNewElement(thread);
    if (page == nullptr)
        return nullptr;
    const std::string name = "Pagina " + std::to_string(id);
    page->SetProperty(thread, "Name", variant(name.c_str()));
    page->SetProperty(thread, "PageTemplateName", variant(name.c_str()));
    page->SetProperty(thread, "Id", variant(static_cast<long>(id)));
    if (thread != nullptr && thread->open_changes() > 0)
        thread->commit_transaction();
    storage.Reset();
    return page;
}

qItem* CPageDesignDlg::GetDesignedPage() const {
    return m_server != nullptr ? m_server->GetPage() : nullptr;
}

BOOL CPageDesignDlg::OnInitDialog() {
    CVQDialog::OnInitDialog();
    m_pages.SubclassDlgItem(page_list_id, this);
    const std::vector<qItem*> kept = KeptPages();
    FillPageList(kept.empty() ? nullptr : kept.front());
    // A project whose model keeps no pages can have none made.
    if (CWnd* make = GetDlgItem(new_page_button_id))
        make->EnableWindow(kept_pages_collection() != nullptr);
    // The list has the focus: the page to design is chosen first.
    m_pages.SetFocus();
    return FALSE;
}

void CPageDesignDlg::FillPageList(qItem* select) {
    m_kept = KeptPages();
    m_pages.ResetContent();
    int chosen = -1;
    for (std::size_t i = 0; i < m_kept.size(); ++i) {
        m_pages.AddString(kept_page_text(m_kept[i], "Name").c_str());
        if (m_kept[i] == select)
            chosen = static_cast<int>(i);
    }
    if (chosen >= 0) {
        m_pages.SetCurSel(chosen);
        OpenPage(chosen);
    }
}

void CPageDesignDlg::OpenPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_kept.size()))
        return;
    long tool = CDrawArea::pointer_tool_id;
    if (m_drawing != nullptr && m_drawing->GetDrawArea() != nullptr)
        tool = m_drawing->GetDrawArea()->GetSelectedToolId();
    m_drawing.reset();
    m_server = std::make_unique<Page_design_server>(&m_document, m_kept[static_cast<std::size_t>(index)]);
    RECT place{8, 32, 408, 332};
    if (CWnd* placeholder = GetDlgItem(drawing_id)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
    }
    m_drawing = std::make_unique<CPageDesignControl>(*m_server);
    if (!m_drawing->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, drawing_id + 100) ||
        !m_drawing->CreateDrawArea()) {
        m_drawing.reset();
        return;
    }
    m_drawing->SelectTool(tool);
}

BOOL CPageDesignDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case page_list_id:
        if (code == CBN_SELCHANGE)
            OpenPage(m_pages.GetCurSel());
        return TRUE;
    case pointer_button_id:
    case wizard_button_id:
        if (m_drawing != nullptr)
            m_drawing->SelectTool(id == wizard_button_id ? CPageWizardTool::tool_id
                                                         : CDrawArea::pointer_tool_id);
        return TRUE;
    case new_page_button_id:
        if (qItem* page = NewKeptPage())
            FillPageList(page);
        return TRUE;
    default:
        return CVQDialog::OnCommand(wParam, lParam);
    }
}
