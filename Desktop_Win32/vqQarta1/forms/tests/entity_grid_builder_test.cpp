// Entity grids of forms: the grid type a control definition names gives the grid its shared columns,
// flags, context and interface mode; the presentation variables of the definition reach the grid and
// its factory, never the next grid's; a background bitmap shows behind the cells; a preset expression
// switches the grid to the settings it names.
#include "forms_fixture.h"

#include "forms/CDynControlsBuilder.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CFormsExplorer.h"
#include "forms/CFormGridControl.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitEntityGrid.h"
#include "figura/CZadIvoruDoc.h"
#include "figura/tests/packed_picture_sample.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/sensors.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace formstest;

constexpr COLORREF grid_form_red = RGB(0xE0, 0x20, 0x20);
constexpr COLORREF grid_form_blue = RGB(0x20, 0x40, 0xE0);


// The shared layout of grid type 7 over resources: the name, then the rate.
const char* const grid_form_source = R"(
item GridType 1
  SpecialRows = 7
end
item GridColumn 1 in GridType:1.Columns
  Name = "Who"
  Caption = "Resource"
  Expression = "self.Name"
  Number = 0
  Width = 150
end
item GridColumn 2 in GridType:1.Columns
  Name = "Rate"
  Expression = "self.CostPerHour"
  Number = 1
  Width = 70
end
)";

class Entity_grid_form : public Planning_forms_with_builder {
protected:
    Entity_grid_form() : Planning_forms_with_builder(420, 240) {}
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
                {"grid_form.qvrs", grid_form_source}};
    }
    void SetUp() override {
        Planning_forms_with_builder::SetUp();
        builder.SetDocument(&doc);
    }

    // Builds a dialog over the project from its body lines; the grids are asked for by name.
    void build(const std::vector<std::string>& body) {
        std::vector<std::string> lines{"dialog 1 \"T\" type tl_Project"};
        lines.insert(lines.end(), body.begin(), body.end());
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::ui_source::parse_dialog(lines, 1, dialog, errors)) << errors.front();
        ASSERT_TRUE(errors.empty()) << errors.front();
        builder.DestroyControls();
        ASSERT_TRUE(builder.Build(dialog));
    }
    CFormGridControl* grid(const char* name) const {
        auto* g = dynamic_cast<CFormGridControl*>(builder.FindControlByName(name));
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    static std::vector<std::string> shown_titles(const CEntityItemFactory* f) {
        std::vector<std::string> out;
        for (int s = 0; s < f->GetShownColsNumber(); ++s)
            out.push_back(f->GetColumnTitle(f->ColumnsShownToAll(s)));
        return out;
    }

    CZadIvoruDoc doc;
    CDialogDef dialog;
};

