// The one-cell combo grids of run-time pages: a generated page picks a reference in an entity combo over
// the project's elements of the referenced type and a date in a date combo; the entity combo's
// presentation settings reach its list cell, and an error in them is reported once while the combo is
// built all the same.
#include "forms_fixture.h"

#include "forms/CDynPropertyPage.h"
#include "forms/CEntityComboGrid.h"
#include "forms/CVQStatic.h"

#include "entity_grids/CVQOneItemFactory.h"
#include "entity_grids/entity_cells.h"
#include "mfc/afx_app.h"
#include "vqkernel/qType.h"

namespace {

using namespace formstest;

vq_date picked_date;
bool pick_date(CDateGridItem&, vq_date& date) {
    date = picked_date;
    return true;
}

class Combo_grids : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        make_host_wnd();
        app = std::make_unique<Recording_app>();
        auto& engine = qEngine_resources::instance();
        second_calendar = engine.get_qitem(engine.get_qtype("Calendar")->get_type_code(), 2);
        ASSERT_NE(second_calendar, nullptr);
        project->get_collection("Calendars")->add_element(thread, second_calendar);
        thread->commit_transaction();
    }
    void TearDown() override {
        set_date_drop_down_opener(nullptr);
        page.reset();
        app.reset();
        Planning_forms::TearDown();
    }
    // The page generated for the item, shown.
    void show_generated(qItem* item) {
        page = std::make_unique<CDynPropertyPage>();
        ASSERT_TRUE(page->Create(CWnd::FromHandle(host), RECT{0, 0, 400, 600}, 1));
        page->SetItem(item);
        page->OnSetActive();
        ASSERT_TRUE(page->IsGenerated());
    }
    template <class Combo> std::vector<Combo*> combos() const {
        std::vector<Combo*> found;
        for (int i = 0; i < page->GetBuilder().GetControlCount(); ++i)
            if (auto* c = dynamic_cast<Combo*>(page->GetBuilder().GetControl(i)))
                found.push_back(c);
        return found;
    }
    CEntityComboGrid* entity_combo(const std::string& data) const {
        for (CEntityComboGrid* c : combos<CEntityComboGrid>())
            if (c->GetGridItem()->GetValueExpression() == data)
                return c;
        return nullptr;
    }
    // A combo built by the builder from a definition with the presentation text.
    CEntityComboGrid* build_combo(CDynControlsBuilder& builder, const std::string& presentation) {
        builder.SetHostWindow(CWnd::FromHandle(host));
        CControlDef def;
        def.id = 7;
        def.width = 200;
        def.height = 22;
        def.data_expression = "self.Calendar";
        def.presentation = presentation;
        return dynamic_cast<CEntityComboGrid*>(builder.CreateEntityComboGrid(RECT{0, 0, 200, 22}, def));
    }

    std::unique_ptr<Recording_app> app;
    std::unique_ptr<CDynPropertyPage> page;
    qItem* second_calendar = nullptr;
};

TEST_F(Combo_grids, AGeneratedPagePicksAReferenceFromTheProjectsElementsOfItsType) {
    qItem* clearing = activities->GetAt(0);
    show_generated(clearing);
    CEntityComboGrid* calendar = entity_combo("self.Calendar");
    ASSERT_NE(calendar, nullptr) << "a reference gets an entity combo";
    char window_class[32] = {};
    ::GetClassNameA(calendar->GetSafeHwnd(), window_class, sizeof window_class);
    EXPECT_STREQ(window_class, "ETComboGrid");
    EXPECT_EQ(calendar->GetHostedGrid()->GetRowNo(), 1) << "one row, no title";
    EXPECT_EQ(calendar->GetHostedGrid()->GetGridItem(0, 0), calendar->GetGridItem());

    CEntityListGridItem* cell = calendar->GetGridItem();
    EXPECT_EQ(cell->GetRowItem(), clearing) << "the cell shows the page's item";
    const std::vector<variant> choices = cell->GetChoices();
    ASSERT_EQ(choices.size(), 2u) << "the project's two calendars";
    EXPECT_EQ(choices[1].GetItem(), second_calendar);
    ASSERT_TRUE(cell->Choose(1));
    variant now;
    clearing->GetProperty(thread, "Calendar", now);
    EXPECT_EQ(now.GetItem(), second_calendar);
    EXPECT_EQ(cell->GetItemText(), text_of(second_calendar, "Name"));

    // The page's next item: the same combo shows and writes it.
    page->OnKillActive();
    qItem* earthworks = activities->GetAt(1);
    page->SetItem(earthworks);
    page->OnSetActive();
    EXPECT_EQ(entity_combo("self.Calendar"), calendar);
    EXPECT_EQ(cell->GetRowItem(), earthworks);

    // A click on the cell's button drops the choices down.
    static int offered = -1;
    set_list_drop_down_opener(
        [](CListGridItem&, const std::vector<Cell_drop_down::Entry>& entries, int, int&) {
            offered = static_cast<int>(entries.size());
            return false;
        });
    const HWND grid_window = calendar->GetHostedGrid()->GetSafeHwnd();
    RECT client{};
    ::GetClientRect(grid_window, &client);
    const LPARAM at = MAKELPARAM(client.right - 8, client.bottom / 2);
    ::SendMessageA(grid_window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(grid_window, WM_LBUTTONUP, 0, at);
    set_list_drop_down_opener(nullptr);
    EXPECT_EQ(offered, 2) << "the button offers the two calendars";

    // "StartLocation" ends with a type the project keeps: its combo offers the project's locations.
    CEntityComboGrid* start = entity_combo("self.StartLocation");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetGridItem()->GetCollectionExpression(), "self.Locations");
    EXPECT_EQ(start->GetGridItem()->GetTypeAccepted(), "Location");
}

