#include "shell/Page_design_drawing.h"

#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CShape.h"
#include "vqkernel/qItem.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>

namespace {

std::string text_of(qItem* item, const char* property) {
    return item != nullptr ? std::string(item->getQString(property).c_str()) : std::string();
}

} // namespace

// ---- the data server of the designed page ----

Page_design_server::Page_design_server(CRureVevDoc* document, qItem* page) : m_document(document) {
    SetServerItem(page);
}

Page_design_server::~Page_design_server() = default;

RECT Page_design_server::PageRect() {
    return RECT{0, 0, kernel::ui_source::template_design_width, kernel::ui_source::template_design_height};
}

long Page_design_server::NextTabOrder() const {
    long highest = 0;
    qCollection* controls = GetPage() != nullptr ? GetPage()->get_collection("Controls") : nullptr;
    for (int i = 0; controls != nullptr && i < controls->GetElementsNo(); ++i)
        if (qItem* control = controls->GetAt(i))
            highest = std::max(highest, control->getQLong("TabOrder"));
    return highest + 1;
}

int Page_design_server::GetLongData(long& out, long id) {
    qItem* page = GetPage();
    switch (id) {
    case CPageWizardTool::query_document:
        if (m_document.GetDocument() == nullptr)
            return 0;
        out = static_cast<long>(m_document.get_fit_handle());
        return 1;
    case CPageWizardTool::query_page_id:
        if (page == nullptr)
            return 0;
        out = page->getQLong("Id");
        return 1;
    case CPageWizardTool::query_page_definition:
        if (page == nullptr)
            return 0;
        out = static_cast<long>(page->get_handle());
        return 1;
    case CPageWizardTool::query_first_tab_order:
        if (page == nullptr)
            return 0;
        out = NextTabOrder();
        return 1;
    default:
        return CFitServer::GetLongData(out, id);
    }
}

int Page_design_server::Get(long code, long value, void* arg, void** out, long stamp) {
    if (code != CPageWizardTool::query_page_rect)
        return CFitServer::Get(code, value, arg, out, stamp);
    if (arg == nullptr || GetPage() == nullptr)
        return 0;
    static_cast<CPageWizardTool::Page_rect_record*>(arg)->rect = PageRect();
    return 1;
}

int Page_design_server::OnRun(long code, long index, CFitFace* sender, long extra) {
    if ((code & CPageWizardTool::refresh_everything) == CPageWizardTool::refresh_everything && m_refresh)
        m_refresh();
    return CFitServer::OnRun(code, index, sender, extra);
}

// ---- the drawing ----

CPageDesignControl::~CPageDesignControl() {
    if (CDrawingControlArea* area = GetDrawArea())
        area->link(nullptr, 0, 0);
    m_server.SetRefresh(nullptr);
}

std::string CPageDesignControl::Caption(qItem* control) {
    std::string caption = text_of(control, "ControlName");
    return caption.empty() ? text_of(control, "Name") : caption;
}

bool CPageDesignControl::CreateDrawArea() {
    Graph_resources* resources = Graph_resources::get_instance();
    CGraphicsManager* graphics = resources != nullptr ? resources->m_pGraphicsManager : nullptr;
    AdoptDrawArea(std::make_unique<CDrawingControlArea>(0, 0), new CMLShapeManager(graphics));
    CDrawingControlArea* area = GetDrawArea();
    area->SetLogicalRect(Page_design_server::PageRect());
    area->link(&m_server, 0, 0);
    m_server.SetRefresh([this] { ShowControls(); });
    ShowControls();
    FitView();
    return true;
}

void CPageDesignControl::ShowControls() {
    CShapeManager* manager = GetShapeManager();
    if (manager == nullptr)
        return;
    manager->RemoveAllShapes();
    qItem* page = m_server.GetPage();
    qCollection* controls = page != nullptr ? page->get_collection("Controls") : nullptr;
    for (int i = 0; controls != nullptr && i < controls->GetElementsNo(); ++i) {
        qItem* control = controls->GetAt(i);
        if (control == nullptr)
            continue;
        const long x = control->getQLong("x");
        const long y = control->getQLong("y");
        auto shape = std::make_unique<CRectShape>(manager);
        shape->SetRect(RECT{static_cast<LONG>(x), static_cast<LONG>(y),
                            static_cast<LONG>(x + std::max(1L, control->getQLong("cx"))),
                            static_cast<LONG>(y + std::max(1L, control->getQLong("cy")))});
        // Labels on a pale yellow, data controls white.
        shape->SetFillColor(control->getQLong("Kind") == 0 ? RGB(255, 248, 220) : RGB(255, 255, 255));
        shape->SetText(Caption(control));
        shape->SetDocumentItem(control);
        manager->AddShape(std::move(shape));
    }
    manager->UpdateAllAreas(0, 0, nullptr);
    InvalidateAll();
}

bool CPageDesignControl::SelectTool(long nToolId) {
    CDrawingControlArea* area = GetDrawArea();
    return area != nullptr && area->force_select_tool(nToolId);
}
