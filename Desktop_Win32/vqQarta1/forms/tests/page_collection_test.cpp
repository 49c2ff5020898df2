// Which pages an item offers: the page set's rule for each definition, the order with the pages other
// items lend through extra servers, identifiers and display texts, and the guards that end cycles.
#include "forms_fixture.h"

#include "document/member_pages.h"
#include "figura/ui_settings.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/Page_collection.h"
#include "vqcore/cache_manager.h"

#include "controls/CVQEditBoxCtrl.h"

#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQPage.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <map>

namespace {

using namespace formstest;

class Fake_definitions : public Page_definitions {
public:
    std::vector<SUserPageInfo> GetPages(qType* type) const override {
        const auto it = pages.find(type->GetName());
        return it != pages.end() ? it->second : std::vector<SUserPageInfo>{};
    }
    std::vector<SInterfaceExtraServerInfo> GetExtraServers(qType* type) const override {
        const auto it = extras.find(type->GetName());
        return it != extras.end() ? it->second : std::vector<SInterfaceExtraServerInfo>{};
    }
    bool GetResetActivePages(qType*) const override { return reset; }
    std::map<std::string, std::vector<SUserPageInfo>> pages;
    std::map<std::string, std::vector<SInterfaceExtraServerInfo>> extras;
    bool reset = false;
};

SUserPageInfo page(std::int32_t id, std::int32_t order, const char* caption = "") {
    SUserPageInfo p;
    p.page_id = id;
    p.order = order;
    p.caption = caption;
    return p;
}

SInterfaceExtraServerInfo extra(const char* server, std::int32_t order, const char* caption = "") {
    SInterfaceExtraServerInfo e;
    e.server_expression = server;
    e.order = order;
    e.caption_expression = caption;
    return e;
}

std::vector<std::int32_t> page_ids(const CPagesSet& set) {
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(set.GetCount()));
    for (int i = 0; i < set.GetCount(); ++i)
        ids.push_back(PageIdentifier2PageId(set.GetPtrAt(i)->id));
    return ids;
}

using Page_collection = Planning_forms;

TEST_F(Page_collection, PagesFollowTheirOrderWithTheLentPagesInTheirPlace) {
    Fake_definitions defs;
    defs.pages["tl_Project"] = {page(30, 30), page(10, 10), page(20, 20)};
    defs.extras["tl_Project"] = {extra("self.Calendar", 15)};
    defs.pages["Calendar"] = {page(7, 1)};
    CPagesSet set;
    collect_item_pages(project, set, nullptr, 0, {}, nullptr, nullptr, defs);
    EXPECT_EQ(page_ids(set), (std::vector<std::int32_t>{10, 7, 20, 30}));
    EXPECT_EQ(set.GetRedirectionCount(), 1u);
    EXPECT_EQ(set.GetPtrAt(1)->item->get_type()->GetName(), "Calendar") << "the lent page shows the calendar";
    EXPECT_EQ(set.GetPtrAt(0)->item, project);

    // Hidden, the extra server lends nothing; the project's own pages stay.
    defs.extras["tl_Project"][0].visibility_expression = "self.Progress";
    CPagesSet hidden;
    collect_item_pages(project, hidden, nullptr, 0, {}, nullptr, nullptr, defs);
    EXPECT_EQ(page_ids(hidden), (std::vector<std::int32_t>{10, 20, 30}));
}

