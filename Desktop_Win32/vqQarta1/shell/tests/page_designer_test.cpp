// The page designer: a kept page open for design answers the wizard's queries through its drawing
// area's data server, a wizard click lays the chosen type out on it and the drawing shows the new
// controls; the designer dialog lists the kept pages, makes one and picks the tools.
#include "shell/CPageDesignDlg.h"

#include "document/CRureVevDoc.h"
#include "shell/CPageWizardTool.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqcore/variant.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Designer_app = testapp::Modal_dialog_app<>;

class Page_designer : public ::testing::Test {
protected:
    static constexpr int origin = 11;
    void SetUp() override {
        m_thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_thread);
        qEngine_resources& engine = qEngine_resources::instance();
        qType* control = engine.create_type(0x40489201, "DesignControl", origin);
        for (const char* p : {"Name", "Text", "DataExpression", "ActionCode", "PageCode", "ControlName"})
            control->add_property(p, variant::vt_string);
        for (const char* p : {"Kind", "PId", "x", "y", "cx", "cy", "TabOrder"})
            control->add_property(p, variant::vt_long);
        control->add_property("ReadOnly", variant::vt_bool);
        m_pageType = engine.create_type(0x40489202, kernel::ui_source::template_type_name, origin);
        for (const char* p : {"Name", "PageTemplateName"})
            m_pageType->add_property(p, variant::vt_string);
        m_pageType->add_property("Id", variant::vt_long);
        m_pageType->add_collection("Controls", control->get_type_code());
        m_entity = engine.create_type(0x40489203, "Cantiere", origin);
        m_entity->add_property("Nome", variant::vt_string);
        m_entity->add_property("Inizio", variant::vt_date);

        CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
        if (graphics->GetTool(CPageWizardTool::tool_id) == nullptr)
            graphics->AddTool(std::make_unique<CPageWizardTool>());
        m_tool = dynamic_cast<CPageWizardTool*>(graphics->GetTool(CPageWizardTool::tool_id));
        ASSERT_NE(m_tool, nullptr);
        m_tool->SetTypeChooser([this](CRureVevDoc*) { return m_chosen; });
    }
    void TearDown() override {
        if (m_tool != nullptr)
            m_tool->SetTypeChooser(nullptr);
        qEngine_resources::instance().unload(origin);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(m_thread);
    }
    // A kept page with one control of tab order 3 already on it.
    qItem* make_page(long id) {
        qItem* page = m_pageType->GetQAllItemCollection()->CreateNewElement(m_thread);
        page->setQString("Name", vq_string("Scheda"));
        page->setQLong("Id", id);
        qItem* existing = page->get_collection("Controls")->CreateNewElement(m_thread);
        existing->setQString("Name", vq_string("Titolo"));
        existing->setQLong("TabOrder", 3);
        existing->setQLong("cx", 50);
        existing->setQLong("cy", 10);
        return page;
    }
    // Clicks the area with the wizard as a drawing control hands the press on.
    int click(CDrawArea* area) {
        m_tool->InitContext(SToolInitInfo{nullptr, area, nullptr, nullptr, nullptr});
        return m_tool->OnLButtonDown(40, 40, 0);
    }

    qThread* m_thread = nullptr;
    qType* m_pageType = nullptr;
    qType* m_entity = nullptr;
    qType* m_chosen = nullptr;
    CPageWizardTool* m_tool = nullptr;
};

