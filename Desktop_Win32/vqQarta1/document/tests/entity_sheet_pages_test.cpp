// The pages of the user toolbars' sheets come from the repository's page templates, through the forms.
#include "shell/Entity_sheet_page_holder.h"

#include "document_test_support.h"

#include "forms/CEntityModalSheet.h"
#include "shell/CExtTabCtrl.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <memory>

namespace {

class Entity_sheet_pages : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({});
        m_pages = qEngine_resources::instance().get_qtype("s_PageInstance")->GetQAllItemCollection();
    }
    std::uint64_t page_instance(const std::string& name) {
        qItem* page = m_pages->CreateNewElement(m_pThread);
        page->setQString("Name", vq_string(name.c_str()));
        return page->GetId();
    }

    CRureVevDoc* m_doc = nullptr;
    qCollection* m_pages = nullptr;
};

TEST_F(Entity_sheet_pages, APageInstanceIsTheTemplateOfItsNameShowingTheProject) {
    const std::vector<CPageTemplate> templates = CUIStorage::instance().GetPageTemplates();
    const auto project_page = std::find_if(templates.begin(), templates.end(), [](const CPageTemplate& t) {
        return t.type_name == "tl_Project" && CUIStorage::instance().GetDialogDef(t.dialog_id) != nullptr;
    });
    ASSERT_NE(project_page, templates.end()) << "the default repository has pages of the project";
    // A docked sheet's tab control: the document's page instances through the dynamic page creator.
    Entity_sheet_page_holder holder(m_doc);
    EXPECT_EQ(holder.ItemFor(*project_page), m_doc->GetProjectItem());
    CFitDlgTabCtrl tabs;
    tabs.SetUIHolder(&holder);
    tabs.SetPageCreatorFlag(page_creator_docked);
    Dynamic_page_creator creator(tabs);

    CString caption;
    std::unique_ptr<CVQPage> page(creator.CreatePage(page_instance(project_page->name), caption));
    auto* sheet_page = dynamic_cast<CEntitySheetPage*>(page.get());
    ASSERT_NE(sheet_page, nullptr);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(caption)), project_page->name);
    EXPECT_EQ(sheet_page->GetItem(), m_doc->GetProjectItem());
    EXPECT_FALSE(sheet_page->GetColaborateWithUIServer()) << "docked pages keep away from the UI server";

    struct Case {
        const char* what;
        std::uint64_t id;
    };
    const Case none[] = {
        {"no template has the name", page_instance("Nessuna pagina")},
        {"no page instance has the id", 0x7FFFFFFF},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.what);
        CString untouched("prima");
        EXPECT_EQ(creator.CreatePage(c.id, untouched), nullptr);
        EXPECT_EQ(std::string(static_cast<LPCTSTR>(untouched)), "prima");
    }
    CPageTemplate of_no_type = *project_page;
    of_no_type.type_name.clear();
    EXPECT_EQ(holder.ItemFor(of_no_type), m_doc->GetProjectItem());
    CPageTemplate of_other_type = *project_page;
    of_other_type.type_name = "Activity";
    EXPECT_EQ(holder.ItemFor(of_other_type), nullptr) << "a page of another type has nothing to show here";
    Entity_sheet_page_holder without_document(nullptr);
    tabs.SetUIHolder(&without_document);
    EXPECT_EQ(creator.CreatePage(page_instance(project_page->name), caption), nullptr);
    tabs.SetUIHolder(nullptr);

    // A sheet's tab control with its document and no holder names the document (long data 142200) and
    // gets the document's pages, as the application makes its holder.
    CExtTabCtrl sheet_tabs{Multi_tab_ctrl_info{}};
    sheet_tabs.SetPageCreatorFlag(page_creator_docked);
    Dynamic_page_creator sheet_creator(sheet_tabs);
    set_document_page_holder_maker([](CRureVevDoc& document) -> std::unique_ptr<Dynamic_page_holder> {
        return std::make_unique<Entity_sheet_page_holder>(&document);
    });
    EXPECT_EQ(sheet_creator.CreatePage(page_instance(project_page->name), caption), nullptr)
        << "a control without its document names none";
    sheet_tabs.SetDocument(m_doc);
    page.reset(sheet_creator.CreatePage(page_instance(project_page->name), caption));
    sheet_page = dynamic_cast<CEntitySheetPage*>(page.get());
    ASSERT_NE(sheet_page, nullptr);
    EXPECT_EQ(sheet_page->GetItem(), m_doc->GetProjectItem());
    set_document_page_holder_maker(nullptr);
}

} // namespace