TEST_F(Entity_grid_form, TheGridTypeGivesTheSharedColumnsFlagsAndContext) {
    build({
        "  gridtype 7 flags 0x30 context 4",
        "  gridtype 9 flags 0x80",
        "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" gridtype 7 name \"ById\"",
        "  control entitygrid 2 at 0 0 400 100 data \"self.Resources\" gridtype 99 name \"Unknown\"",
        "  control entitygrid 3 at 0 0 400 100 data \"self.Resources\" gridtype 9 name \"NoItem\"",
        "  control entitygrid 4 at 0 0 400 100 data \"self.Resources\" name \"Plain\"",
    });
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    const std::vector<std::string> shared{"Resource", "Rate"};
    struct Case {
        const char* name;
        long grid_type_id;
        long flags;
        long context;
        bool shared_columns;
        bool definition;
    } const cases[] = {
        {"ById", 7, 0x30, 4, true, true},
        // An id without a definition of its own and no item of that id: nothing shared.
        {"Unknown", 99, 0, 0, false, false},
        {"NoItem", 9, 0x80, 0, false, true},
        {"Plain", 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFormGridControl* g = grid(c.name);
        ASSERT_NE(g, nullptr);
        CEntityItemFactory* f = g->GetFactory();
        EXPECT_EQ(f->GetGridTypeId(), c.grid_type_id);
        EXPECT_EQ(g->GetGrid()->GetGridFlags(), c.flags);
        EXPECT_EQ(f->GetContext(), c.context);
        EXPECT_EQ(f->GetGridTypeDef() != nullptr, c.definition);
        EXPECT_EQ(f->IsGridTypeDefUsable(), c.shared_columns);
        if (c.shared_columns) {
            EXPECT_EQ(shown_titles(f), shared);
            EXPECT_EQ(f->GetShownColumnWidth(0), 150);
            EXPECT_NE(f->GetSettingsItem(), nullptr);
        } else {
            EXPECT_GT(f->GetShownColsNumber(), 2) << "the type's own columns";
        }
    }
}

TEST_F(Entity_grid_form, AGridTypeWithoutAnIdOfTheControlsOwnIsFoundByItsDefinition) {
    build({
        "  gridtype 7 flags 0x10",
        "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" gridtype 7 name \"A\"",
    });
    // The control keeps only the definition: its id goes.
    dialog.controls[0].grid_type_id = 0;
    builder.DestroyControls();
    ASSERT_TRUE(builder.Build(dialog));
    CEntityItemFactory* f = grid("A")->GetFactory();
    EXPECT_EQ(f->GetGridTypeId(), 7);
    EXPECT_EQ(shown_titles(f), (std::vector<std::string>{"Resource", "Rate"}));
}

TEST_F(Entity_grid_form, TheInterfaceModeFollowsTheGridTypeOnlyWhereTheFormWorksWithTheServer) {
    struct Case {
        bool form_works;
        const char* grid_type;
        int mode;
    } const cases[] = {
        {true, "  gridtype 7 uiserver server", 2},
        {true, "  gridtype 7 uiserver", 1},
        // The grid's own mode stays.
        {true, "  gridtype 7 server", 1},
        {false, "  gridtype 7 uiserver server", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid_type);
        builder.SetWorksWithUIServer(c.form_works);
        build({c.grid_type, "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" gridtype 7 name "
                            "\"G\""});
        EXPECT_EQ(grid("G")->GetGrid()->GetUIMode(), c.mode);
    }
}

TEST_F(Entity_grid_form, PresentationVariablesReachTheGridAndNotTheNextOne) {
    build({
        "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" name \"Set\" pp \"_ppReadOnly = 1\\n"
        "_ppLockSettings = 1\\n_ppNoSettings = 1\\n_ppRowSyncModeEnable = 1\\n"
        "_ppRowSyncModeAction = \\\"x = 1\\\"\\n_ppActionOnRowChoice = \\\"y = 2\\\"\\n"
        "_ppActionOnKeyInGrid = \\\"z = 3\\\"\\n_ppMultiSelect = \\\"2 > 1\\\"\\n_ppMenuContext = 12\\n"
        "_ppLockContextMenu = 4\\n_ppKeyDownDefaultAction = 2\\n_ppRowHeightExpression = \\\"30\\\"\\n"
        "_ppFocusFollowsMouse = 1\\n_ppCenterObject = 1\\n_ppBkgBitmapStretchMode = 3\\n"
        "_ppPresetExpression = \\\"self.Name\\\"\"",
        "  control entitygrid 2 at 0 0 400 100 data \"self.Resources\" name \"Bare\"",
    });
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    CFormGridControl* set = grid("Set");
    CFormGridControl* bare = grid("Bare");
    ASSERT_TRUE(set != nullptr && bare != nullptr);
    const CEntityItemFactory* f = set->GetFactory();
    const CEntityItemFactory* b = bare->GetFactory();
    EXPECT_TRUE(f->IsReadOnly());
    EXPECT_FALSE(b->IsReadOnly());
    EXPECT_EQ(f->GetSettingsFlags(), CEntityItemFactory::settings_locked | CEntityItemFactory::settings_none);
    EXPECT_EQ(b->GetSettingsFlags(), 0);
    EXPECT_TRUE(f->IsRowSyncOn());
    EXPECT_FALSE(b->IsRowSyncOn());
    EXPECT_EQ(f->GetAction("_ppActionOnRowChoice"), "y = 2");
    EXPECT_EQ(f->GetAction("_ppActionOnKeyInGrid"), "z = 3");
    EXPECT_EQ(f->GetAction("_ppRowHeightExpression"), "30");
    EXPECT_EQ(b->GetAction("_ppActionOnRowChoice"), "");
    EXPECT_TRUE(set->GetGrid()->IsMultiSelection()) << "the multi-select text runs as script";
    EXPECT_FALSE(bare->GetGrid()->IsMultiSelection());
    EXPECT_EQ(set->GetGrid()->getMenuContext(), 12);
    EXPECT_EQ(bare->GetGrid()->getMenuContext(), 0);
    EXPECT_EQ(set->GetGrid()->getContextMenuLockStatus(), 4);
    EXPECT_EQ(set->GetGrid()->GetISearchMode(), 2);
    EXPECT_EQ(bare->GetGrid()->GetISearchMode(), 1) << "the grid's own incremental search stays";
    EXPECT_TRUE(f->GetFocusFollowsMouse());
    EXPECT_TRUE(f->GetCenterObject());
    EXPECT_FALSE(b->GetFocusFollowsMouse());
    EXPECT_EQ(f->GetBkgBitmapStretchMode(), 3);
    EXPECT_EQ(f->GetPresetExpression(), "self.Name");
    EXPECT_EQ(b->GetPresetExpression(), "");
}

// A grid's data is its collection definition: the rows come from its first part, the choice action of
// a double click is its second.
TEST_F(Entity_grid_form, TheGridsDataIsItsCollectionDefinition) {
    build({"  control entitygrid 1 at 0 0 400 100 data \"self.Resources; self.Name = \\\"a;b\\\"\" name "
           "\"Set\""});
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    CFormGridControl* set = grid("Set");
    ASSERT_NE(set, nullptr);
    const CEntityItemFactory* f = set->GetFactory();
    EXPECT_EQ(f->GetCollectionExpr(1), "self.Resources");
    EXPECT_EQ(f->GetCollectionExpr(2), " self.Name = \"a;b\"") << "a quoted separator stays in its part";
    qCollection* resources = project->get_collection("Resources");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(resources->GetElementsNo(), 0);
    EXPECT_EQ(f->GetEntityType(), resources->GetAt(0)->get_type());
    Doc_item* first = set->GetFactory()->GetRowDocItem(0);
    ASSERT_NE(first, nullptr) << "the rows are the collection's";
    EXPECT_EQ(first->GetQItem(), resources->GetAt(0));
}

TEST_F(Entity_grid_form, ABackgroundBitmapOfTheDocumentShowsBehindTheCells) {
    doc.SetBitmap(5, picture_sample::two_colour_picture(40, 20, grid_form_red, grid_form_blue));
    build({
        "  control entitygrid 1 at 0 0 400 200 data \"self.Resources\" gridtype 7 name \"G\" pp "
        "\"_ppBkgBitmap = 5\\n_ppBkgBitmapStretchMode = 2\"",
        "  control entitygrid 2 at 0 0 10 10 data \"self.Resources\" name \"None\" pp \"_ppBkgBitmap = 0\"",
    });
    CFormGridControl* g = grid("G");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->GetGrid()->HasBackgroundPicture());
    EXPECT_FALSE(grid("None")->GetGrid()->HasBackgroundPicture());
    ::ShowWindow(grid("None")->GetSafeHwnd(), SW_HIDE);
    g->GetGrid()->RepaintNow();
    const char* out = std::getenv("VQ_PNG_OUT");
    const std::string path =
        ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "form_grid_background.png")
            .string();
    ASSERT_TRUE(win32::save_window_png(host, path.c_str()));
    const ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    // Below the two rows and right of the two columns no cell covers the stretched picture.
    EXPECT_EQ(pic.at(20, 180), grid_form_red);
    EXPECT_EQ(pic.at(380, 180), grid_form_blue);
}

