// The entity factory's column model and its saved layout: unique column names, presentation types,
// a layout written to the grid's "GridType" item and brought back into another grid, and damaged
// layouts that leave the grid as it was.
#include "entity_fixture.h"

#include "vqkernel/qEngine_resources.h"

namespace {

using namespace entitytest;

TEST(EntityColumnNames, AreMadeUniqueAndPlain) {
    CEntityItemFactory f;
    struct Case {
        const char* given;
        const char* kept;
    } cases[] = {
        {"Name", "Name"},    {"Name", "Name_1"}, {"Name", "Name_2"}, {"a b", "a_b"},         {"a b", "a_b_1"},
        {"Durée", "Dur__e"}, {"", "_"},          {"x.y", "x_y"},     {"Name_1", "Name_1_1"},
    };
    for (const Case& c : cases) {
        const int all = f.AddEntityColumn(column(c.given, "", 50, Entity_cell_kind::text, "self.Name"));
        EXPECT_EQ(f.GetColumnAt(all)->name, c.kept) << c.given;
        EXPECT_EQ(f.FindColumn(c.kept), all) << c.given;
    }
}

// Whether making a name unique changed it or met a character other than a letter or digit.
TEST(EntityColumnNames, SayWhetherTheyChanged) {
    CEntityItemFactory f;
    f.AddEntityColumn(column("Taken", "", 50, Entity_cell_kind::text, "self.Name"));
    struct Case {
        const char* given;
        const char* made;
        bool changed;
    } const cases[] = {
        {"Plain", "Plain", false},
        {"Taken", "Taken_1", true},
        {"a b", "a_b", true},
        {"a_b", "a_b", true},
    };
    for (const Case& c : cases) {
        std::string name = c.given;
        EXPECT_EQ(f.MakeColumnNameUnique(name), c.changed) << c.given;
        EXPECT_EQ(name, c.made) << c.given;
    }
    std::string own = "Taken";
    EXPECT_FALSE(f.MakeColumnNameUnique(own, 0)) << "a column's own name is no clash";
}

// A column placed after the last, past it (the slots between get default columns) or over one that
// is there (whose name it may then take); the name index follows every change, and a removed column's
// name no longer finds it.
TEST(EntityColumnTable, PlacedAndRemovedColumnsKeepTheNameIndex) {
    CEntityItemFactory f;
    EXPECT_EQ(f.SetColumnAt(column("A", "", 50, Entity_cell_kind::text, "self.Name"), -1), 0);
    EXPECT_EQ(f.SetColumnAt(column("a b", "", 50, Entity_cell_kind::text, "self.Code"), -1), 1);
    EXPECT_EQ(f.SetColumnAt(column("a_b", "", 50, Entity_cell_kind::text, "self.Start"), 4), 4);
    ASSERT_EQ(f.GetColsNumber(), 5) << "the slots up to the index are made";
    EXPECT_EQ(f.GetColumnAt(4)->name, "a_b_1") << "a space made the clash";
    EXPECT_EQ(f.GetColumnAt(2)->expression, "") << "a default column in between";
    EXPECT_EQ(f.GetShownColsNumber(), 3) << "the columns in between show nothing";
    EXPECT_EQ(f.GetColumnAt(5), nullptr);
    EXPECT_EQ(f.GetColumnAt(-1), nullptr);

    // Over column 1: the new column takes the name the old one gives up.
    EXPECT_EQ(f.SetColumnAt(column("a_b", "", 70, Entity_cell_kind::text, "self.End"), 1), 1);
    EXPECT_EQ(f.GetColumnAt(1)->name, "a_b");
    EXPECT_EQ(f.GetColumnAt(1)->expression, "self.End");
    EXPECT_EQ(f.GetColsNumber(), 5);
    for (int all = 0; all < f.GetColsNumber(); ++all)
        EXPECT_EQ(f.FindColumnIndex(f.GetColumnAt(all)->name), all) << all;
    ASSERT_NE(f.GetColumnByName("a_b_1"), nullptr);
    EXPECT_EQ(f.GetColumnByName("a_b_1")->expression, "self.Start");
    EXPECT_EQ(f.GetColumnByName("none"), nullptr);

    // Removed: the last leaves the others' indexes; one before it moves them down.
    ASSERT_TRUE(f.RemoveColumnRecord(4));
    EXPECT_EQ(f.FindColumnIndex("a_b_1"), -1);
    ASSERT_TRUE(f.RemoveColumnRecord(0));
    EXPECT_EQ(f.FindColumnIndex("a_b"), 0);
    EXPECT_EQ(f.FindColumnIndex("A"), -1);
    EXPECT_FALSE(f.RemoveColumnRecord(7));
}

TEST(EntityPresentationTypes, AreNamedInOrder) {
    struct Case {
        const char* name;
        long number;
    } cases[] = {
        {"TXT", 0}, {"PAT", 8},      {"SL", 5},   {"SLF", 20}, {"SLE", 9},   {"AF", 6},
        {"COL", 1}, {"WINLINE", 12}, {"SLX", -1}, {"", -1},    {"TXTX", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEntityItemFactory::GetPresentationType(c.name), c.number) << c.name;
}

class Grid_layout : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        ASSERT_NO_FATAL_FAILURE(find_grid_type());
        settings = qEngine_resources::instance().create_item(thread, grid_type);
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override {
        other.reset();
        if (other_parent != nullptr)
            DestroyWindow(other_parent);
        Planning_grid::TearDown();
    }

    // A second grid over the same activities that knows one column only.
    CEntityItemFactory* make_other() {
        other_parent = make_parent(400, 200);
        other = std::make_unique<CEntityGridControl>(nullptr, activity_type, 1, 1);
        other->GetFactory()->AddEntityColumn(column("Only", "Only", 80, Entity_cell_kind::text, "self.Name"));
        EXPECT_TRUE(other->Create("other", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200},
                                  CWnd::FromHandle(other_parent), 8));
        other->SetCollection(activities);
        return other->GetFactory();
    }

