// A column's presentation script: the "_pp" variables it assigns decide the column's display type,
// cell kind, empty choice, palette modes and drop-down settings.
#include "entity_fixture.h"

namespace {

using namespace entitytest;

class Column_properties : public Planning_grid {};

TEST_F(Column_properties, VariablesTheScriptAssignsChangeTheColumn) {
    struct Case {
        const char* what;
        long flagsBefore;
        const char* script;
        long kind, displayType, flags, paletteFlags;
        Entity_cell_kind cell;
    } cases[] = {
        {"nothing assigned", 0x04, "x = 1", 2, 0, 0x04, 0, Entity_cell_kind::list},
        {"type 10 is a check box", 0x04, "_ppType = 10", 7, 10, 0x04, 0, Entity_cell_kind::check},
        {"type 11 is a date", 0x04, "_ppType = \"11\"", 6, 11, 0x04, 0, Entity_cell_kind::date},
        {"type 1 is a colour", 0x04, "_ppType = 1\n_ppUserPaletteMode = 1", 1, 1, 0x04, 2,
         Entity_cell_kind::palette},
        {"palette modes need type 1", 0x04, "_ppLockPaletteMode = 1", 2, 0, 0x04, 0, Entity_cell_kind::list},
        {"type 8 always allows none", 0x04, "_ppType = 8\n_ppAllowNone = 2", 2, 8, 0x24, 0,
         Entity_cell_kind::list},
        {"allow none 1 sets", 0x04, "_ppAllowNone = 1", 2, 0, 0x24, 0, Entity_cell_kind::list},
        {"allow none 0 keeps", 0x24, "_ppAllowNone = 0", 2, 0, 0x24, 0, Entity_cell_kind::list},
        {"allow none 2 clears", 0x24, "_ppAllowNone = 2", 2, 0, 0x04, 0, Entity_cell_kind::list},
        {"a collection gives the list its choices", 0x04, "_ppCollection = \"self.Calendars\"", 2, 0, 0x04, 0,
         Entity_cell_kind::list},
    };
    for (const Case& c : cases) {
        CEntityFactoryColumn col = column("Code", "", 60, Entity_cell_kind::text, "self.Code");
        col.kind = 2;
        col.flags = c.flagsBefore;
        CEntityItemFactory f(nullptr, activity_type, -1);
        ASSERT_TRUE(f.ApplyColumnProperties(col, c.script)) << c.what;
        EXPECT_EQ(col.kind, c.kind) << c.what;
        EXPECT_EQ(col.displayType, c.displayType) << c.what;
        EXPECT_EQ(col.flags, c.flags) << c.what;
        EXPECT_EQ(col.allowNone, (c.flags & 0x20) != 0) << c.what;
        EXPECT_EQ(col.paletteFlags, c.paletteFlags) << c.what;
        EXPECT_EQ(col.cellKind, c.cell) << c.what;
    }
}

TEST_F(Column_properties, UndefinedAndEmptyValuesKeepTheFieldsAndNothingLeaksBetweenColumns) {
    CEntityItemFactory f(nullptr, activity_type, -1);
    CEntityFactoryColumn col = column("Calendar", "", 60, Entity_cell_kind::text, "self.Calendar");
    col.format = "kept";
    col.comboContext = 4;
    ASSERT_TRUE(f.ApplyColumnProperties(col,
                                        "_ppAlignRight = 1\n_ppComboWidth = 200\n_ppCtrlFormat = \"\"\n"
                                        "_ppComboContext = 0\n_ppSelectAction = \"self.Calendar = element\"\n"
                                        "_ppComboMainColumn = \"Name\""));
    EXPECT_TRUE(col.alignRight);
    EXPECT_EQ(col.comboSize.cx, 200);
    EXPECT_EQ(col.comboSize.cy, 0);
    EXPECT_EQ(col.format, "kept");
    EXPECT_EQ(col.comboContext, 4);
    EXPECT_EQ(col.selectAction, "self.Calendar = element");
    EXPECT_EQ(col.comboMainColumn, "Name");

    // The next script starts from undefined variables: only what it assigns changes; the alignment is
    // always written.
    ASSERT_TRUE(f.ApplyColumnProperties(col, "_ppComboContext = 7"));
    EXPECT_FALSE(col.alignRight);
    EXPECT_EQ(col.comboSize.cx, 200);
    EXPECT_EQ(col.comboContext, 7);
    EXPECT_EQ(col.selectAction, "self.Calendar = element");

    // A failing script changes nothing.
    EXPECT_FALSE(f.ApplyColumnProperties(col, "_ppType = 10\nno_such_function("));
    EXPECT_EQ(col.kind, 0);
    EXPECT_EQ(col.comboContext, 7);
}

TEST_F(Column_properties, PresentationDataIsKeptAndApplied) {
    CEntityItemFactory f(nullptr, activity_type, -1);
    f.AddPropertyColumns(activity_type, -1, "");
    const int progress = f.FindColumnIndex("Progress");
    ASSERT_TRUE(f.SetColumnPresentationData(progress, "_ppType = 10"));
    EXPECT_EQ(f.GetColumnAt(progress)->presentationData, "_ppType = 10");
    EXPECT_EQ(f.GetColumnAt(progress)->cellKind, Entity_cell_kind::check);
    EXPECT_FALSE(f.SetColumnPresentationData(f.GetColsNumber(), "_ppType = 10"));
}

TEST_F(Column_properties, AnExpressionReadAgainstTheEntityTypeGivesTheColumnsKindAndFlags) {
    const int color = activity_type->get_member_no("Color");
    ASSERT_GE(color, 0);
    activity_type->set_presentation_type(color, 1);
    struct Case {
        const char* what;
        qType* type;
        const char* expression;
        long kind, flags, displayType;
    } cases[] = {
        {"a text field", activity_type, "self.Name", 2, 0x14, 0},
        {"a field offering none", activity_type, "self.Calendar", CEntityItemFactory::kind_item_reference,
         0x34, 0},
        {"a field of a field", activity_type, "StartLocation.Chainage", 3, 0x14, 0},
        {"a field of an untyped item", activity_type, "self.Calendar.Name", 0, 0x04, 0},
        {"the field's presentation runs", activity_type, "self.Color", 1, 0x14, 1},
        {"no field access", activity_type, "self.Name & \"!\"", 0, 0x04, 0},
        {"no such member", activity_type, "self.Nothing", 0, 0x04, 0},
        {"not an expression", activity_type, "self.(", 0, 0x04, 0},
        {"without a type kind and flags stay", nullptr, "self.Name", 5, 0x24, 0},
    };
    for (const Case& c : cases) {
        CEntityItemFactory f(nullptr, c.type, -1);
        CEntityFactoryColumn col = column("Code", "", 60, Entity_cell_kind::text, "self.Code");
        col.kind = 5;
        col.flags = 0x24;
        f.AddEntityColumn(col);
        EXPECT_EQ(f.SetColumnExpression(0, c.expression), 1) << c.what;
        EXPECT_EQ(f.GetColumnExpression(0), c.expression) << c.what;
        EXPECT_EQ(f.GetColumnKind(0), c.kind) << c.what;
        EXPECT_EQ(f.GetColumnFlagsWord(0), c.flags) << c.what;
        EXPECT_EQ(f.GetColumnAt(0)->displayType, c.displayType) << c.what;
        // The index past the last column is none.
        EXPECT_EQ(f.SetColumnExpression(1, "self.Name"), 0) << c.what;
        EXPECT_EQ(f.GetColsNumber(), 1) << c.what;
    }
}

TEST_F(Column_properties, SetColumnTypeAddsAPropertyColumnNamedAfterTheLastMember) {
    CEntityItemFactory f(nullptr, activity_type, 0);
    const int n = f.SetColumnType(7, 9, "self.StartLocation.Name");
    ASSERT_EQ(n, 0);
    const CEntityFactoryColumn* c = f.GetColumnAt(n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Name");
    EXPECT_EQ(c->expression, "self.StartLocation.Name");
    EXPECT_EQ(c->displayType, 9);
    EXPECT_EQ(c->kind, 2) << "the expression's own kind";
    EXPECT_EQ(c->flags, 0x14);
    EXPECT_EQ(c->typeId, static_cast<long>(activity_type->get_type_code()));
    EXPECT_EQ(f.GetColsNumber(), 1);
    std::string first, second;
    CEntityItemFactory::ExtractItemPath("Code", first, second);
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "Code");
}

} // namespace

namespace {

TEST(EntityCollectionDefinition, SplitsAtSeparatorsOutsideStrings) {
    struct Case {
        const char* what;
        const char* text;
        const char* first;
        const char* second;
        const char* third;
    } cases[] = {
        {"one part", "self.Activities", "self.Activities", "", ""},
        {"three parts", "self.Activities; element.Open(); kept", "self.Activities", " element.Open()",
         " kept"},
        {"separator in a string", "self.Find(\"a;b\"\"c\"); x", "self.Find(\"a;b\"\"c\")", " x", ""},
        {"line end in the first two parts", "a\n.b;c\nd;e\nf", "a\n.b", "c\nd", "e"},
        {"unclosed string ends at the line end", "\"open\n;x;y", "\"open\n", "x", "y"},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : cases) {
        CEntityItemFactory f;
        f.SetCollectionDefinition(c.text);
        EXPECT_EQ(f.GetCollectionExpr(1), c.first) << c.what;
        EXPECT_EQ(f.GetCollectionExpr(2), c.second) << c.what;
        EXPECT_EQ(f.GetCollectionExpr(3), c.third) << c.what;
    }
}

} // namespace