TEST_F(Entity_grid_form, APresetExpressionSwitchesTheGridToTheSettingsItNames) {
    build({
        "  gridtype 7",
        "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" gridtype 7 name \"G\" pp "
        "\"_ppPresetExpression = \\\"self.Name\\\"\"",
    });
    CEntityItemFactory* f = grid("G")->GetFactory();
    ASSERT_NE(f->GetGridTypeDef(), nullptr);
    EXPECT_EQ(f->GetGridTypeDef()->GetName(), "#Ring road");
    EXPECT_EQ(shown_titles(f), (std::vector<std::string>{"Resource", "Rate"})) << "they start as the shared";
    project->SetProperty(thread, "Name", variant("Bypass"));
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_EQ(f->GetGridTypeDef()->GetName(), "#Bypass");
}

TEST_F(Entity_grid_form, AWidthTheUserGivesIsKeptWhenTheFormIsBuiltAgain) {
    const std::vector<std::string> body{
        "  control entitygrid 1 at 0 0 400 100 data \"self.Resources\" gridtype 7 name \"G\""};
    build(body);
    CEntityItemFactory* f = grid("G")->GetFactory();
    f->SetShownColumnWidth(0, 210);
    f->OnColSizeChanged(0, 210);
    build(body);
    f = grid("G")->GetFactory();
    EXPECT_EQ(f->GetShownColumnWidth(0), 210);
    EXPECT_EQ(f->GetShownColumnWidth(1), 70);
}

} // namespace

