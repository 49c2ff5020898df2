// Grid type definitions in entity grids: the columns, rows and cell texts a definition kept in a
// "GridType" item gives a grid; what the user changes going back into it; the settings a preset
// expression chooses for the grid's context; the layout other grids of the type saved coming back when
// the port changes.
#include "entity_fixture.h"

#include "mfc/afx_menu.h"
#include "vqcore/informer.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/sensors.h"
#include "vqkernel/ui_storage.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace entitytest;

class Grid_type_settings : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        ASSERT_NO_FATAL_FAILURE(find_grid_type());
    }
    void TearDown() override {
        for (auto& c : others)
            c.reset();
        for (HWND p : parents)
            DestroyWindow(p);
        Planning_grid::TearDown();
    }

    qItem* new_definition_item() { return qEngine_resources::instance().create_item(thread, grid_type); }
    qItem* add_column(qItem* item, const char* name, const char* expression, long number, long width = 100) {
        qItem* e = item->get_collection("Columns")->CreateNewElement(thread);
        e->setQString("Name", vq_string(name));
        e->setQString("Expression", vq_string(expression));
        e->setQLong("Number", number);
        e->setQLong("Width", width);
        return e;
    }
    void add_text(qItem* item, long col, long row, const char* text) {
        qItem* e = item->get_collection("Expressions")->CreateNewElement(thread);
        e->setQLong("Col", col);
        e->setQLong("Row", row);
        e->setQString("Expression", vq_string(text));
    }
    // A definition item of three plain columns in that order.
    qItem* three_columns() {
        qItem* item = new_definition_item();
        add_column(item, "A", "self.Name", 0);
        add_column(item, "B", "self.Code", 1);
        add_column(item, "C", "self.Start", 2);
        return item;
    }

    // A grid over the activities that knows one column only until a layout comes.
    CEntityItemFactory* make_other() {
        parents.push_back(make_parent(500, 200));
        others.push_back(std::make_unique<CEntityGridControl>(nullptr, activity_type, 1, 1));
        CEntityGridControl* c = others.back().get();
        c->GetFactory()->AddEntityColumn(column("Only", "Only", 80, Entity_cell_kind::text, "self.Name"));
        EXPECT_TRUE(c->Create("other", WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 200},
                              CWnd::FromHandle(parents.back()), 9));
        server.SetServerItem(project);
        c->GetFactory()->SetDocPortServer(&server);
        c->SetCollection(activities);
        return c->GetFactory();
    }
    CEntityItemFactory* grid_over(qItem* item) {
        CEntityItemFactory* f = make_other();
        f->SetGridTypeDef(CGridTypeDef::FromItem(item));
        EXPECT_TRUE(f->LoadState()) << f->GetLastStateError();
        return f;
    }

    static std::vector<std::string> shown_names(const CEntityItemFactory* f) {
        std::vector<std::string> out;
        for (int s = 0; s < f->GetShownColsNumber(); ++s)
            out.push_back(f->GetColumn(f->ColumnsShownToAll(s))->name);
        return out;
    }
    static long column_value(qItem* item, const char* name, const char* property) {
        qItem* e = item->get_collection("Columns")->find_item(
            [&](qItem* c) { return c->getQString("Name").str() == name; });
        return e != nullptr ? e->getQLong(property) : -999;
    }

    std::vector<HWND> parents;
    std::vector<std::unique_ptr<CEntityGridControl>> others;
};

TEST_F(Grid_type_settings, TheDefinitionGivesColumnsInTheirPlacesWithRowsTextsAndFixedColumns) {
    qItem* item = new_definition_item();
    item->setQLong("HeaderRows", 1);
    item->setQLong("FooterRows", 1);
    item->setQLong("FixedColumns", 3);
    qItem* code = add_column(item, "Code", "self.Code", 1, 70);
    add_column(item, "Name", "self.Name", 0, 140)->setQString("Caption", vq_string("Activity"));
    add_column(item, "Start", "self.Start", 2)->setQLong("Hidden", 1);
    add_column(item, "Secret", "self.Code", -1);
    add_column(item, "Progress", "self.Progress", 3, 60)
        ->setQString("PresentationData", vq_string("_ppAlignRight = 1"));
    add_text(item, 1, 1, "\"Head\"");
    add_text(item, 0, 2, "\"Foot\"");

    CEntityItemFactory* f = grid_over(item);
    ASSERT_EQ(f->GetColsNumber(), 4) << "the column left out does not come";
    EXPECT_EQ(f->GetColumnAt(0)->name, "Name");
    EXPECT_EQ(f->GetColumnAt(0)->caption, "Activity");
    EXPECT_EQ(f->GetColumnAt(1)->presetKey, static_cast<long>(code->get_id_lo()));
    EXPECT_EQ(f->GetColumnAt(1)->typeId, static_cast<long>(activity_type->get_type_code()));
    EXPECT_TRUE(f->GetColumnAt(3)->alignRight) << "the column's presentation script ran";
    EXPECT_EQ(shown_names(f), (std::vector<std::string>{"Name", "Code", "Progress"}));
    EXPECT_EQ(f->GetShownColumnWidth(0), 140);
    EXPECT_EQ(f->GetShownColumnWidth(1), 70);
    // Three fixed places, one of them hidden.
    EXPECT_TRUE(f->IsColumnFixed(1));
    EXPECT_FALSE(f->IsColumnFixed(2));
    EXPECT_EQ(f->GetUpperHeaderRows(), 1);
    EXPECT_EQ(f->GetFooterRows(), 1);
    EXPECT_EQ(f->GetSpecialCellText(1, 1), "\"Head\"");
    EXPECT_EQ(f->GetSpecialCellText(0, 2), "\"Foot\"");
}