TEST_F(Page_collection, EachPageSetTakesTheDefinitionsItsRuleAndLevelAllow) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool single_group;
        SUserPageInfo def;
        bool taken;
    };
    auto def = [](bool a, bool deflt, std::int32_t b, std::int32_t group, std::int32_t level) {
        SUserPageInfo p = page(5, 0);
        p.include_mode_a = a;
        p.include_default = deflt;
        p.include_mode_b = b;
        p.group = group;
        p.level = level;
        return p;
    };
    const Case cases[] = {
        {"default set takes a default page", 0, false, def(false, true, 0, 0, 1), true},
        {"default set leaves a level-1 page without the default flag", 0, false, def(true, false, 0, 0, 1),
         false},
        {"... and one at level -100", 0, false, def(true, false, 0, 0, -100), false},
        {"... but takes one at level -99", 0, false, def(false, false, 0, 0, -99), true},
        {"... and one at level 0", 0, false, def(false, false, 0, 0, 0), true},
        {"flag bit 0 takes mode-a pages", CPagesSet::flag_mode_a, false, def(true, false, 0, 0, 1), true},
        {"flag bit 0 leaves default-only pages", CPagesSet::flag_mode_a, false, def(false, true, 0, 0, 1),
         false},
        {"flag bit 3 takes mode-b pages only", CPagesSet::flag_mode_b, false, def(true, true, 0, 0, 1),
         false},
        {"flag bit 3 with mode b", CPagesSet::flag_mode_b, false, def(false, false, 2, 0, 1), true},
        {"one group: its page", 0, true, def(false, false, 0, 3, 1), true},
        {"one group: another group's page", 0, true, def(true, true, 0, 4, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake_definitions defs;
        defs.pages["tl_Project"] = {c.def};
        CPagesSet set(c.flags);
        set.SetSingleGroup(c.single_group, 3);
        collect_item_pages(project, set, nullptr, 0, {}, nullptr, nullptr, defs);
        ASSERT_EQ(set.GetCount(), 1);
        EXPECT_EQ(set.GetPtrAt(0)->id == MakePageIdentifier(0, 5), c.taken);
        if (!c.taken) {
            EXPECT_EQ(set.GetPtrAt(0)->id, static_cast<std::uint64_t>(-1))
                << "the placeholder keeps the server";
        }
        EXPECT_NE(set.GetPtrAt(0)->server, nullptr);
    }
}

// A member's property sheet ends with the pages its type defines, in their order, as a page set without
// rules takes them.
TEST_F(Page_collection, AMembersPagesEndWithThoseItsTypeDefines) {
    Fake_definitions defs;
    SUserPageInfo hidden = page(40, 5, "Hidden");
    hidden.include_default = false;
    hidden.level = 1;
    SUserPageInfo low = page(50, 40, "Low");
    low.include_default = false;
    low.level = -99;
    SUserPageInfo costs = page(30, 30, "Costs");
    costs.text_1 = "cost pages";
    defs.pages["tl_Project"] = {costs, page(10, 10, "General"), hidden, low};
    vqdoc::Member_page_list pages;
    pages.add_page(-7, nullptr);
    CUIVisibilityObserver::AddTypeItemPages(project->get_type()->GetTypeQItem(), pages, defs);
    CUIVisibilityObserver::AddTypeItemPages(nullptr, pages, defs);
    ASSERT_EQ(pages.page_count(), 4u);
    const auto& p = pages.pages();
    EXPECT_EQ(p[0].kind, -7) << "the built-in pages stay first";
    EXPECT_EQ(p[1].kind, 10);
    EXPECT_EQ(p[1].first_text, "General");
    EXPECT_EQ(p[2].kind, 30);
    EXPECT_EQ(p[2].second_text, "cost pages");
    EXPECT_EQ(p[3].kind, 50) << "a page of levels -99 to 0 is taken without the default mark";
}

TEST_F(Page_collection, IdentifiersNamesAndPackedWords) {
    Fake_definitions defs;
    SUserPageInfo general = page(40, 1, "General");
    general.group = 0x12345;
    general.sub_value = 7;
    defs.pages["tl_Project"] = {general};
    // The third declaration is the one followed: the counter passes the first two.
    defs.extras["tl_Project"] = {extra("", 5), extra("self.Calendar", 6),
                                 extra("self.Calendar", 7, "self.Name")};
    defs.extras["tl_Project"][1].enabled = 0;
    defs.pages["Calendar"] = {page(8, 1, "Days")};
    for (const bool context : {true, false}) {
        SCOPED_TRACE(context ? "nesting context" : "no context");
        CPagesSet set;
        // The program's interface setting says whether identifiers take the nesting as their context.
        User_interface_settings& ui = User_interface_settings::instance();
        const bool was = ui.nesting_level_as_page_identifier_context();
        ui.set_nesting_level_as_page_identifier_context(context);
        std::map<std::uint64_t, std::string> names;
        collect_item_pages(project, set, nullptr, 0, {}, &names, nullptr, defs);
        ui.set_nesting_level_as_page_identifier_context(was);
        ASSERT_EQ(set.GetCount(), 2);
        EXPECT_EQ(set.GetPtrAt(0)->packed, (7u << 16) | 0x2345u);
        EXPECT_EQ(set.GetPtrAt(1)->id, MakePageIdentifier(context ? 28 : 0, 8));
        EXPECT_EQ(names[MakePageIdentifier(0, 40)], "  General");
        EXPECT_EQ(names[set.GetPtrAt(1)->id], "Ring road  Days") << "the caption extends the prefix";
        EXPECT_EQ(set.GetPtrAt(1)->prefix, "Ring road ");
    }
}

TEST_F(Page_collection, ItemsThatLendEachOtherTheirPagesShowEachOnce) {
    qItem* first = activities->GetAt(0);
    qItem* second = activities->GetAt(1);
    first->SetProperty(thread, "Calendar", variant(second));
    second->SetProperty(thread, "Calendar", variant(first));
    Fake_definitions defs;
    defs.pages["Activity"] = {page(60, 1)};
    defs.extras["Activity"] = {extra("self.Calendar", 2), extra("self", 3)};
    defs.reset = true;
    CPagesSet set;
    collect_item_pages(first, set, nullptr, 0, {}, nullptr, nullptr, defs);
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetPtrAt(0)->item, first);
    EXPECT_EQ(set.GetPtrAt(1)->item, second);
    EXPECT_TRUE(set.WantsActivePageReset());

    CPagesSet none;
    collect_item_pages(nullptr, none, nullptr, 0, {}, nullptr, nullptr, defs);
    EXPECT_EQ(none.GetCount(), 0) << "no item: nothing";
}