    std::vector<std::string> shown_names(CEntityItemFactory* f) {
        std::vector<std::string> out;
        for (int s = 0; s < f->GetShownColsNumber(); ++s)
            out.push_back(f->GetColumn(f->ColumnsShownToAll(s))->name);
        return out;
    }

    qItem* add(const char* collection) {
        return settings->get_collection(collection)->CreateNewElement(thread);
    }
    qItem* add_column(const char* name, const char* expression, long kind = 0) {
        qItem* e = add("Columns");
        e->setQString("Name", vq_string(name));
        e->setQString("Expression", vq_string(expression));
        e->setQLong("Type", kind);
        return e;
    }

    qItem* settings = nullptr;
    HWND other_parent = nullptr;
    std::unique_ptr<CEntityGridControl> other;
};

TEST_F(Grid_layout, SavedPresentationScriptsShapeTheirColumns) {
    add_column("Due", "self.End", 2)
        ->setQString("PresentationData", vq_string("_ppType = 11\n_ppAlignRight = 1"));
    add_column("Broken", "self.Code", 2)->setQString("PresentationData", vq_string("no_such_function("));
    CEntityItemFactory* g = make_other();
    g->SetSettingsItem(settings);
    ASSERT_TRUE(g->LoadState()) << g->GetLastStateError();
    ASSERT_EQ(g->GetColsNumber(), 2);
    EXPECT_EQ(g->GetColumnAt(0)->cellKind, Entity_cell_kind::date);
    EXPECT_TRUE(g->GetColumnAt(0)->alignRight);
    EXPECT_EQ(g->GetColumnAt(1)->cellKind, Entity_cell_kind::list) << "a failing script leaves the column";
    EXPECT_EQ(g->GetColumnAt(1)->kind, 2);
}