TEST_F(Grid_type_settings, WhatTheUserChangesGoesBackToTheDefinitionUnlessTheGridKeepsNoSettings) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "settings kept" : "no settings");
        qItem* item = three_columns();
        CEntityItemFactory* f = grid_over(item);
        ASSERT_EQ(shown_names(f), (std::vector<std::string>{"A", "B", "C"}));
        if (!keep)
            f->SetSettingsFlags(CEntityItemFactory::settings_none);
        f->SetShownColumnWidth(0, 150);
        f->OnColSizeChanged(0, 150);
        ASSERT_TRUE(f->MoveColToPosition(2, 0));
        EXPECT_EQ(shown_names(f), (std::vector<std::string>{"C", "A", "B"}));
        ASSERT_TRUE(f->ColumnDragOut(1));
        EXPECT_EQ(shown_names(f), (std::vector<std::string>{"C", "B"}));

        EXPECT_EQ(column_value(item, "A", "Width"), keep ? 150 : 100);
        EXPECT_EQ(column_value(item, "C", "Number"), keep ? 0 : 2);
        EXPECT_EQ(column_value(item, "A", "Number"), keep ? 1 : 0);
        EXPECT_EQ(column_value(item, "A", "Hidden"), keep ? 1 : 0);
        // Another grid of the definition shows what the first one kept.
        CEntityItemFactory* g = grid_over(item);
        const std::vector<std::string> kept{"C", "B"}, untouched{"A", "B", "C"};
        EXPECT_EQ(shown_names(g), keep ? kept : untouched);
    }
}

TEST_F(Grid_type_settings, HeaderAndFooterTextsMoveWithTheirColumns) {
    qItem* item = three_columns();
    item->setQLong("HeaderRows", 1);
    add_text(item, 0, 1, "\"first\"");
    CEntityItemFactory* f = grid_over(item);
    ASSERT_TRUE(f->MoveColToPosition(0, 2));
    EXPECT_EQ(shown_names(f), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(f->GetSpecialCellText(2, 1), "\"first\"");
    EXPECT_EQ(f->GetSpecialCellText(0, 1), "");
}

TEST_F(Grid_type_settings, ADamagedDefinitionLeavesTheGridsColumnsAndSaysSo) {
    qItem* item = three_columns();
    add_column(item, "Wide", "self.Name", 3, 99999);
    CEntityItemFactory* f = make_other();
    f->SetGridTypeDef(CGridTypeDef::FromItem(item));
    EXPECT_FALSE(f->LoadState());
    EXPECT_NE(f->GetLastStateError().find("Width"), std::string::npos) << f->GetLastStateError();
    EXPECT_EQ(shown_names(f), (std::vector<std::string>{"Only"}));
}

TEST_F(Grid_type_settings, TheSettingsCommandsBringTheDefinitionBack) {
    qItem* item = three_columns();
    CEntityItemFactory* f = grid_over(item);
    for (const unsigned command :
         {CEntityItemFactory::cmd_column_settings, CEntityItemFactory::cmd_apply_settings}) {
        ASSERT_TRUE(f->OnFactoryCommand(CEntityItemFactory::cmd_new_column));
        ASSERT_EQ(f->GetColsNumber(), 4);
        ASSERT_TRUE(f->OnFactoryCommand(command));
        EXPECT_EQ(shown_names(f), (std::vector<std::string>{"A", "B", "C"})) << command;
    }
    // A definition without its kernel object gives nothing: the columns stay.
    f->SetGridTypeDef(std::make_shared<CGridTypeDef>());
    ASSERT_TRUE(f->OnFactoryCommand(CEntityItemFactory::cmd_new_column));
    ASSERT_TRUE(f->OnFactoryCommand(CEntityItemFactory::cmd_apply_settings));
    EXPECT_EQ(f->GetColsNumber(), 4);
}

TEST_F(Grid_type_settings, APresetExpressionChoosesTheSettingsKeptForTheGridsContext) {
    qItem* base = three_columns();
    CEntityItemFactory* f = grid_over(base);
    const std::shared_ptr<CGridTypeDef> first(f->GetGridTypeDef(), [](CGridTypeDef*) {});
    f->SetContextId(7);
    f->SetPresetExpression("self.Name");
    f->ApplyPresetExpression();

    CGridTypeDef* ring = f->GetGridTypeDef();
    ASSERT_NE(ring, first.get());
    EXPECT_EQ(ring->GetName(), "#Ring road");
    qItem* kept = ring->GetItem();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getQString("GridName").str(), "#Ring road");
    EXPECT_EQ(kept->getQLong("SpecialRows"), 7);
    EXPECT_EQ(ring->GetFactory(), f);
    EXPECT_EQ(shown_names(f), (std::vector<std::string>{"A", "B", "C"}))
        << "new settings start as the ones used";
    f->SetShownColumnWidth(1, 40);
    f->OnColSizeChanged(1, 40);
    EXPECT_EQ(column_value(kept, "B", "Width"), 40);
    EXPECT_EQ(column_value(base, "B", "Width"), 100) << "the settings of the context took the change";

    f->ApplyPresetExpression();
    EXPECT_EQ(f->GetGridTypeDef(), ring) << "the same name switches nothing";
    project->SetProperty(thread, "Name", variant("Bypass"));
    f->OnCommandsChanged(2);
    EXPECT_EQ(f->GetGridTypeDef(), ring) << "value 2 only reads the grid again";
    f->OnCommandsChanged(1);
    EXPECT_EQ(f->GetGridTypeDef()->GetName(), "#Bypass");
    project->SetProperty(thread, "Name", variant("Ring road"));
    f->ApplyPresetExpression();
    EXPECT_EQ(f->GetGridTypeDef(), ring) << "the settings kept for the name are found again";
    EXPECT_EQ(f->GetShownColumnWidth(1), 40);

    // A name with quotes and script in it is only a name.
    project->SetProperty(thread, "Name", variant("x\" ; system.Quit() ; \""));
    f->ApplyPresetExpression();
    EXPECT_EQ(f->GetGridTypeDef()->GetItem()->getQString("GridName").str(), "#x\" ; system.Quit() ; \"");
}

