// The entity factory's context menu and commands, its fixed columns, the cell font its expressions
// give and the process's current grid context.
#include "entity_fixture.h"

#include "mfc/afx_menu.h"

#include <cstring>
#include <vector>

namespace {

using namespace entitytest;

class Factory_menu : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        make_grid();
        f = control->GetFactory();
        f->SetSpecialRows(2, 1);
    }
    CEntityItemFactory* f = nullptr;
};

TEST_F(Factory_menu, MenuRowFollowsWhereTheMenuOpened) {
    const int rows = grid->GetRowNo();
    struct Case {
        const char* what;
        bool byMouse;
        int gridRow;
        long menuRow;
        long extraAfterInsert, footerAfterInsert;
    } cases[] = {
        {"keyboard", false, 0, 4, 4, 2},         {"title row", true, 0, 0, 4, 1},
        {"extra header row", true, 2, 2, 4, 1},  {"data row", true, 4, 3, 4, 2},
        {"footer row", true, rows - 1, 4, 4, 2},
    };
    for (const Case& c : cases) {
        f->SetSpecialRows(2, 1);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        EXPECT_EQ(f->BuildContextMenu(menu, c.byMouse, c.gridRow, 0), 1) << c.what;
        EXPECT_EQ(f->GetMenuRow(), c.menuRow) << c.what;
        ASSERT_EQ(menu.GetMenuItemCount(), 2) << c.what;
        EXPECT_EQ(menu.GetMenuItemID(0), CEntityItemFactory::cmd_column_settings) << c.what;
        CString text;
        menu.GetMenuString(0, text, MF_BYPOSITION);
        EXPECT_STREQ(static_cast<const char*>(text), "&Colonna...") << c.what;
        EXPECT_TRUE(f->OnFactoryCommand(CEntityItemFactory::cmd_insert_special_row)) << c.what;
        EXPECT_EQ(f->GetExtraHeaderRows(), c.extraAfterInsert) << c.what;
        EXPECT_EQ(f->GetFooterRows(), c.footerAfterInsert) << c.what;
        EXPECT_EQ(grid->GetHeaderRowsNo(), f->GetExtraHeaderRows() + 1) << c.what;
        EXPECT_EQ(grid->GetFooterRowsNo(), f->GetFooterRows()) << c.what;
    }
    // A grid that locks its context menu gets none of the factory's entries; the row is still kept.
    f->SetContextMenuLock(1L << 2);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_EQ(f->BuildContextMenu(menu, false), 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    EXPECT_EQ(f->GetMenuColumn(), 0);
    EXPECT_EQ(f->GetMenuRow(), f->GetExtraHeaderRows() + 1);
}

TEST_F(Factory_menu, ASpareSpecialRowIsAddedOnceAndLeavesTheFactorysRows) {
    f->EnsureSpareSpecialRow(1, 0);
    EXPECT_EQ(grid->GetFooterRowsNo(), 2) << "a spare footer row";
    f->EnsureSpareSpecialRow(1, 0);
    EXPECT_EQ(grid->GetFooterRowsNo(), 2) << "one is enough";
    f->EnsureSpareSpecialRows();
    EXPECT_EQ(grid->GetHeaderRowsNo(), 5) << "and a spare header row";
    EXPECT_EQ(grid->GetFooterRowsNo(), 2);
    EXPECT_EQ(f->GetExtraHeaderRows(), 3);
    EXPECT_EQ(f->GetFooterRows(), 1) << "the factory's own rows stay";
}

TEST_F(Factory_menu, NewColumnsGetUniqueNamesAtTheMenuColumn) {
    const int before = f->GetColsNumber();
    f->SetMenuColumn(1);
    struct Case {
        unsigned command;
        const char* name;
        const char* expression;
        long flags;
        long kind; // the expression's, as the entity type reads it: a text constant, or nothing
    } cases[] = {
        {CEntityItemFactory::cmd_new_column, "NewColumn", "\"<Enter expression>\"", 0, 2},
        {CEntityItemFactory::cmd_new_column, "NewColumn_1", "\"<Enter expression>\"", 0, 2},
        {CEntityItemFactory::cmd_new_property_column, "NewColumn_2", "", 4, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(f->OnFactoryCommand(c.command));
        const int all = before + static_cast<int>(i);
        const CEntityFactoryColumn* col = f->GetColumnAt(all);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->name, c.name);
        EXPECT_EQ(col->expression, c.expression);
        EXPECT_EQ(col->flags, c.flags);
        EXPECT_EQ(col->kind, c.kind) << c.name;
        EXPECT_EQ(f->ColumnsAllToShown(all), 1) << c.name;
    }
    // Each went to the menu column, pushing the one before to the right; a text column shows its
    // constant.
    grid->RereadRows(-1, 1, 1);
    auto* text = dynamic_cast<CVQTextGridItem*>(
        grid->GetGridItem(grid->GetHeaderColumnsNo() + 2, grid->DataRowToGridRow(0)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "<Enter expression>");
    EXPECT_FALSE(f->OnFactoryCommand(33012));
}

TEST_F(Factory_menu, LockedSettingsFixEveryColumn) {
    EXPECT_FALSE(f->IsColumnFixed(2));
    f->SetSettingsFlags(CEntityItemFactory::settings_locked);
    for (int all = 0; all < f->GetColsNumber(); ++all)
        EXPECT_TRUE(f->IsColumnFixed(all)) << all;
    EXPECT_FALSE(f->MoveColToPosition(2, 0));
}

TEST_F(Factory_menu, CellFontComesFromTheExpressions) {
    LOGFONTA font{};
    EXPECT_FALSE(f->GetCellFont(activity(0), font)) << "no expression: the grid's font";
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    struct Case {
        const char* name;
        const char* size;
        const char* attrs;
        const char* face;
        long height;
        long weight;
        int italic, strike, underline;
    } cases[] = {
        {"self.Code", "", "", "A10", 8, 400, 0, 0, 0},
        {"\"\"", "10", "", "MS Sans Serif", -MulDiv(10, dpi, 72), 400, 0, 0, 0},
        {"", "\"12pt\"", "1 + 2 + 8", "MS Sans Serif", -MulDiv(12, dpi, 72), 700, 1, 0, 1},
        {"", "self.Name", "\"4\"", "MS Sans Serif", -MulDiv(8, dpi, 72), 400, 0, 1, 0},
        {"\"A face name far longer than the field can hold\"", "", "", "A face name far longer than the", 8,
         400, 0, 0, 0},
    };
    for (const Case& c : cases) {
        f->SetAction("_ppFontNameExpression", c.name);
        f->SetAction("_ppFontSizeExpression", c.size);
        f->SetAction("_ppFontAttrExpression", c.attrs);
        std::memset(&font, 0x7F, sizeof font);
        ASSERT_TRUE(f->GetCellFont(activity(0), font)) << c.name;
        EXPECT_STREQ(font.lfFaceName, c.face) << c.name;
        EXPECT_EQ(font.lfHeight, c.height) << c.name << " " << c.size;
        EXPECT_EQ(font.lfWeight, c.weight) << c.attrs;
        EXPECT_EQ(font.lfItalic, c.italic) << c.attrs;
        EXPECT_EQ(font.lfStrikeOut, c.strike) << c.attrs;
        EXPECT_EQ(font.lfUnderline, c.underline) << c.attrs;
    }
}

// A factory derived for another host hears of each change of the special rows and of the columns the
// menu commands make; the other commands change neither.
TEST(EntityFactoryCommands, RowAndColumnCommandsTellTheFactoryThatItsLayoutChanged) {
    struct Counting_factory : CEntityItemFactory {
        std::vector<long> resets;
        void OnDocPortReset(long how) override { resets.push_back(how); }
    };
    struct Case {
        unsigned command;
        std::size_t resets;
    };
    const Case cases[] = {
        {CEntityItemFactory::cmd_insert_special_row, 1}, {CEntityItemFactory::cmd_remove_special_row, 1},
        {CEntityItemFactory::cmd_new_column, 1},         {CEntityItemFactory::cmd_new_property_column, 1},
        {CEntityItemFactory::cmd_apply_settings, 0},     {CEntityItemFactory::cmd_column_settings, 0},
    };
    for (const Case& c : cases) {
        Counting_factory f;
        EXPECT_TRUE(f.OnFactoryCommand(c.command)) << c.command;
        EXPECT_EQ(f.resets, std::vector<long>(c.resets, 1L)) << c.command;
    }
}

TEST(EntityGridContext, IsForgottenWhenItsFactoryGoes) {
    const long switches = CEntityItemFactory::GetGridContextSwitches();
    auto first = std::make_unique<CEntityItemFactory>();
    CEntityItemFactory second;
    EXPECT_TRUE(first->OnFactoryCommand(CEntityItemFactory::cmd_grid_context));
    first->EnterGridContext();
    second.EnterGridContext();
    first->EnterGridContext();
    EXPECT_EQ(CEntityItemFactory::GetGridContextSwitches(), switches + 2);
    first.reset();
    EXPECT_EQ(CEntityItemFactory::GetCurrentGridContext(), nullptr);
    second.EnterGridContext();
    EXPECT_EQ(CEntityItemFactory::GetCurrentGridContext(), &second);
    EXPECT_EQ(CEntityItemFactory::GetGridContextSwitches(), switches + 2);
}

} // namespace