TEST_F(Combo_grids, AReferenceThatNamesNoTypeOfTheProjectStaysReadOnlyText) {
    qItem* link = project->get_collection("Links")->CreateNewElement(thread);
    thread->commit_transaction();
    show_generated(link);
    EXPECT_EQ(entity_combo("self.Predecessor"), nullptr);
    auto* text = dynamic_cast<CVQStatic*>(page->GetBuilder().FindControlByName("TxtPredecessor"));
    ASSERT_NE(text, nullptr);
    // Made by the builder's factory like any static, with the properties every control takes.
    EXPECT_GT(text->GetControlId(), 0);
    EXPECT_NE(entity_combo("self.Calendar"), nullptr);
}

TEST_F(Combo_grids, TheDateComboWritesTheDatePickedAsAValue) {
    qItem* clearing = activities->GetAt(0);
    show_generated(clearing);
    const std::vector<CDateCombo*> dates = combos<CDateCombo>();
    ASSERT_FALSE(dates.empty());
    CDateCombo* start = nullptr;
    for (CDateCombo* d : dates)
        if (d->GetDateItem()->GetValueExpression() == "self.Start")
            start = d;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetDateItem()->GetDestExpression(), "self.Start = UserInput")
        << "the page's action takes the date bound, never pasted into the code";
    EXPECT_EQ(start->GetDateItem()->GetDate(), vq_date(2025, 3, 3));
    picked_date = vq_date(2025, 4, 15);
    set_date_drop_down_opener(&pick_date);
    ASSERT_TRUE(start->GetDateItem()->DropDown());
    variant now;
    clearing->GetProperty(thread, "Start", now);
    EXPECT_EQ(now.GetDate(), vq_date(2025, 4, 15));
}

TEST_F(Combo_grids, TheDateCombosDefaultActionWritesWhenItHasNoneOfItsOwn) {
    CDateCombo date;
    date.SetExpressions("", "self.Start");
    EXPECT_EQ(date.GetDateItem()->GetDestExpression(), "self.Start = UserInput");
    date.SetDefaultAction("self.End = UserInput");
    EXPECT_EQ(date.GetDateItem()->GetDestExpression(), "self.End = UserInput");
    date.SetExpressions("self.Code = UserInput", "self.Start");
    EXPECT_EQ(date.GetDateItem()->GetDestExpression(), "self.Code = UserInput");
}