TEST_F(Grid_layout, SavedLayoutComesBackInAnotherGrid) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    ASSERT_TRUE(f->SetPresetString("Short", "Code:70;Name:150"));
    ASSERT_TRUE(f->SetPresetString("Wide", "Name:200;Start:90;Calendar:120"));
    ASSERT_TRUE(f->ReadPreset("Short"));
    f->SetSpecialCellText(1, 1, "\"Total \" & self.Name");
    f->SetSettingsItem(settings);
    ASSERT_TRUE(f->SaveState());
    EXPECT_EQ(settings->get_collection("Columns")->GetElementsNo(), f->GetColsNumber());
    EXPECT_EQ(settings->getQString("ActivePreset").str(), "Short");
    // Each column's saved element is its preset key.
    for (int all = 0; all < f->GetColsNumber(); ++all)
        EXPECT_EQ(f->FindColumnByPresetKey(f->GetColumnPresetKey(all)), all);

    CEntityItemFactory* g = make_other();
    g->SetSettingsItem(settings);
    ASSERT_TRUE(g->LoadState()) << g->GetLastStateError();
    ASSERT_EQ(g->GetColsNumber(), f->GetColsNumber());
    for (int all = 0; all < f->GetColsNumber(); ++all) {
        const CEntityFactoryColumn* a = f->GetColumnAt(all);
        const CEntityFactoryColumn* b = g->GetColumnAt(all);
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->expression, a->expression) << a->name;
        EXPECT_EQ(b->destExpression, a->destExpression) << a->name;
        EXPECT_EQ(b->presetKey, a->presetKey) << a->name;
    }
    EXPECT_EQ(shown_names(g), (std::vector<std::string>{"Code", "Name"}));
    EXPECT_EQ(g->GetShownColumnWidth(1), 150);
    EXPECT_EQ(g->GetActivePreset(), "Short");
    EXPECT_TRUE(g->FindPreset("Wide"));
    EXPECT_EQ(g->GetSpecialCellText(1, 1), "\"Total \" & self.Name");
    EXPECT_EQ(g->FindColumnByPresetKey(-7), -1);
    // The loaded columns show the activities.
    CFitEntityGrid* og = other->GetGrid();
    CVQGridItem* code = og->GetGridItem(0, og->DataRowToGridRow(0));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetItemText(), "A10");
}

TEST_F(Grid_layout, AColumnTheUserResizesKeepsItsWidth) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    auto drag_title_border = [&](int shown, int by) {
        const int right = grid->ColToX(shown) + f->GetShownColumnWidth(shown);
        ASSERT_TRUE(grid->IsInResizeZone(POINT{right, 5}));
        SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(right, 5));
        SendMessageA(grid->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(right + by, 5));
        SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(right + by, 5));
    };
    auto saved_width = [&](const char* name) {
        qCollection* columns = settings->get_collection("Columns");
        for (int i = 0; i < columns->GetElementsNo(); ++i)
            if (columns->GetAt(i)->getQString("Name").str() == name)
                return columns->GetAt(i)->getQLong("Width");
        return -1L;
    };
    // Without settings nothing is written; with "_ppNoSettings" neither.
    drag_title_border(col_code, 20);
    f->SetSettingsItem(settings);
    f->SetSettingsFlags(CEntityItemFactory::settings_none);
    drag_title_border(col_code, 20);
    EXPECT_EQ(settings->get_collection("Columns")->GetElementsNo(), 0);
    f->SetSettingsFlags(0);
    drag_title_border(col_code, 30);
    EXPECT_EQ(saved_width("Code"), 130);
    EXPECT_EQ(saved_width("Name"), 120);
    // A second grid with the same settings shows the width.
    CEntityItemFactory* g = make_other();
    g->SetSettingsItem(settings);
    ASSERT_TRUE(g->LoadState()) << g->GetLastStateError();
    EXPECT_EQ(g->GetShownColumnWidth(g->ColumnsAllToShown(g->FindColumnIndex("Code"))), 130);
}

