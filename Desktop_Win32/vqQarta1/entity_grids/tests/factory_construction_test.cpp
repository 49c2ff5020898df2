// The entity factory as the grid's sensor client, the statements and expressions it keeps from the
// grid's definition, the grid commands it answers and the columns a display type adds.
#include "entity_fixture.h"

#include "vqkernel/sensors.h"

#include <string>

namespace {

using namespace entitytest;

TEST(EntityFactorySensors, TheClassWatchesTheCollectionCommandsPresetAndPictureOffsets) {
    iSensor_class* sensors = iSensor_class::find(CEntityItemFactory::SensorClassName());
    ASSERT_NE(sensors, nullptr);
    EXPECT_EQ(sensors->get_parent(), nullptr);
    struct Row {
        long id;
        std::uint32_t flags;
        bool handled;
    } expected[] = {{0, 0x1, false}, {1, 0x488, true}, {2, 0x1, false}, {10, 0x8, true},
                    {11, 0x8, true}, {20, 0x8, true},  {21, 0x8, true}};
    const std::vector<iSensor_row>& rows = sensors->rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].flags, expected[i].flags) << i;
        EXPECT_EQ(rows[i].handler != nullptr, expected[i].handled) << i;
    }
    // A factory is bound to it: the collection definition's first part is what sensors 0 to 2 watch.
    CEntityItemFactory f;
    f.SetCollectionDefinition("self.Activities; system.Choose(self)");
    for (long id : {0L, 1L, 2L})
        EXPECT_EQ(f.SensorGetExpression(id), "self.Activities") << id;
    EXPECT_EQ(f.SensorGetExpression(10), "");
}

TEST(EntityFactoryActions, EachPropertyKeepsItsOwnTextAndOthersAreRefused) {
    CEntityItemFactory f;
    const std::vector<const char*> names = CEntityItemFactory::ActionNames();
    ASSERT_EQ(names.size(), 20U);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(f.SetAction(names[i], "n" + std::to_string(i))) << names[i];
    // No two properties share a field.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(f.GetAction(names[i]), "n" + std::to_string(i)) << names[i];
    EXPECT_EQ(f.GetTextColorExpr(), f.GetAction("_ppTextColorExpression"));
    EXPECT_EQ(f.GetActionOnF4(), f.GetAction("_ppActionOnF4"));
    EXPECT_FALSE(f.SetAction("_ppNoSuchAction", "x"));
    EXPECT_EQ(f.GetAction("_ppNoSuchAction"), "");
}

class Factory_operations : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        make_grid();
        f = control->GetFactory();
    }
    CEntityItemFactory* f = nullptr;
};

TEST_F(Factory_operations, TheGridsCommandsReachTheFactoryFirst) {
    const int before = f->GetColsNumber();
    // Through the grid's own command handling, as the context menu sends them.
    EXPECT_EQ(f->OnCommand(CEntityItemFactory::cmd_new_column, 0), 1);
    EXPECT_EQ(f->GetColsNumber(), before + 1);
    SendMessageA(grid->m_hWnd, WM_COMMAND, CEntityItemFactory::cmd_new_property_column, 0);
    EXPECT_EQ(f->GetColsNumber(), before + 2);
    EXPECT_EQ(f->OnCommand(33012, 0), 0);
    EXPECT_EQ(f->GetColsNumber(), before + 2);
}

TEST_F(Factory_operations, ADisplayTypeAddsAPropertyColumnNamedAfterTheLastMember) {
    const int all = f->SetColumnType(7, 13, "self.Code");
    const CEntityFactoryColumn* c = f->GetColumnAt(all);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Code_1"); // the grid has a "Code" column already
    EXPECT_EQ(c->displayType, 13);
    EXPECT_EQ(c->flags & CEntityFactoryColumn::flag_property, CEntityFactoryColumn::flag_property);
    EXPECT_EQ(c->expression, "self.Code");
    EXPECT_EQ(c->typeId, f->GetElementTypeInfo());
    // Its cells show the expression's value on each row.
    f->RefreshGridContents(1, -1);
    auto* added =
        dynamic_cast<CVQTextGridItem*>(cell(grid->GetHeaderColumnsNo() + f->ColumnsAllToShown(all), 0));
    auto* code = dynamic_cast<CVQTextGridItem*>(cell(grid->GetHeaderColumnsNo() + col_code, 0));
    ASSERT_NE(added, nullptr);
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(code->GetText().empty());
    EXPECT_EQ(added->GetText(), code->GetText());
}

TEST_F(Factory_operations, PresetKeysAndPositionsMapBothWays) {
    CEntityFactoryColumn keyed = column("Keyed", "Keyed", 60, Entity_cell_kind::text, "self.Name");
    keyed.presetKey = 4711;
    const int all = f->AddEntityColumn(keyed);
    struct Case {
        long key;
        long position;
    } cases[] = {{4711, all}, {4712, -1}};
    for (const Case& c : cases) {
        long value = c.key;
        f->ColumnPresetToPos(value);
        EXPECT_EQ(value, c.position) << c.key;
    }
    long value = all;
    f->ColumnPosToPreset(value);
    EXPECT_EQ(value, 4711);
}

TEST_F(Factory_operations, ThePresentationExpressionsColourTheCellsOfEachRow) {
    // Each activity's own colour as the text, and green behind every cell.
    ASSERT_TRUE(f->SetAction("_ppTextColorExpression", "self.Color"));
    ASSERT_TRUE(f->SetAction("_ppBkgColorExpression", "65280"));
    const int all = f->SetColumnType(0, 0, "self.Code");
    f->RefreshGridContents(1, -1);
    const int col = grid->GetHeaderColumnsNo() + f->ColumnsAllToShown(all);
    for (long row : {0L, 1L}) {
        auto* made = dynamic_cast<CVQTextGridItem*>(cell(col, row));
        ASSERT_NE(made, nullptr) << row;
        EXPECT_EQ(made->GetTextObject().GetFontColor(), row % 2 ? 0x0000FFU : 0x00C000U) << row;
        EXPECT_EQ(made->GetUniColor(), 0x00FF00U) << row;
    }
    // A cell kept from before gets the background when it is shown again.
    auto* kept = dynamic_cast<CVQColorGridItem*>(cell(grid->GetHeaderColumnsNo() + col_code, 0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetUniColor(), 0x00FF00U);
}

TEST_F(Factory_operations, AReadOnlyGridShowsNoEditableCellAndNoChoice) {
    const int calendar = grid->GetHeaderColumnsNo() + col_calendar;
    auto* list = dynamic_cast<CListGridItem*>(cell(calendar, 0));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsEditable());
    f->SetReadOnly(true);
    f->RefreshGridContents(1, -1);
    for (int shown : {col_code, col_calendar, col_done}) {
        auto* c = dynamic_cast<CVQColorGridItem*>(cell(grid->GetHeaderColumnsNo() + shown, 0));
        ASSERT_NE(c, nullptr) << shown;
        EXPECT_FALSE(c->IsEditable()) << shown;
    }
    list = dynamic_cast<CListGridItem*>(cell(calendar, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsChoiceEnabled());
}

} // namespace
