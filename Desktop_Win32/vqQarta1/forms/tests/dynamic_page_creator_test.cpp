// The dynamic page creator: which page definitions belong in which kind of sheet, and the page it makes
// from a holder's definition for the tab control that asks.
#include "forms_fixture.h"

#include "document_test_support.h"

#include "forms/CEntityModalSheet.h"
#include "forms/Dynamic_page_creator.h"

#include "document/CRureVevDoc.h"
#include "document/document_data_part.h"

#include <map>
#include <memory>

namespace {

using namespace formstest;

TEST(Dynamic_page_selection, EachKindOfSheetTakesThePagesItsFlagsAndPagesSetAllow) {
    struct Case {
        const char* what;
        bool permanent, undocked, docked;
        unsigned flags;
        bool restricted;
        std::int32_t definition_set, sheet_set;
        bool wanted;
    };
    const Case cases[] = {
        {"explorer: a plain page", false, true, false, 0, false, 0, 0, true},
        {"explorer: a page marked for docked sheets only", false, false, true, 0, false, 0, 0, false},
        {"explorer: marked both ways", false, true, true, 0, false, 0, 0, true},
        {"explorer: a permanent docked-only page stays out", true, false, true, 0, false, 0, 0, false},
        {"explorer: a permanent page without marks", true, false, false, 0, false, 0, 0, true},
        {"docked: a permanent page without the docked mark", true, false, false, page_creator_docked, false,
         0, 0, true},
        {"docked: a page with the docked mark", false, false, true, page_creator_docked, false, 0, 0, true},
        {"docked: a plain page", false, true, false, page_creator_docked, false, 0, 0, false},
        {"modal: flag 4 chooses as the explorer does", false, true, false, page_creator_without_ui_server,
         false, 0, 0, true},
        {"modal: docked-only page", false, false, true, page_creator_without_ui_server, false, 0, 0, false},
        {"restricted: the sheet's own set", false, false, true, page_creator_without_ui_server, true, 3, 3,
         true},
        {"restricted: another set, whatever the marks", true, true, true, page_creator_docked, true, 2, 3,
         false},
    };
    for (const Case& c : cases) {
        Dynamic_page_definition d;
        d.permanent = c.permanent;
        d.undocked_mark = c.undocked;
        d.docked_mark = c.docked;
        d.pages_set = c.definition_set;
        EXPECT_EQ(DynamicPageWanted(d, c.flags, c.restricted, c.sheet_set), c.wanted) << c.what;
    }
}

// A holder of two definitions of the project's "Activities" page: 7 an ordinary page, 8 a permanent one
// of pages set 5.
class Test_holder : public Dynamic_page_holder {
public:
    explicit Test_holder(qItem* item) : m_item(item) {}
    CVQSuperDoc* GetPageDocument() const override { return nullptr; }
    bool GetPageInstance(std::uint64_t identifier, Dynamic_page_definition& out) const override {
        const auto it = m_definitions.find(identifier);
        if (it == m_definitions.end())
            return false;
        out = it->second;
        return true;
    }
    void add(std::uint64_t identifier, bool permanent, std::int32_t pages_set) {
        Dynamic_page_definition d;
        d.page.name = "Activities";
        d.page.dialog_id = 110;
        d.page.type_name = "tl_Project";
        d.item = m_item;
        d.permanent = permanent;
        d.pages_set = pages_set;
        m_definitions[identifier] = d;
    }

private:
    qItem* m_item;
    std::map<std::uint64_t, Dynamic_page_definition> m_definitions;
};

class Dynamic_pages : public Planning_forms {};

TEST_F(Dynamic_pages, APageIsMadeFromTheHoldersDefinitionWithItsTitleGateAndServerCollaboration) {
    Test_holder holder(project);
    holder.add(7, false, 0);
    holder.add(8, true, 5);
    CFitDlgTabCtrl tabs;
    tabs.SetUIHolder(&holder);
    struct Case {
        std::uint64_t identifier;
        unsigned flags;
        bool made, permanent, with_ui_server;
    };
    const Case cases[] = {
        {7, 0, true, false, true},
        {7, page_creator_docked, false, false, false},
        {7, page_creator_without_ui_server, true, false, false},
        {8, 0, true, true, true},
        {8, page_creator_docked, true, true, false},
        {8, page_creator_docked | page_creator_without_ui_server, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.identifier << ", flags " << c.flags);
        CString title("old");
        std::unique_ptr<CVQPage> page(CreateDynamicPage(c.identifier, title, nullptr, &tabs, c.flags));
        if (!c.made) {
            EXPECT_EQ(page, nullptr) << "a page without the docked mark stays out of docked sheets";
            EXPECT_STREQ(static_cast<LPCTSTR>(title), "old");
            continue;
        }
        auto* made = dynamic_cast<CEntitySheetPage*>(page.get());
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(static_cast<LPCTSTR>(title), "Activities");
        EXPECT_EQ(made->GetPageIdentifier(), c.identifier);
        EXPECT_EQ(made->GetItem(), project);
        EXPECT_EQ(made->GetDialogId(), 110);
        EXPECT_EQ(made->IsPermanentActive(), c.permanent);
        EXPECT_EQ(made->GetColaborateWithUIServer(), c.with_ui_server);
    }

    // An entity sheet's tab control whose pages set is restricted to set 5 takes page 8 alone.
    CEntityModalSheet::CEntitySheetTabCtrl sheet_tabs{Multi_tab_ctrl_info{}};
    sheet_tabs.SetUIHolder(&holder);
    CString title;
    EXPECT_NE(std::unique_ptr<CVQPage>(CreateDynamicPage(7, title, nullptr, &sheet_tabs, 0)), nullptr);
    sheet_tabs.GetPagesSet().SetSingleGroup(true, 5);
    EXPECT_EQ(std::unique_ptr<CVQPage>(CreateDynamicPage(7, title, nullptr, &sheet_tabs, 0)), nullptr);
    EXPECT_NE(std::unique_ptr<CVQPage>(CreateDynamicPage(8, title, nullptr, &sheet_tabs, 0)), nullptr);
    sheet_tabs.SetUIHolder(nullptr);

    // Without a definition, a holder or a tab control there is no page, and the title is left alone.
    CString untouched("old");
    EXPECT_EQ(CreateDynamicPage(9, untouched, nullptr, &tabs, 0), nullptr);
    tabs.SetUIHolder(nullptr);
    EXPECT_EQ(CreateDynamicPage(7, untouched, nullptr, &tabs, 0), nullptr);
    EXPECT_EQ(CreateDynamicPage(7, untouched, nullptr, nullptr, 0), nullptr);
    EXPECT_STREQ(static_cast<LPCTSTR>(untouched), "old");
}

// A tab control without a holder of its own that names its document (long data 142200) builds the pages
// of the holder made for that document, the same holder for every control of the document; a control
// that names a document gone, or none, gets no page.
class Document_tabs : public CFitDlgTabCtrl {
public:
    long document = 0;
    int GetLongData(long& out, long id) const override {
        if (id != Document_data_part::data_document || document == 0)
            return 0;
        out = document;
        return 1;
    }
};

class Document_pages : public Document_fixture {
protected:
    static std::unique_ptr<Dynamic_page_holder> make_holder(CRureVevDoc& document) {
        auto holder = std::make_unique<Test_holder>(document.GetProjectItem());
        holder->add(7, false, 0);
        ++made;
        return holder;
    }
    void TearDown() override {
        set_document_page_holder_maker(nullptr);
        Document_fixture::TearDown();
    }
    static inline int made = 0;
};

TEST_F(Document_pages, AControlWithoutAHolderBuildsTheUserPagesOfItsDocument) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    Document_tabs tabs, other;
    CString title;
    tabs.document = static_cast<long>(doc->GetDataServerPart()->get_fit_handle());
    EXPECT_EQ(CreateDynamicPage(7, title, nullptr, &tabs, 0), nullptr) << "no holder is made without a maker";
    set_document_page_holder_maker(&make_holder);
    made = 0;
    std::unique_ptr<CVQPage> page(CreateDynamicPage(7, title, nullptr, &tabs, 0));
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(static_cast<LPCTSTR>(title), "Activities");
    EXPECT_EQ(dynamic_cast<CEntitySheetPage*>(page.get())->GetItem(), doc->GetProjectItem());
    other.document = tabs.document;
    EXPECT_NE(std::unique_ptr<CVQPage>(CreateDynamicPage(7, title, nullptr, &other, 0)), nullptr);
    EXPECT_EQ(made, 1) << "one holder per document";
    EXPECT_EQ(document_page_holder(tabs.document), document_page_holder(other.document));
    // A number that is no document's handle, and no number at all: no page.
    other.document = tabs.document + 1;
    EXPECT_EQ(CreateDynamicPage(7, title, nullptr, &other, 0), nullptr);
    other.document = 0;
    EXPECT_EQ(CreateDynamicPage(7, title, nullptr, &other, 0), nullptr);

    // A data object that names its document asks as a tab control does.
    struct Document_object : CFitServer {
        long document = 0;
        int GetLongData(long& out, long id) override {
            if (id != Document_data_part::data_document)
                return CFitServer::GetLongData(out, id);
            out = document;
            return 1;
        }
    } object;
    object.document = tabs.document;
    EXPECT_NE(std::unique_ptr<CVQPage>(CreateDynamicPage(7, title, nullptr, &object, 0)), nullptr);
    object.document = 0;
    EXPECT_EQ(CreateDynamicPage(7, title, nullptr, &object, 0), nullptr);
}

} // namespace