TEST_F(Grid_layout, AColumnTheUserDragsKeepsItsNewPlaceOrStaysOut) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    f->SetSettingsItem(settings);
    auto drag_title = [&](int shown, int x, int y) {
        SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grid->ColToX(shown) + 10, 5));
        SendMessageA(grid->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    // Start before Code, then Pin above the grid.
    drag_title(col_start, grid->ColToX(col_code) + 5, 5);
    drag_title(col_pin, grid->ColToX(col_pin) + 10, -20);
    const std::vector<std::string> shown{"Name", "Start", "Code", "Calendar", "Color", "Done"};
    EXPECT_EQ(shown_names(f), shown);
    EXPECT_EQ(cell(2, 0)->GetItemText(), "A10") << "the cells follow their columns";
    // A second grid with the same settings shows them so.
    CEntityItemFactory* g = make_other();
    g->SetSettingsItem(settings);
    ASSERT_TRUE(g->LoadState()) << g->GetLastStateError();
    EXPECT_EQ(shown_names(g), shown);
}

TEST_F(Grid_layout, SavedColumnsTakeTheirSettings) {
    make_grid();
    add_column("Start", "self.Start", 6)->setQLong("ComboContext", 0);
    add_column("Done", "self.Progress >= 100", 7)->setQLong("ComboContext", 3);
    qItem* colour = add_column("Colour", "self.Color", 3);
    colour->setQLong("PresentationType", 1);
    qItem* calendar = add_column("Calendar", "self.Calendar", 0x40480102);
    calendar->setQString("Collection", vq_string("self.Calendars"));
    qItem* blank = add("Presets");
    blank->setQString("Name", vq_string("Blank"));
    qItem* preset = add("Presets");
    preset->setQString("Name", vq_string("Dates"));
    preset->setQString("Preset", vq_string("Start:100;Done:40"));
    CEntityItemFactory* f = control->GetFactory();
    f->SetSettingsItem(settings);
    ASSERT_TRUE(f->LoadState()) << f->GetLastStateError();
    struct Case {
        const char* name;
        Entity_cell_kind kind;
        long context;
    } cases[] = {
        {"Start", Entity_cell_kind::date, 4},
        {"Done", Entity_cell_kind::check, 3},
        {"Colour", Entity_cell_kind::palette, 4},
        {"Calendar", Entity_cell_kind::list, 4},
    };
    ASSERT_EQ(f->GetColsNumber(), 4);
    for (const Case& c : cases) {
        const CEntityFactoryColumn* col = f->GetColumnAt(f->FindColumn(c.name));
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_EQ(col->cellKind, c.kind) << c.name;
        EXPECT_EQ(col->comboContext, c.context) << c.name;
    }
    EXPECT_FALSE(f->FindPreset("Blank")) << "a preset with no text is skipped";
    EXPECT_TRUE(f->FindPreset("Dates"));
}