TEST_F(Page_collection, TheListingNamesEachShownPageWithItsLevelItemAndText) {
    Fake_definitions defs;
    SUserPageInfo general = page(40, 1, "General");
    general.include_mode_b = 1;
    general.value_1 = 5;
    SUserPageInfo hidden = page(41, 2, "Hidden"); // level 1 and not taken by the listing's rule
    hidden.level = 1;
    defs.pages["tl_Project"] = {general, hidden};
    defs.extras["tl_Project"] = {extra("self.Calendar", 3, "\"Cal\"")};
    SUserPageInfo days = page(8, 1, "Days");
    days.level = -5;
    days.value_1 = -3;
    defs.pages["Calendar"] = {days};
    qItem* calendar = project->get_collection("Calendars")->GetAt(0);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "00000000%08X%08X00000005  General#FFFFFFFB%08X%08X00000000Cal  Days#",
                  project_type->get_type_code(), project->get_id_lo(), calendar->get_type()->get_type_code(),
                  calendar->get_id_lo());
    EXPECT_EQ(list_visible_pages(project, defs), expected);
    EXPECT_EQ(list_visible_pages(nullptr, defs), "");
}

// The repository declares the extra servers of a type: an activity on a calendar of its own shows the
// calendar's page after its own, named after the calendar; one on the project's calendar shows only its
// own pages.
TEST_F(Page_collection, AnActivityShowsThePagesOfItsOwnCalendarAsTheRepositoryDeclares) {
    const std::vector<CPageServerTemplate> servers = CUIStorage::instance().GetPageServers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].type_name, "Activity");
    EXPECT_EQ(servers[0].server_expression, "self.Calendar");
    EXPECT_TRUE(servers[0].enabled);
    qItem* calendar = project->get_collection("Calendars")->GetAt(0);
    calendar->SetProperty(thread, "Name", variant("Turni"));
    qItem* own = activities->GetAt(0);
    qItem* plain = activities->GetAt(1);
    own->SetProperty(thread, "Calendar", variant(calendar));
    thread->commit_transaction();
    struct Case {
        const char* name;
        qItem* activity;
        std::vector<std::int32_t> ids;
    } const cases[] = {
        {"its own calendar", own, {200, 220, 230, 300}},
        {"the project's calendar", plain, {200, 220, 230}},
    };
    for (const Case& c : cases) {
        CPagesSet set;
        std::map<std::uint64_t, std::string> names;
        collect_item_pages(c.activity, set, nullptr, 0, {}, &names);
        EXPECT_EQ(page_ids(set), c.ids) << c.name;
        const SPageRequestInfo* last = set.GetPtrAt(set.GetCount() - 1);
        ASSERT_NE(last, nullptr) << c.name;
        EXPECT_EQ(last->item, c.ids.back() == 300 ? calendar : c.activity) << c.name;
        if (c.ids.back() == 300)
            EXPECT_EQ(names[last->id], "Turni  Calendario") << c.name;
    }
}