// The default repository's resources page, with the grid types the repository defines.
class Repository_grid_types : public Entity_grid_form {
protected:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
                {"55_grid_types.qvrs",
                 read_text(std::string(VQ_SOURCE_ROOT) + "/repository/Vorel20/55_grid_types.qvrs")}};
    }
};

TEST_F(Repository_grid_types, TheResourcesPageShowsTheColumnsOfItsGridType) {
    ASSERT_TRUE(builder.Build(120));
    ASSERT_TRUE(builder.GetBuildErrors().empty()) << builder.GetBuildErrors().front();
    CFormGridControl* g = grid("Resources");
    ASSERT_NE(g, nullptr);
    CEntityItemFactory* f = g->GetFactory();
    EXPECT_EQ(shown_titles(f), (std::vector<std::string>{"Risorsa", "Tipo", "Capacità", "Assegnato oggi"}));
    EXPECT_EQ(f->GetShownColumnWidth(0), 160);
    EXPECT_EQ(g->GetGrid()->GetCollection(), project->get_collection("Resources"));
}

// A page of the project window whose grid's type works with the user-interface server.
class Explorer_grid_types : public Entity_grid_form {
protected:
    std::vector<kernel::repository::Source> extra_sources() override {
        auto sources = Entity_grid_form::extra_sources();
        sources.push_back({"server_page.qvrs", "dialog 900 \"Served\" type tl_Project size 400 200\n"
                                               "  gridtype 7 uiserver server\n"
                                               "  control entitygrid 1 at 0 0 400 200 data \"self.Resources\" "
                                               "gridtype 7 name \"Served\"\n"
                                               "end\n"
                                               "page \"Served\" dialog 900 for tl_Project order 9\n"});
        return sources;
    }
};

TEST_F(Explorer_grid_types, TheProjectWindowsPagesWorkWithTheInterfaceServer) {
    auto explorer = std::make_unique<CFormsExplorer>(nullptr);
    ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 420, 240}, 5));
    explorer->SetProject(project);
    ASSERT_TRUE(explorer->ShowPage("Served"));
    CFitEntityGrid* g = explorer->GetActivePage()->GetGrid("Served");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetUIMode(), 2);
}