// One column written into a saved element comes back with its settings in a grid that loads it; the
// loading grid takes the factory's special rows and no header columns.
TEST_F(Grid_layout, AColumnWrittenAloneComesBackWithItsDisplayKind) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    const int count = f->GetColsNumber();
    f->SetColumnDisplayType(0, 13);
    EXPECT_EQ(f->GetColumnDisplayType(0), 13);
    EXPECT_EQ(f->GetColumnDisplayType(count), 0) << "no such column";
    f->SetColumnDisplayType(count, 5);
    EXPECT_EQ(f->GetColsNumber(), count) << "setting a column that is not there adds none";

    qItem* e = add("Columns");
    EXPECT_FALSE(f->WriteColumnState(nullptr, 0));
    EXPECT_FALSE(f->WriteColumnState(e, count));
    ASSERT_TRUE(f->WriteColumnState(e, 0));
    const CEntityFactoryColumn* c = f->GetColumnAt(0);
    EXPECT_EQ(e->getQString("Name").str(), c->name);
    EXPECT_EQ(e->getQString("Expression").str(), c->expression);
    EXPECT_EQ(e->getQLong("Type"), c->kind);
    EXPECT_EQ(e->getQLong("Flags"), c->flags & 0xFFFF);
    EXPECT_EQ(e->getQLong("PresentationType"), 13);

    CEntityItemFactory* g = make_other();
    g->SetSettingsItem(settings);
    ASSERT_TRUE(g->LoadState()) << g->GetLastStateError();
    ASSERT_EQ(g->GetColsNumber(), 1);
    EXPECT_EQ(g->GetColumnAt(0)->name, c->name);
    EXPECT_EQ(g->GetColumnAt(0)->expression, c->expression);
    EXPECT_EQ(g->GetColumnDisplayType(0), 13);
    const CFitEntityGrid* og = other->GetGrid();
    EXPECT_EQ(og->GetHeaderRowsNo(), g->GetExtraHeaderRows() + 1);
    EXPECT_EQ(og->GetFooterRowsNo(), g->GetFooterRows());
    EXPECT_EQ(og->GetHeaderColumnsNo(), 0);
}

TEST_F(Grid_layout, EmptySavedColumnsKeepTheGridsOwn) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    f->SetSpecialCellText(0, 2, "old");
    qItem* text = add("Expressions");
    text->setQString("Expression", vq_string("\"Sum\""));
    text->setQLong("Col", 2);
    text->setQLong("Row", 1);
    f->SetSettingsItem(settings);
    ASSERT_TRUE(f->LoadState());
    EXPECT_EQ(f->GetColsNumber(), col_count);
    EXPECT_EQ(f->GetSpecialCellText(2, 1), "\"Sum\"");
    EXPECT_EQ(f->GetSpecialCellText(0, 2), "") << "the saved texts replace the old ones";
}

TEST_F(Grid_layout, NoSettingsLeavesEverything) {
    make_grid();
    add_column("Start", "self.Start", 6);
    CEntityItemFactory* f = control->GetFactory();
    f->SetSettingsItem(settings);
    f->SetSettingsFlags(CEntityItemFactory::settings_none);
    EXPECT_TRUE(f->LoadState());
    EXPECT_EQ(f->GetColsNumber(), col_count);
    EXPECT_FALSE(f->SaveState());
    EXPECT_EQ(settings->get_collection("Columns")->GetElementsNo(), 1);
}

