// Page templates kept in a project: the control each kind of property gets, a property's template made
// once with its control filling the page, the explorer's page menu that makes and edits one, and the
// item's page that follows the kept template.
#include "forms_fixture.h"

#include "forms/CDynPropertyPage.h"
#include "forms/CFormsExplorer.h"
#include "forms/page_templates.h"

#include "controls/CVQEditBoxCtrl.h"

#include "mfc/afx_app.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

namespace {

using namespace formstest;

class Page_templates : public Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {
            {"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
            {"probe.qvrs", "type 0x40489001 Probe\n"
                           "  property Name text\n"
                           "  property Due date\n"
                           "  property Done bool\n"
                           "  property Owner item\n"
                           "  property Notes memory\n"
                           "  property Lead item of Probe\n"
                           "  collection Parts of Probe\n"
                           "  property Shade long\n"
                           "  presentation Shade 1\n"
                           "end\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<Recording_app>();
    }
    void TearDown() override {
        app.reset();
        Planning_forms::TearDown();
    }
    static qType* type(const char* name) { return qEngine_resources::instance().get_qtype(std::string_view(name)); }
    static qCollection* kept() { return type("PageType")->GetQAllItemCollection(); }
    static long long_of(qItem* item, const char* property) {
        variant v;
        item->GetProperty(nullptr, property, v);
        return v.ToLong();
    }

    std::unique_ptr<Recording_app> app;
};

TEST_F(Page_templates, EachKindOfPropertyGetsItsControl) {
    const struct {
        const char* property;
        int kind; // -1: no control
        const char* name;
        const char* action;
    } cases[] = {
        {"Name", 1, "EdtName", "self.Name"},
        {"Due", 15, "EdtDue", "self.Due"},
        {"Done", 3, "ChkBoxDone", "self.Done = not self.Done"},
        {"Owner", 0, "TxtOwner", ""},
        {"Notes", -1, "", ""},
    };
    const qType* probe = type("Probe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        CControlDef field;
        const bool made = page_templates::property_field(*probe->get_member(probe->get_member_no(c.property)), field);
        ASSERT_EQ(made, c.kind >= 0);
        if (!made)
            continue;
        EXPECT_EQ(field.kind, c.kind);
        EXPECT_EQ(field.name, c.name);
        EXPECT_EQ(field.data_expression, std::string("self.") + c.property);
        EXPECT_EQ(field.action_code, c.action);
    }
}

TEST_F(Page_templates, APropertysControlDefinitionBindsItToSelf) {
    const struct {
        const char* property;
        int kind; // -1: no definition
        const char* source;
        const char* destination; // null: none written
        bool read_only;
        long cy;
    } cases[] = {
        {"Done", 3, "self.Done", "self.Done=1;self.Done=0", false, 20},
        {"Parts", 2, "self.Parts", nullptr, false, 100},
        {"Lead", 1, "self.Lead.Name", nullptr, true, 20},
        {"Due", 15, "self.Due", nullptr, false, 20},
        {"Name", 1, "self.Name", nullptr, false, 20},
        {"Owner", 1, "self.Owner", nullptr, false, 20},
        {"Shade", 17, "self.Shade", nullptr, false, 20},
        {"Notes", -1, "", nullptr, false, 0},
    };
    qType* probe = type("Probe");
    qItem* page = kept()->CreateNewElement(nullptr);
    ASSERT_NE(page, nullptr);
    qCollection* controls = page->get_collection("Controls");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        const int before = controls->GetElementsNo();
        qItem* made = page_templates::add_property_control_definition(
            controls, probe, probe->get_member(probe->get_member_no(c.property)));
        ASSERT_EQ(made != nullptr, c.kind >= 0);
        if (made == nullptr) {
            EXPECT_EQ(controls->GetElementsNo(), before) << "nothing is made";
            continue;
        }
        EXPECT_EQ(long_of(made, "Kind"), c.kind);
        EXPECT_EQ(text_of(made, "ControlName"), c.property);
        EXPECT_EQ(text_of(made, "SourceData"), c.source);
        EXPECT_EQ(text_of(made, "DestData"), c.destination != nullptr ? c.destination : "");
        EXPECT_EQ(long_of(made, "ReadOnly") != 0, c.read_only);
        EXPECT_EQ(long_of(made, "PresentationType"), c.kind == 17 ? 1 : 0);
        for (const auto& [key, value] :
             {std::pair<const char*, long>{"x", 10}, {"y", 10}, {"cx", 100}, {"cy", c.cy}})
            EXPECT_EQ(long_of(made, key), value) << key;
    }
    EXPECT_EQ(page_templates::add_property_control_definition(nullptr, probe, probe->get_member(0)), nullptr);
    EXPECT_EQ(page_templates::add_property_control_definition(controls, probe, nullptr), nullptr);

