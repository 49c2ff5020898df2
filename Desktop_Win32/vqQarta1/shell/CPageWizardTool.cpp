#include "shell/CPageWizardTool.h"

#include "document/CRureVevDoc.h"
#include "forms/CTypeSelectingDlg.h"
#include "forms/page_templates.h"

#include "figura/CDrawArea.h"
#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

using Page_wizard_property = CPageWizardTool::Page_wizard_property;

using Page_design_area = CPageWizardTool::Page_design_area;

namespace {

constexpr long wizard_margin = 7;
constexpr long wizard_column_step = 264;
constexpr long wizard_field_width = 100;
constexpr long wizard_label_height = 15;
constexpr long wizard_control_offset = 107;
constexpr long wizard_row_height = 20;
constexpr long wizard_tall_row_height = 100;

// Only numbers go into the placement text, never a name.
std::string wizard_placement(long x, long y, long cx, long cy) {
    return "self.x=" + std::to_string(x) + ";self.y=" + std::to_string(y) + ";self.cx=" + std::to_string(cx) +
           ";self.cy=" + std::to_string(cy);
}

// Asks through the type selection dialog for one of the document's types; null when cancelled or when
// no type is chosen. The dialog stands over the designer the click came from, which waits meanwhile.
qType* wizard_choose_type(CRureVevDoc* document) {
    CTypeSelectingDlg dialog(CWnd::GetSafeOwner());
    dialog.m_pDocument = document;
    if (dialog.DoModal() != IDOK || dialog.m_nSelectedType < 0)
        return nullptr;
    return qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(dialog.m_nSelectedType));
}

// A drawing area seen through its data server's answers.
class Draw_area_page_design : public Page_design_area {
public:
    explicit Draw_area_page_design(CDrawArea& area) : m_area(area) {}

    CRureVevDoc* GetDocument() override {
        long handle = 0;
        if (m_area.GetLongData(handle, CPageWizardTool::query_document) == 0)
            return nullptr;
        auto* face = dynamic_cast<CPageWizardTool::Document_face*>(
            CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)));
        return face != nullptr ? face->GetDocument() : nullptr;
    }
    bool GetPageId(long& id) override { return m_area.GetLongData(id, CPageWizardTool::query_page_id) != 0; }
    qItem* GetPageDefinition() override {
        long handle = 0;
        if (m_area.GetLongData(handle, CPageWizardTool::query_page_definition) == 0)
            return nullptr;
        return qItem::from_handle(static_cast<kernel::handle_t>(handle));
    }
    RECT GetPageRect() override {
        CPageWizardTool::Page_rect_record record;
        if (m_area.Get(CPageWizardTool::query_page_rect, 0, &record, nullptr, 0) == 0)
            return RECT{0, 0, 0, 0};
        return record.rect;
    }
    bool GetFirstTabOrder(long& order) override {
        return m_area.GetLongData(order, CPageWizardTool::query_first_tab_order) != 0;
    }
    void RefreshAll() override {
        if (CFitServer* server = m_area.GetServer(m_area.GetDataServerSlot()))
            server->Run(CPageWizardTool::refresh_everything, 0, nullptr, 0);
    }
    void UpdateGlobal() override { m_area.UpdateGlobal(1, 0, nullptr); }

private:
    CDrawArea& m_area;
};

} // namespace

CPageWizardTool::CPageWizardTool(long nToolId) : CTool(nToolId), m_chooser(wizard_choose_type) {
    SetMessageSource(message_source);
}

std::vector<Page_wizard_property> CPageWizardTool::PropertiesOf(const qType& type) {
    std::vector<Page_wizard_property> out;
    for (int i = 0; i < type.get_members_count(); ++i)
        if (const qMember* m = type.get_member(i); m != nullptr && m->kind == member_property)
            out.push_back(Page_wizard_property{m, 0, Page_wizard_property::flag_laid_out});
    return out;
}

int CPageWizardTool::OnLButtonDown(int x, int y, int convert) {
    CDrawArea* area = GetContext().area;
    if (area == nullptr)
        return 1;
    Draw_area_page_design design(*area);
    return OnLButtonDown(design, 0, Convert(x, y, convert));
}

int CPageWizardTool::OnLButtonDown(Page_design_area& area, UINT, POINT) {
    m_pDocument = area.GetDocument();
    qType* type = m_chooser ? m_chooser(m_pDocument) : nullptr;
    long page = 0;
    if (type == nullptr || !area.GetPageId(page))
        return 1;
    CWaitCursor wait;
    GenerateControlsForType(area, type, page);
    area.RefreshAll();
    area.UpdateGlobal();
    return 1;
}

int CPageWizardTool::GenerateControlsForType(Page_design_area& area, qType* type, long nPageId) {
    if (type == nullptr)
        return 0;
    m_generating = type;
    const int made = GenerateControls(area, PropertiesOf(*type), nPageId);
    m_generating = nullptr;
    return made;
}

int CPageWizardTool::GenerateControls(Page_design_area& area,
                                      const std::vector<Page_wizard_property>& properties, long nPageId) {
    const RECT page = area.GetPageRect();
    long tab = 1;
    if (!area.GetFirstTabOrder(tab))
        tab = 1;
    qItem* definition = area.GetPageDefinition();
    qCollection* controls = definition != nullptr ? definition->get_collection("Controls") : nullptr;
    if (controls == nullptr)
        return 0;
    qThread* thread = m_pDocument != nullptr ? m_pDocument->GetCallingThread() : nullptr;
    if (thread == nullptr)
        thread = Qarta_server::get_current_calling_thread();
    const qCollection::Element_evaluator place = qCollection::get_element_evaluator();

    const long height = page.bottom - page.top;
    long x = wizard_margin;
    long y = wizard_margin;
    int made = 0;
    for (const Page_wizard_property& property : properties) {
        if (property.member == nullptr || (property.flags & Page_wizard_property::flag_laid_out) == 0)
            continue;
        if (y > height) {
            y = wizard_margin;
            x += wizard_column_step;
        }
        qItem* label = controls->CreateNewElement(
            thread, wizard_placement(x, y, wizard_field_width, wizard_label_height));
        if (label == nullptr)
            break;
        ++made;
        label->setQString("ControlName", vq_string(property.member->name.c_str()));
        label->setQLong("Kind", 0);
        label->setQLong("PId", nPageId);
        label->setQLong("TabOrder", tab++);

        qItem* control = page_templates::add_property_control_definition(controls, m_generating,
                                                                         property.member, m_pDocument);
        if (control == nullptr)
            continue;
        ++made;
        control->setQLong("PId", nPageId);
        control->setQLong("TabOrder", tab);
        const long h =
            property.kind == Page_wizard_property::tall_kind ? wizard_tall_row_height : wizard_row_height;
        std::string error;
        if (place != nullptr)
            place(thread, control, wizard_placement(x + wizard_control_offset, y, wizard_field_width, h),
                  error);
        ++tab;
        y += h;
    }
    return made;
}