TEST_F(Grid_layout, DamagedLayoutsLeaveTheGridAsItWas) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    ASSERT_TRUE(f->SetPresetString("Mine", "Name:100;Code:60"));
    f->SetSpecialCellText(0, 1, "kept");
    const std::vector<std::string> before = shown_names(f);
    struct Case {
        const char* what;
        void (*damage)(Grid_layout&);
        const char* reported;
    } cases[] = {
        {"long name", [](Grid_layout& t) { t.add_column(std::string(300, 'n').c_str(), "self.Name"); },
         "\"Name\""},
        {"no name", [](Grid_layout& t) { t.add_column("", "self.Name"); }, "no name"},
        {"negative kind", [](Grid_layout& t) { t.add_column("A", "self.Name", -3); }, "\"Type\""},
        {"huge width", [](Grid_layout& t) { t.add_column("A", "self.Name")->setQLong("Width", 1 << 30); },
         "\"Width\""},
        {"huge expression", [](Grid_layout& t) { t.add_column("A", std::string(70000, 'x').c_str()); },
         "\"Expression\""},
        {"text row far below",
         [](Grid_layout& t) {
             qItem* e = t.add("Expressions");
             e->setQLong("Row", 100000);
         },
         "\"Row\""},
        {"text column before the first",
         [](Grid_layout& t) {
             qItem* e = t.add("Expressions");
             e->setQLong("Col", -1);
         },
         "\"Col\""},
        {"too many columns",
         [](Grid_layout& t) {
             for (int i = 0; i < 513; ++i)
                 t.add_column("C", "self.Name");
         },
         "more than 512 columns"},
        {"huge preset",
         [](Grid_layout& t) {
             qItem* e = t.add("Presets");
             e->setQString("Name", vq_string("P"));
             e->setQString("Preset", vq_string(std::string(70000, 'p').c_str()));
         },
         "\"Preset\""},
    };
    for (const Case& c : cases) {
        for (const char* name : {"Expressions", "Columns", "Presets"}) {
            qCollection* coll = settings->get_collection(name);
            while (coll->GetElementsNo() > 0)
                coll->DeleteElement(thread, coll->GetAt(0));
        }
        add_column("Fine", "self.Code");
        c.damage(*this);
        f->SetSettingsItem(settings);
        EXPECT_FALSE(f->LoadState()) << c.what;
        EXPECT_NE(f->GetLastStateError().find(c.reported), std::string::npos)
            << c.what << ": " << f->GetLastStateError();
        EXPECT_EQ(shown_names(f), before) << c.what;
        EXPECT_TRUE(f->FindPreset("Mine")) << c.what;
        EXPECT_EQ(f->GetSpecialCellText(0, 1), "kept") << c.what;
    }
}

} // namespace

namespace {

TEST(EntitySpecialRows, CommandsMoveTheRowsAndTheirTexts) {
    using Texts = CEntityItemFactory::Header_cell_texts;
    // 2 extra rows of which 1 is a footer: special row 1 is an extra header row, 2 the footer row.
    const Texts start = {{{0, 0}, "title"}, {{0, 1}, "upper"}, {{1, 2}, "footer"}};
    struct Case {
        const char* what;
        unsigned command;
        long menuRow;
        long handled;
        long extra, footer;
        Texts texts;
    } cases[] = {
        {"insert from a data row",
         33010,
         2,
         1,
         3,
         2,
         {{{0, 0}, "title"}, {{0, 1}, "upper"}, {{1, 3}, "footer"}}},
        {"insert below the footer row", 33010, 3, 1, 3, 2, start},
        {"insert below the title row",
         33010,
         0,
         1,
         3,
         1,
         {{{0, 0}, "title"}, {{0, 2}, "upper"}, {{1, 3}, "footer"}}},
        {"remove from a data row", 33011, 2, 1, 1, 0, {{{0, 0}, "title"}, {{0, 1}, "upper"}}},
        {"remove the extra header row", 33011, 1, 1, 1, 1, {{{0, 0}, "title"}, {{1, 1}, "footer"}}},
        {"the title row stays", 33011, 0, 0, 2, 1, start},
        {"beyond the special rows", 33011, 9, 0, 2, 1, start},
    };
    for (const Case& c : cases) {
        CEntityItemFactory f;
        f.SetSpecialRows(1, 1);
        for (const auto& [key, text] : start)
            f.SetSpecialCellText(key.first, key.second, text);
        f.SetMenuRow(c.menuRow);
        const long before = f.GetExtraHeaderRows();
        EXPECT_TRUE(f.OnFactoryCommand(c.command)) << c.what;
        EXPECT_EQ(f.GetExtraHeaderRows() != before, c.handled == 1) << c.what;
        EXPECT_EQ(f.GetExtraHeaderRows(), c.extra) << c.what;
        EXPECT_EQ(f.GetFooterRows(), c.footer) << c.what;
        EXPECT_EQ(f.GetSpecialCellTexts(), c.texts) << c.what;
    }
    CEntityItemFactory none;
    EXPECT_EQ(none.RemoveSpecialRow(1), 0);
    EXPECT_FALSE(none.OnFactoryCommand(33012));
}

} // namespace