TEST_F(Page_collection, TheListingAsksLentPagesWhetherTheyShowWithTheItemAsContextItem) {
    // A script left another item in ContextItem: the collection sees it, the listing its own item, and
    // the variable holds the script's item again afterwards.
    qItem* earlier = activities->GetAt(0);
    kernel::script::Value* context = kernel::script::Script_machine::current().global_slot("ContextItem");
    *context = kernel::script::Value::from_object(kernel::binding::item_object(earlier));
    struct Case {
        const char* visibility;
        bool listed;
    };
    const Case cases[] = {
        {"ContextItem.Name = \"Clearing\"", false},
        {"ContextItem.Name = \"Clearing\" or ContextItem.Name = self.Name", true},
        {"ContextItem.Code <> \"\"", false}, // the project has no code: the error hides the pages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        Fake_definitions defs;
        SUserPageInfo own = page(40, 1, "General");
        own.include_mode_b = 1;
        defs.pages["tl_Project"] = {own};
        defs.extras["tl_Project"] = {extra("self.Calendar", 2)};
        defs.extras["tl_Project"][0].visibility_expression = c.visibility;
        SUserPageInfo days = page(8, 1, "Days");
        days.include_mode_b = 1;
        defs.pages["Calendar"] = {days};
        CPagesSet collected(CPagesSet::flag_mode_b);
        collect_item_pages(project, collected, nullptr, 0, {}, nullptr, nullptr, defs);
        EXPECT_EQ(page_ids(collected), (std::vector<std::int32_t>{40, 8})) << "the collection shows it";
        const std::string listing = list_visible_pages(project, defs);
        EXPECT_NE(listing.find("General#"), std::string::npos) << "the item's own pages always show";
        EXPECT_EQ(listing.find("Days#") != std::string::npos, c.listed) << listing;
        EXPECT_EQ(context->type(), kernel::script::Vt::item);
        EXPECT_EQ(kernel::binding::object_item(context->object()), earlier);
    }
    *context = kernel::script::Value::null();
}

TEST_F(Page_collection, ObserversComeFromTheirPoolAndGoBackToItWithTheSet) {
    Fake_definitions defs;
    defs.extras["tl_Project"] = {extra("self.Calendar", 1), extra("self.Calendar", 2)};
    defs.pages["Calendar"] = {page(8, 1)};
    // The observers' pool as the cache manager's memory report shows it (all zero before it is made).
    const auto pool = [] {
        SCacheMemoryInfo info;
        cache_memory_info("CUIVisibilityObserver", info);
        return info;
    };
    const SCacheMemoryInfo before = pool();
    const long in_use_before = before.new_count - before.delete_count;
    // Each observer holds the collection's context for as long as the set keeps it.
    struct Context : h_target {};
    ipointer<h_target> context(new Context());
    const std::int32_t held = context->m_refs.get();
    {
        CPagesSet set;
        collect_item_pages(project, set, context.get(), 0, {}, nullptr, nullptr, defs);
        EXPECT_EQ(set.GetRedirectionCount(), 2u);
        EXPECT_EQ(pool().new_count - pool().delete_count, in_use_before + 2);
        ASSERT_NE(set.GetRedirectionAt(1), nullptr);
        EXPECT_EQ(set.GetRedirectionAt(1)->GetContext(), context.get());
        EXPECT_EQ(context->m_refs.get(), held + 2);
    }
    EXPECT_EQ(context->m_refs.get(), held);
    EXPECT_EQ(pool().new_count - pool().delete_count, in_use_before);
    EXPECT_EQ(pool().delete_count, before.delete_count + 2);
}

// Pages that count how often they are left and brought forward.
class Counting_page : public CVQPage {
public:
    Counting_page() : CVQPage(CBarPropPg::IDD) {}
    BOOL OnSetActive() override {
        ++shown;
        return CVQPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        ++left;
        return CVQPage::OnKillActive();
    }
    int shown = 0, left = 0;
};

class Counting_creator : public CPageCreator {
public:
    CVQPage* CreatePage(std::uint64_t, CString& caption) override {
        caption = "P";
        return new Counting_page;
    }
};

// The tabs are put again and the page that was in front comes back, left once and shown again once;
// tabs without a page in front get the set's first page.
TEST(Page_tabs, ARefreshBringsThePageInFrontBack) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "VQPageTabsTest";
    ::RegisterClassA(&wc);
    HWND host = ::CreateWindowExA(0, "VQPageTabsTest", "Tabs", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    Counting_creator creator;
    {
        CFitDlgTabCtrl tabs;
        ASSERT_TRUE(tabs.Create(CWnd::FromHandle(host), RECT{0, 0, 400, 300}, 1));
        tabs.SetPageCreator(&creator);
        for (std::uint64_t id : {7u, 8u, 9u})
            tabs.AddEnabledPage(id);
        EXPECT_FALSE(refresh_page_tabs(tabs)) << "no page was in front";
        EXPECT_EQ(tabs.GetActivePageId(), 7u);

        tabs.PutPages(8);
        auto* front = dynamic_cast<Counting_page*>(tabs.GetActivePage());
        ASSERT_NE(front, nullptr);
        const int shown = front->shown, left = front->left;
        EXPECT_TRUE(refresh_page_tabs(tabs));
        EXPECT_EQ(tabs.GetActivePage(), front);
        EXPECT_EQ(tabs.GetActivePageId(), 8u);
        EXPECT_EQ(front->left, left + 1);
        EXPECT_EQ(front->shown, shown + 1);
        EXPECT_TRUE(front->IsWindowVisible());
        EXPECT_EQ(tabs.GetPageCount(), 3);
    }
    ::DestroyWindow(host);
}