TEST_F(Grid_type_settings, TheSettingsFollowThePresetExpressionWhenItsValueChanges) {
    CEntityItemFactory* f = grid_over(three_columns());
    f->SetContextId(7);
    f->SetPresetExpression("self.Name");
    f->ApplyPresetExpression();
    ASSERT_EQ(f->GetGridTypeDef()->GetName(), "#Ring road");
    project->SetProperty(thread, "Name", variant("Bypass"));
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(f->GetGridTypeDef()->GetName(), "#Bypass");
}

// Answers every question with the answer given, counting them.
class Answering_informer : public Stderr_informer {
public:
    long MessageBoxA(const char*, long type) override {
        ++asked;
        last_type = type;
        return answer;
    }
    long answer = IDNO;
    int asked = 0;
    long last_type = 0;
};

TEST_F(Grid_type_settings, SettingsFromARepositoryAreCopiedIntoTheProjectOnceTheUserAgrees) {
    Answering_informer answers;
    struct Restore {
        User_informer* before;
        ~Restore() { set_informer(before); }
    } restore{set_informer(&answers)};
    qItem* shared = qEngine_resources::instance().create_item(thread, grid_type, 0, 1);
    shared->setQString("GridName", vq_string("#Shared"));
    add_column(shared, "A", "self.Name", 0);
    CEntityItemFactory* f = grid_over(shared);
    f->SetContextId(3);
    f->SetSettingsItem(shared);

    qItem* reported = nullptr;
    EXPECT_FALSE(f->AttachRemoteControl(&reported)) << "the user said no";
    EXPECT_EQ(answers.asked, 1);
    EXPECT_EQ(answers.last_type, static_cast<long>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(f->GetGridTypeDef()->GetItem(), shared);

    answers.answer = IDYES;
    EXPECT_TRUE(f->AttachRemoteControl(&reported));
    ASSERT_NE(reported, nullptr);
    EXPECT_NE(reported, shared);
    EXPECT_EQ(reported->origin(), 0) << "the copy is the project's";
    EXPECT_EQ(reported->getQString("GridName").str(), "#Shared");
    EXPECT_EQ(reported->getQLong("SpecialRows"), 3);
    EXPECT_EQ(reported->get_collection("Columns")->GetElementsNo(), 1);
    EXPECT_EQ(f->GetGridTypeDef()->GetItem(), reported) << "the definition uses the copy";
    EXPECT_EQ(f->GetSettingsItem(), reported);

    // Next time the project's copy is found for the name and context, with no question.
    CEntityItemFactory* g = make_other();
    g->SetGridTypeDef(CGridTypeDef::FromItem(shared));
    g->SetContextId(3);
    answers.asked = 0;
    EXPECT_TRUE(g->AttachRemoteControl(&reported));
    EXPECT_EQ(reported, f->GetSettingsItem());
    EXPECT_EQ(answers.asked, 0);
}

struct Reset_recorder : CEntityItemFactory {
    using CEntityItemFactory::CEntityItemFactory;
    void OnDocPortReset(long v) override { resets.push_back(v); }
    std::vector<long> resets;
};

TEST_F(Grid_type_settings, APortChangeReadsTheLayoutAnotherGridOfTheTypeSavedUnlessThePresetChangedHere) {
    qItem* settings = new_definition_item();
    make_grid();
    CEntityItemFactory* saver = control->GetFactory();
    saver->SetSettingsItem(settings);

    Reset_recorder f(nullptr, activity_type);
    f.AddEntityColumn(column("Only", "Only", 80, Entity_cell_kind::text, "self.Name"));
    f.SetSettingsItem(settings);
    CVQCollectionDocPort one(activities);
    CVQCollectionDocPort two(activities);
    f.SetDocPort(&one);
    ASSERT_TRUE(saver->SaveState());
    f.SetDocPort(&two);
    EXPECT_EQ(f.GetColsNumber(), saver->GetColsNumber()) << "the saved layout came";
    EXPECT_TRUE(f.resets.empty());

    ASSERT_TRUE(saver->SaveState());
    ASSERT_TRUE(f.SetPresetString("Mine", "Name:50"));
    f.AddEntityColumn(column("Extra", "Extra", 80, Entity_cell_kind::text, "self.Code"));
    f.SetDocPort(&one);
    EXPECT_EQ(f.resets, std::vector<long>{0});
    EXPECT_EQ(f.FindColumn("Extra"), saver->GetColsNumber()) << "the grid's own preset change is kept";
    f.SetDocPort(nullptr);
}

} // namespace