TEST_F(Page_designer, AWizardClickOnTheDesignedPageLaysTheTypeOutAndTheDrawingShowsIt) {
    auto app = std::make_unique<Designer_app>();
    CRureVevDoc document;
    qItem* page = make_page(100004);
    Page_design_server server(&document, page);
    CPageDesignControl drawing(server);
    ASSERT_TRUE(drawing.CreateDrawArea());
    ASSERT_EQ(drawing.GetShapeManager()->GetShapeCount(), 1);

    // What the area answers for the wizard.
    CDrawArea* area = drawing.GetDrawArea();
    long id = 0;
    EXPECT_EQ(area->GetLongData(id, CPageWizardTool::query_page_id), 1);
    EXPECT_EQ(id, 100004);
    long definition = 0;
    ASSERT_EQ(area->GetLongData(definition, CPageWizardTool::query_page_definition), 1);
    EXPECT_EQ(qItem::from_handle(static_cast<kernel::handle_t>(definition)), page);
    CPageWizardTool::Page_rect_record record;
    ASSERT_EQ(area->Get(CPageWizardTool::query_page_rect, 0, &record, nullptr, 0), 1);
    EXPECT_EQ(record.rect.bottom - record.rect.top, kernel::ui_source::template_design_height);
    EXPECT_EQ(area->Get(CPageWizardTool::query_page_rect, 0, nullptr, nullptr, 0), 0);

    m_chosen = m_entity;
    EXPECT_EQ(click(area), 1);
    EXPECT_EQ(m_tool->GetDocument(), &document);
    qCollection* controls = page->get_collection("Controls");
    ASSERT_EQ(controls->GetElementsNo(), 5);
    struct Want {
        const char* caption;
        long x, y, tab;
    };
    // The tab orders go on after the page's own; every new control belongs to the page. A data control
    // is named after its property, as its label is.
    const Want want[] = {
        {"Nome", 7, 7, 4}, {"Nome", 114, 7, 5}, {"Inizio", 7, 27, 6}, {"Inizio", 114, 27, 7}};
    for (int i = 0; i < 4; ++i) {
        qItem* c = controls->GetAt(i + 1);
        SCOPED_TRACE(want[i].caption);
        EXPECT_EQ(CPageDesignControl::Caption(c), want[i].caption);
        EXPECT_EQ(c->getQLong("x"), want[i].x);
        EXPECT_EQ(c->getQLong("y"), want[i].y);
        EXPECT_EQ(c->getQLong("TabOrder"), want[i].tab);
        EXPECT_EQ(c->getQLong("PId"), 100004);
    }
    // The refresh drew every control of the page, where the page places it.
    CShapeManager* shapes = drawing.GetShapeManager();
    ASSERT_EQ(shapes->GetShapeCount(), 5);
    auto* second = dynamic_cast<CRectShape*>(shapes->GetShapeAt(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetText(), "Nome") << "a data control is named after its property";
    const RECT r = second->GetRect();
    EXPECT_EQ(r.left, 114);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 20);
}

TEST_F(Page_designer, AnAreaThatDesignsNoPageOrACancelledChoiceChangesNothing) {
    qItem* page = make_page(100005);
    Page_design_server server(nullptr, page);
    CPageDesignControl drawing(server);
    ASSERT_TRUE(drawing.CreateDrawArea());
    m_chosen = nullptr;
    EXPECT_EQ(click(drawing.GetDrawArea()), 1) << "the click is consumed all the same";
    EXPECT_EQ(page->get_collection("Controls")->GetElementsNo(), 1);

    m_chosen = m_entity;
    CDrawArea plain; // no data server: it answers nothing
    EXPECT_EQ(click(&plain), 1);
    EXPECT_EQ(click(nullptr), 1);
    EXPECT_EQ(page->get_collection("Controls")->GetElementsNo(), 1);
    EXPECT_EQ(m_tool->GetDocument(), nullptr);
}

TEST_F(Page_designer, TheDialogMakesAKeptPageAndPicksTheWizardOrThePointer) {
    auto app = std::make_unique<Designer_app>();
    CRureVevDoc document;
    std::vector<std::string> seen;
    app->inspect = [&](HWND focus_parent) {
        // The focus may sit in a child of the list; the dialog is the window that holds the list.
        HWND dialog = focus_parent;
        while (dialog != nullptr && ::GetDlgItem(dialog, CPageDesignDlg::page_list_id) == nullptr)
            dialog = ::GetParent(dialog);
        ASSERT_NE(dialog, nullptr);
        HWND list = ::GetDlgItem(dialog, CPageDesignDlg::page_list_id);
        seen.push_back("pages " + std::to_string(::SendMessageA(list, CB_GETCOUNT, 0, 0)));
        ::SendMessageA(dialog, WM_COMMAND, CPageDesignDlg::new_page_button_id, 0);
        seen.push_back("pages " + std::to_string(::SendMessageA(list, CB_GETCOUNT, 0, 0)));
        auto* self = dynamic_cast<CPageDesignDlg*>(CWnd::FromHandlePermanent(dialog));
        if (self != nullptr && self->GetDrawing() != nullptr) {
            CDrawArea* area = self->GetDrawing()->GetDrawArea();
            ::SendMessageA(dialog, WM_COMMAND, CPageDesignDlg::wizard_button_id, 0);
            seen.push_back("tool " + std::to_string(area->GetSelectedToolId()));
            ::SendMessageA(dialog, WM_COMMAND, CPageDesignDlg::pointer_button_id, 0);
            seen.push_back("tool " + std::to_string(area->GetSelectedToolId()));
            seen.push_back(self->GetDesignedPage()->getQString("Name").c_str());
        }
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    CPageDesignDlg(document, nullptr).DoModal();
    const std::vector<qItem*> kept = CPageDesignDlg::KeptPages();
    ASSERT_EQ(kept.size(), 1u);
    const long id = kept.front()->getQLong("Id");
    EXPECT_GE(id, kernel::ui_source::first_template_dialog_id);
    EXPECT_EQ(seen, (std::vector<std::string>{"pages 0", "pages 1", "tool 61290", "tool 60000",
                                              "Pagina " + std::to_string(id)}));
}

} // namespace