    // A property the page data offers a collection for is chosen from it.
    Qvm_interpreter vm;
    vm.SetValue(kernel::script::Value::from_text("self.Parts"), "_ppCollection");
    int kind = 0;
    std::string source = "self.Name", destination = source;
    bool read_only = true;
    page_templates::choose_property_control_kind(nullptr, *probe->get_member(probe->get_member_no("Name")),
                                                 kind, source, destination, read_only);
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(source, "self.Name");
    EXPECT_EQ(destination, "");
    EXPECT_FALSE(read_only);
    vm.SetValue(kernel::script::Value::null(), "_ppCollection");
}

TEST_F(Page_templates, APropertysTemplateIsMadeOnceAndItsControlFillsThePage) {
    qType* resource = type("Resource");
    const int name = resource->get_member_no("Name");
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(resource, name), 0) << "made now, used after a rebuild";
    ASSERT_EQ(app->prompts, std::vector<std::string>{
                                "A new page for <Name> has been generated.\nRebuild the interface to use it."});
    ASSERT_EQ(kept()->GetElementsNo(), 1);
    qItem* page = kept()->GetAt(0);
    EXPECT_EQ(text_of(page, "PageTemplateName"), "Resource_Name");
    EXPECT_EQ(text_of(page, "ItemType"), "Resource");
    EXPECT_EQ(long_of(page, "DynamicArrange"), 1);
    const long id = long_of(page, "Id");
    EXPECT_GE(id, kernel::ui_source::first_template_dialog_id);
    qCollection* controls = page->get_collection("Controls");
    ASSERT_EQ(controls->GetElementsNo(), 1);
    qItem* control = controls->GetAt(0);
    EXPECT_EQ(text_of(control, "SourceData"), "self.Name");
    EXPECT_EQ(text_of(control, "ControlName"), "Name");
    for (const auto& [key, value] : {std::pair<const char*, long>{"PId", id}, {"DynSize", 1}, {"PercentX", 100},
                                     {"PercentY", 100}, {"Kind", 1}})
        EXPECT_EQ(long_of(control, key), value) << key;

    // Asked again, the kept template answers; nothing more is made or said.
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(resource, name), id);
    EXPECT_EQ(kept()->GetElementsNo(), 1);
    EXPECT_EQ(app->prompts.size(), 1u);

    const CDialogDef* def = CUIStorage::instance().GetDialogDef(static_cast<std::int32_t>(id));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, "Resource_Name");
    EXPECT_TRUE(def->arrange);
    ASSERT_EQ(def->controls.size(), 1u);
    const CControlDef& c = def->controls[0];
    EXPECT_EQ(c.x + c.width, kernel::ui_source::template_design_width - 8);
    EXPECT_EQ(c.y + c.height, kernel::ui_source::template_design_height - 8);
    EXPECT_TRUE(c.right.set && c.right.percent == 100 && c.bottom.set && c.bottom.percent == 100);
    const auto pages = CUIStorage::instance().GetPageTemplates();
    EXPECT_EQ(pages.back().name, "Resource_Name");
    EXPECT_EQ(pages.back().type_name, "Resource");

    // A second template takes the next id.
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(resource, resource->get_member_no("Kind")), 0);
    EXPECT_EQ(long_of(kept()->GetAt(1), "Id"), id + 1);
}

TEST_F(Page_templates, APropertyWithoutAControlMakesNoTemplate) {
    qType* probe = type("Probe");
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(probe, probe->get_member_no("Notes")), 0);
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(probe, 99), 0);
    EXPECT_EQ(CDynPropertyPage::GetPageTemplateId(nullptr, 0), 0);
    EXPECT_EQ(kept()->GetElementsNo(), 0);
    EXPECT_TRUE(app->prompts.empty());
}

TEST_F(Page_templates, TheExplorersPageMenuMakesATemplateTheItemThenShowsOn) {
    make_host_wnd(720, 420);
    CFormsExplorer explorer(nullptr);
    ASSERT_TRUE(explorer.Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
    explorer.SetProject(project);
    qItem* paver = project->get_collection("Resources")->GetAt(1);
    ASSERT_TRUE(explorer.ShowItem(paver));
    CDynPropertyPage* generated = explorer.GetActivePage();
    ASSERT_TRUE(generated->IsGenerated());
    CWnd* edit = generated->GetBuilder().FindControlByName("EdtName");
    ASSERT_NE(edit, nullptr);

    HMENU menu = ::CreatePopupMenu();
    ASSERT_TRUE(explorer.FillPageMenu(edit->GetSafeHwnd(), menu));
    EXPECT_EQ(menu_texts(menu), std::vector<std::string>{"Nuova pagina per \"Name\""});
    ::DestroyMenu(menu);
    menu = ::CreatePopupMenu();
    EXPECT_FALSE(explorer.FillPageMenu(generated->GetSafeHwnd(), menu)) << "the page itself shows no property";
    ::DestroyMenu(menu);

    ASSERT_TRUE(explorer.RunPageCommand(CFormsExplorer::ID_NEW_PAGE_TEMPLATE, edit->GetSafeHwnd()));
    ASSERT_EQ(kept()->GetElementsNo(), 1);
    EXPECT_FALSE(explorer.EditPageType()) << "a generated page has no template to edit";

    // The item now shows on the kept template, its name box filling the page.
    ASSERT_TRUE(explorer.ShowItem(paver));
    CDynPropertyPage* page = explorer.GetActivePage();
    ASSERT_FALSE(page->IsGenerated());
    EXPECT_EQ(page->GetPageNameEx(), "Resource_Name");
    CWnd* field = page->GetBuilder().FindControlByName("Name");
    ASSERT_NE(field, nullptr);
    RECT pageRect{}, fieldRect{};
    ::GetClientRect(page->GetSafeHwnd(), &pageRect);
    ::GetWindowRect(field->GetSafeHwnd(), &fieldRect);
    EXPECT_GT(fieldRect.right - fieldRect.left, (pageRect.right - pageRect.left) * 9 / 10);
    auto* box = dynamic_cast<CVQEditBoxCtrl*>(field);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetShownText(), "Paver");

    // Editing the page type shows the kept template's item.
    menu = ::CreatePopupMenu();
    ASSERT_TRUE(explorer.FillPageMenu(field->GetSafeHwnd(), menu));
    EXPECT_EQ(menu_texts(menu), std::vector<std::string>{"Edit page type"});
    ::DestroyMenu(menu);
    ASSERT_TRUE(explorer.RunPageCommand(CFormsExplorer::ID_EDIT_PAGE_TYPE, field->GetSafeHwnd()));
    EXPECT_EQ(explorer.GetActivePage()->GetItem(), kept()->GetAt(0));
}

} // namespace