TEST_F(Combo_grids, ThePresentationReachesTheListCellInItsOrder) {
    struct Case {
        const char* what;
        const char* presentation;
        long context;
        bool none;
        const char* icon;
    } const cases[] = {
        {"nothing set", "", 0, false, ""},
        {"context left at 4", "_ppComboContext = 4", 0, false, ""},
        {"context 0", "_ppComboContext = 0\n_ppComboContext = 0", 0, false, ""},
        {"context 3", "_ppComboContext = 3", 3, false, ""},
        {"none allowed", "_ppAllowNone = 1", 0, true, ""},
        {"none forbidden", "_ppAllowNone = 2", 0, false, ""},
        {"an icon", "_ppIconExpression = \"self.Icon\"", 0, false, "self.Icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDynControlsBuilder builder;
        CEntityComboGrid* combo = build_combo(builder, c.presentation);
        ASSERT_NE(combo, nullptr);
        CEntityListGridItem* cell = combo->GetGridItem();
        EXPECT_EQ(cell->GetContext(), c.context);
        EXPECT_EQ(cell->IsNoneAllowed(), c.none);
        EXPECT_EQ((cell->GetOptions() & CEntityListGridItem::option_allow_none) != 0, c.none);
        EXPECT_EQ(cell->GetIconExpression(), c.icon);
        EXPECT_EQ(combo->GetPresentationText(), c.presentation);
    }
    EXPECT_TRUE(app->prompts.empty());

    CDynControlsBuilder builder;
    CEntityComboGrid* combo = build_combo(
        builder,
        "_ppType = 12\n_ppCollection = \"self.Calendars\"\n_ppComboWidth = 240\n_ppComboHeight = 90\n"
        "_ppTypeAccepted = \"Calendar\"\n_ppComboMainColumn = \"Name\"\n_ppNewDataAction = \"x\"");
    ASSERT_NE(combo, nullptr);
    CEntityListGridItem* cell = combo->GetGridItem();
    EXPECT_EQ(cell->GetDisplayType(), 12);
    EXPECT_EQ(cell->GetCollectionExpression(), "self.Calendars");
    EXPECT_EQ(cell->GetComboSize().cx, 240);
    EXPECT_EQ(cell->GetComboSize().cy, 90);
    EXPECT_EQ(cell->GetTypeAccepted(), "Calendar");
    EXPECT_EQ(cell->GetMainColumn(), "Name");
    EXPECT_EQ(cell->GetOptions(), CEntityListGridItem::option_choice | CEntityListGridItem::option_new_data |
                                      CEntityListGridItem::option_type_filter);
    EXPECT_EQ(cell->GetValueExpression(), "self.Calendar");
}

TEST_F(Combo_grids, AnErrorInThePresentationIsShownOnceAndTheComboIsStillBuilt) {
    CDynControlsBuilder builder;
    CEntityComboGrid* combo = build_combo(builder, "_ppCollection = (");
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(combo->GetSafeHwnd(), nullptr);
    EXPECT_EQ(builder.FindControlById(7), combo);
    EXPECT_EQ(app->prompts, (std::vector<std::string>{"Error in presentation data (_ppCollection = ()"}));
    EXPECT_EQ(combo->GetGridItem()->GetCollectionExpression(), "");
}

TEST_F(Combo_grids, TheNewDataEntryChoosesTheElementItsCodeMakes) {
    CDynControlsBuilder builder;
    CEntityComboGrid* combo =
        build_combo(builder, "_ppCollection = \"self.Calendars\"\n"
                             "_ppNewDataAction = \"self.Calendars.CreateNewElement()\"");
    ASSERT_NE(combo, nullptr);
    combo->SetDataItem(project);
    qCollection* calendars = project->get_collection("Calendars");
    const int before = calendars->GetElementsNo();
    set_list_drop_down_opener(
        [](CListGridItem&, const std::vector<Cell_drop_down::Entry>& entries, int, int& chosen) {
            if (entries.empty() || entries.back().text != "<nuovo elemento>")
                return false;
            chosen = static_cast<int>(entries.size()) - 1;
            return true;
        });
    const bool opened = combo->GetGridItem()->OpenDropDown();
    set_list_drop_down_opener(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_EQ(calendars->GetElementsNo(), before + 1) << "the list ends with the entry that makes one";
    variant now;
    project->GetProperty(thread, "Calendar", now);
    EXPECT_EQ(now.GetItem(), calendars->GetAt(before)) << "the new calendar is chosen";
}

TEST(One_item_factory, GivesItsItemForRowZeroOnlyAndAPlainCellOnceItLostItsServer) {
    auto* text = new CVQTextGridItem(nullptr, RECT{}, "only");
    CVQOneItemFactory factory(text);
    EXPECT_EQ(factory.GetItem(0, 1), nullptr);
    EXPECT_EQ(factory.GetItem(0, 0), text);
    EXPECT_EQ(factory.GetItem(0, 0), text) << "the same item each time";
    EXPECT_EQ(text->GetDisplayMode(), 2);
    factory.FreeItem(text);
    EXPECT_EQ(factory.GetItem(), text) << "the grid handing it back frees nothing";

    auto* served = new CVQTextGridItem(nullptr, RECT{}, "served");
    {
        CFitServer server;
        served->link(&server, 0, 0);
        factory.SetItem(served);
        EXPECT_EQ(factory.GetItem(0, 0), served);
        EXPECT_FALSE(factory.UpdateItem(served, 0, 0) && served->GetServer(0) == nullptr);
    }
    EXPECT_FALSE(factory.UpdateItem(served, 0, 0)) << "the grid asks again once the server went";
    CVQGridItem* plain = factory.GetItem(0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetClassName(), "CVQColorGridItem");
    auto* colour = dynamic_cast<CVQColorGridItem*>(plain);
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->IsLocked());
    EXPECT_EQ(colour->GetColor(), 16u);
}

} // namespace