namespace {

// What the user changed goes back to the repository's: the project's copy of a repository's grid
// settings goes and the definitions read the repository's again; the project's column preset takes the
// columns of the repository's default. Settings and presets the project has alone stay.
TEST_F(Grid_type_settings, RestoringTheDefaultsPutsTheRepositorysLayoutsBack) {
    qItem* original = three_columns();
    original->set_origin(1);
    original->setQString("GridName", vq_string("Attivita"));
    original->setQLong("SpecialRows", 41);
    std::shared_ptr<CGridTypeDef> def = CUIStorage::instance().findGridTypeDef(41, "Attivita");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->GetItem(), original);
    qItem* copy = def->Recreate(41);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(def->setColumnSize(0, 250));
    qItem* own = three_columns();
    own->setQString("GridName", vq_string("Mia"));
    own->setQLong("SpecialRows", 41);

    const Column_preset_key key{0, vq_string("Griglia ripristino")};
    Presentation_header* repository =
        presentation_library.create_presentation(Presentation_signature_string(key.name), 1);
    Presentation_header* project =
        presentation_library.create_presentation(Presentation_signature_string(key.name));
    Presentation_header* alone =
        presentation_library.create_presentation(Presentation_signature_string(vq_string("Griglia sola")));
    Column_preset_definition shipped(key);
    shipped.set_frozen_columns(2);
    repository->save_as_default(shipped, vq_string());
    auto* changed = new Column_preset_definition(key);
    changed->set_frozen_columns(0);
    project->put_component(changed);
    auto* kept = new Column_preset_definition(Column_preset_key{0, vq_string("Griglia sola")});
    kept->set_frozen_columns(5);
    alone->put_component(kept);

    EXPECT_EQ(CUIStorage::instance().RestoreDefaultGridPresets(thread), 2);
    EXPECT_TRUE(copy->is_deleted());
    EXPECT_EQ(def->GetItem(), original) << "the definition reads the repository's settings again";
    ASSERT_NE(def->_getColumnInfoByPos(0), nullptr);
    EXPECT_EQ(def->_getColumnInfoByPos(0)->width, 100);
    EXPECT_FALSE(own->is_deleted()) << "settings the project made for itself stay";
    EXPECT_EQ(project->get_component<Column_preset_definition>(Column_preset_definition::type, key), changed)
        << "the sheets keep the component they hold";
    EXPECT_EQ(changed->get_frozen_columns(), 2);
    EXPECT_EQ(kept->get_frozen_columns(), 5) << "no repository default, nothing to go back to";
    EXPECT_EQ(CUIStorage::instance().RestoreDefaultGridPresets(thread), 0) << "nothing left to put back";

    qEngine_resources::instance().delete_item(thread, own);
    qEngine_resources::instance().delete_item(thread, original);
    presentation_library.unload(1);
}

} // namespace