// The entity pages of a sheet made for one activity: after a refresh each built page shows the item it
// is to show now, the page in front reading its values afresh.
class Entity_page_creator : public CPageCreator {
public:
    Entity_page_creator(const CPageTemplate& pageTemplate, qItem* item)
        : m_template(pageTemplate), m_item(item) {}
    CVQPage* CreatePage(std::uint64_t, CString& caption) override {
        caption = m_template.name.c_str();
        return new CEntitySheetPage(m_template, m_item, nullptr);
    }

private:
    CPageTemplate m_template;
    qItem* m_item;
};

TEST_F(Page_collection, ARefreshBindsEntityPagesToTheItemTheyAreToShowNow) {
    const std::vector<CPageTemplate> templates = CUIStorage::instance().GetPageTemplates();
    const auto activity_page = std::find_if(templates.begin(), templates.end(),
                                            [](const CPageTemplate& t) { return t.type_name == "Activity"; });
    ASSERT_NE(activity_page, templates.end());
    qItem* first = activities->GetAt(0);
    qItem* second = activities->GetAt(1);
    make_host_wnd(640, 360);
    Entity_page_creator creator(*activity_page, first);
    CFitDlgTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(CWnd::FromHandle(host), RECT{0, 0, 640, 360}, 1));
    tabs.SetPageCreator(&creator);
    for (std::uint64_t id : {7u, 8u})
        tabs.AddEnabledPage(id);
    tabs.PutPages(8);
    tabs.PutPages(7); // both pages built, the first in front
    auto host_of = [&](int i) { return dynamic_cast<CEntitySheetPage*>(tabs.GetPage(i)); };
    auto shown_name = [&](int i) {
        auto* box = dynamic_cast<CVQEditBoxCtrl*>(host_of(i)->GetRunTimePage()->GetControl("EdtName"));
        return box != nullptr ? box->GetShownText() : std::string("(no name box)");
    };
    ASSERT_NE(host_of(1)->GetRunTimePage(), nullptr);
    EXPECT_EQ(shown_name(0), "Clearing");

    // Without a resolver the pages keep their item.
    EXPECT_TRUE(refresh_page_tabs(tabs));
    EXPECT_EQ(host_of(0)->GetRunTimePage()->GetItem(), first);

    EXPECT_TRUE(refresh_page_tabs(tabs, [&](const CEntitySheetPage&) { return second; }));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "in front" : "out of sight");
        EXPECT_EQ(host_of(i)->GetItem(), second);
        EXPECT_EQ(host_of(i)->GetRunTimePage()->GetItem(), second);
        EXPECT_EQ(shown_name(i), "Earthworks");
    }
    EXPECT_EQ(tabs.GetActivePageId(), 7u);
    EXPECT_TRUE(host_of(0)->IsWindowVisible());
}

} // namespace

// The templates are read once for as long as the model stays as it was, and afresh after any change
// to it: a page renamed in place, and the rename undone.
TEST_F(Page_collection, ThePageTemplatesFollowAPageRenamedInPlaceAndTheRenameUndone) {
    const auto activity_page_name = [] {
        for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates())
            if (t.type_name == "Activity")
                return t.name;
        return std::string();
    };
    const std::string before = activity_page_name();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(activity_page_name(), before) << "the same model reads the same templates";
    qType* pages = qEngine_resources::instance().get_qtype(kernel::ui_source::page_type_code);
    ASSERT_NE(pages, nullptr);
    qItem* page = nullptr;
    qCollection* all = pages->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo() && page == nullptr; ++i) {
        variant name, type;
        if (all->GetAt(i)->GetProperty(nullptr, "Name", name) && name.ToString().str() == before &&
            all->GetAt(i)->GetProperty(nullptr, "Type", type) && type.ToString().str() == "Activity")
            page = all->GetAt(i);
    }
    ASSERT_NE(page, nullptr);
    thread->commit_transaction();
    page->SetProperty(thread, "Name", variant("Attività rinominata"));
    thread->commit_transaction();
    EXPECT_EQ(activity_page_name(), "Attività rinominata");
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(activity_page_name(), before);
}
