// The special rows of entity grids: title captions (plain, "@expr", the empty-choice row), the
// expression cells of extra header and footer rows and how their edits come back to the factory, and
// the choice action a double click runs.
#include "entity_fixture.h"
#include "win32/tests/png_picture.h"

#include "win32/win32_gdi.h"

#include <filesystem>
#include <unistd.h>

#include "vqgrid/CVQTextObject.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/script_interpreter.h"

namespace {

using namespace entitytest;

std::string text_at(CVQGrid* grid, int col, int row) {
    CVQGridItem* item = grid->GetGridItem(col, row);
    return item != nullptr ? item->GetItemText() : std::string("<no cell>");
}

std::string property_text(qItem* item, const char* name) {
    return static_cast<const char*>(Var2String(item->get_property(item->get_type()->get_property_no(name))));
}

class Header_cells : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        make_grid();
        f = control->GetFactory();
    }
    int footer_row() const { return grid->GetRowNo() - 1; }
    CEntityItemFactory* f = nullptr;
};

TEST_F(Header_cells, TitleCaptionsEvaluateAtExpressions) {
    struct Case {
        const char* what;
        const char* caption;
        const char* shown;
    } cases[] = {
        {"a plain caption", "Activity", "Activity"},
        {"an expression on the data server", "@self.Name & \" tasks\"", "Ring road tasks"},
        {"a number", "@2 + 3", "5"},
        {"a failed expression keeps the caption", "@self.NoSuchMember", "@self.NoSuchMember"},
        {"a syntax error keeps the caption", "@(1 +", "@(1 +"},
        {"no caption shows the column's name", "", "Name"},
    };
    for (const Case& c : cases) {
        f->SetColumnCaption(col_name, c.caption);
        grid->RereadRows(-1, 1, 1);
        EXPECT_EQ(text_at(grid, col_name, 0), c.shown) << c.what;
        EXPECT_EQ(text_at(grid, col_code, 0), "Code") << c.what;
    }
}

TEST_F(Header_cells, HeaderRowModeNamesTheEmptyChoiceEverywhere) {
    f->SetHeaderRowMode(1);
    grid->RereadRows(-1, 1, 1);
    for (int col = 0; col < col_count; ++col) {
        auto* title = dynamic_cast<CVQTextGridItem*>(grid->GetGridItem(col, 0));
        ASSERT_NE(title, nullptr) << col;
        EXPECT_EQ(title->GetText(), "<nessuno>") << col;
        EXPECT_FALSE(title->IsEditable()) << col;
    }
    f->SetHeaderRowMode(0);
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(text_at(grid, col_name, 0), "Activity");
}

TEST_F(Header_cells, ExtraAndFooterRowsShowTheirExpressions) {
    // Special row 1 is the extra header row, 2 the footer row.
    f->SetSpecialCellText(col_name, 1, "\"Project \" & self.Name");
    f->SetSpecialCellText(col_code, 2, "self.Activities.count");
    f->SetSpecialRows(1, 1);
    ASSERT_EQ(grid->GetHeaderRowsNo(), 3) << "the footer counts among the header rows";
    ASSERT_EQ(grid->GetFooterRowsNo(), 1);
    struct Case {
        const char* what;
        int col, row;
        const char* shown;
    } cases[] = {
        {"upper row", col_name, 1, "Project Ring road"},
        {"footer row", col_code, -1, "6"},
        {"cell without text", col_start, 1, ""},
        {"footer cell without text", col_name, -1, ""},
    };
    for (const Case& c : cases) {
        const int row = c.row < 0 ? footer_row() : c.row;
        auto* cell = dynamic_cast<CEntityListGridItem*>(grid->GetGridItem(c.col, row));
        ASSERT_NE(cell, nullptr) << c.what;
        EXPECT_TRUE(cell->IsSpecialCell()) << c.what;
        EXPECT_TRUE(cell->IsEditable()) << c.what;
        EXPECT_FALSE(cell->IsChoiceEnabled()) << c.what;
        EXPECT_EQ(cell->GetItemText(), c.shown) << c.what;
        EXPECT_EQ(f->GridRowToSpecialRow(row), c.row < 0 ? 2 : c.row) << c.what;
    }
    EXPECT_EQ(f->GridRowToSpecialRow(grid->DataRowToGridRow(0)), -1);
    // A change of the collection shows at the next reread.
    activities->CreateNewElement(thread);
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(text_at(grid, col_code, footer_row()), "7");
}

TEST_F(Header_cells, PictureShowsTheSpecialRowsAroundTheData) {
    f->SetColumnCaption(col_name, "@\"Activities of \" & self.Name");
    f->SetSpecialCellText(col_name, 1, "\"Clearing first\"");
    f->SetSpecialCellText(col_name, 2, "\"Total\"");
    f->SetSpecialCellText(col_code, 2, "self.Activities.count");
    f->SetSpecialRows(1, 1);
    grid->RepaintNow();
    const auto saved = saved_picture(grid->m_hWnd, "entity_grid_special_rows.png");
    const ctltest::Picture& pic = *saved;
    ASSERT_TRUE(pic.ok());
    // Text ink in the title, the extra header row and the footer, the footer at the grid's bottom.
    auto ink = [&](int col, int row) {
        const RECT r = grid->GetGridItem(col, row)->GetRect();
        int n = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x)
                n += GetRValue(pic.at(POINT{x, y})) < 110 && GetGValue(pic.at(POINT{x, y})) < 110 &&
                     GetBValue(pic.at(POINT{x, y})) < 110;
        return n;
    };
    EXPECT_GT(ink(col_name, 0), 20);
    EXPECT_GT(ink(col_name, 1), 20);
    EXPECT_GT(ink(col_name, footer_row()), 10);
    EXPECT_GT(ink(col_code, footer_row()), 3);
    EXPECT_EQ(ink(col_start, footer_row()), 0);
    RECT client{};
    GetClientRect(grid->m_hWnd, &client);
    EXPECT_EQ(grid->GetGridItem(col_name, footer_row())->GetRect().bottom, client.bottom);
}

TEST_F(Header_cells, EditedFooterTextsComeBackToTheFactory) {
    f->SetSpecialRows(0, 1);
    struct Case {
        const char* what;
        const char* typed;
        bool kept;
        const char* shown;
    } cases[] = {
        {"an expression", "self.Name & \"!\"", true, "Ring road!"},
        {"cleared", "", false, ""},
        {"typed again", "self.Activities.count * 2", true, "12"},
        {"statements are no expression", "\"quoted\"; self.Name = 0", true, ""},
    };
    for (const Case& c : cases) {
        CVQGridItem* cell = grid->GetGridItem(col_code, footer_row());
        ASSERT_NE(cell, nullptr) << c.what;
        ASSERT_TRUE(cell->SetItemText(c.typed)) << c.what;
        EXPECT_EQ(f->GetSpecialCellTexts().count({col_code, 1}), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(f->GetSpecialCellText(col_code, 1), c.typed) << c.what;
        EXPECT_EQ(text_at(grid, col_code, footer_row()), c.shown) << c.what;
        EXPECT_EQ(property_text(project, "Name"), "Ring road") << c.what;
    }
}

TEST_F(Header_cells, AFooterEditOpensOnTheExpressionAndCommitsThroughTheGrid) {
    f->SetSpecialRows(0, 1);
    f->SetSpecialCellText(col_name, 1, "self.Name");
    grid->RereadRows(-1, 1, 1);
    const RECT rect = grid->GetGridItem(col_name, footer_row())->GetRect();
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageA(grid->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    CVQTextObject* edit = CVQTextObject::GetActiveEdit();
    ASSERT_NE(edit, nullptr);
    char typed[64]{};
    GetWindowTextA(edit->GetEditWindow(), typed, sizeof typed);
    EXPECT_STREQ(typed, "self.Name") << "the expression is edited, not its value";
    SetWindowTextA(edit->GetEditWindow(), "self.Calendars.count");
    SendMessageA(edit->GetEditWindow(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr);
    EXPECT_EQ(f->GetSpecialCellText(col_name, 1), "self.Calendars.count");
    EXPECT_EQ(text_at(grid, col_name, footer_row()), "3");
}

TEST_F(Header_cells, ModeTwoMakesTheTextTheColumnExpression) {
    f->SetSpecialRows(0, 1);
    CVQGridItem* cell = grid->GetGridItem(col_code, footer_row());
    ASSERT_NE(cell, nullptr);
    f->SetHeaderCellText(cell, "self.Code & \"-x\"", 2);
    EXPECT_EQ(f->GetColumnExpression(col_code), "self.Code & \"-x\"");
    EXPECT_TRUE(f->GetSpecialCellTexts().empty());
    EXPECT_EQ(text_at(grid, col_code, grid->DataRowToGridRow(0)), "A10-x");
    // A cell the grid does not hold changes nothing.
    CEntityListGridItem stray;
    f->SetHeaderCellText(&stray, "1", 0);
    EXPECT_TRUE(f->GetSpecialCellTexts().empty());
}

TEST_F(Header_cells, TheColumnAccessorsAnswerByIndex) {
    CEntityFactoryColumn own = *f->GetColumnAt(col_code);
    own.flags = 0x10084;
    own.typeId = static_cast<long>(activity_type->get_type_code());
    own.onHeaderClick = "self.Name = \"clicked\"";
    f->SetColumnAt(own, col_code);
    EXPECT_EQ(f->GetColumnOnHeaderClick(col_code), "self.Name = \"clicked\"");
    EXPECT_EQ(f->GetColumnFlagsWord(col_code), 0x84) << "the low 16 bits";
    EXPECT_EQ(f->SetColumnDestExpression(col_code, "self.Code = UserInput"), 0) << "a property column's";
    EXPECT_EQ(f->GetColumnDestExpression(col_code), "");
    EXPECT_EQ(f->SetColumnDestExpression(col_start, "self.Start = UserInput"), 1);
    EXPECT_EQ(f->GetColumnDestExpression(col_start), "self.Start = UserInput");
    EXPECT_EQ(f->SetColumnIndexName(col_code, "ByCode"), 1);
    EXPECT_EQ(f->GetColumnIndexName(col_code), "ByCode");
    EXPECT_EQ(f->GetColumnEntityType(col_code), activity_type);
    EXPECT_EQ(f->GetColumnEntityType(col_name), nullptr) << "type id 0";
    const int none = f->GetColsNumber();
    EXPECT_EQ(f->SetColumnIndexName(none, "x"), 0);
    EXPECT_EQ(f->SetColumnDestExpression(none, "x"), 0);
    EXPECT_EQ(f->GetColumnIndexName(none), "");
    EXPECT_EQ(f->GetColumnFlagsWord(none), 0);
    EXPECT_EQ(f->GetColumnEntityType(none), nullptr);
    EXPECT_EQ(f->GetColumnOnHeaderClick(-1), "");
}

TEST_F(Header_cells, ATitleWithAClickStatementRunsItInsteadOfSorting) {
    CEntityFactoryColumn own = *f->GetColumnAt(col_code);
    own.onHeaderClick = "self.Name = \"sorted by code\"";
    f->SetColumnAt(own, col_code);
    grid->RereadRows(-1, 1, 1);
    for (int col : {col_code, col_start}) {
        const RECT r = grid->GetGridItem(col, 0)->GetRect();
        SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0,
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    EXPECT_EQ(property_text(project, "Name"), "sorted by code") << "run on the data server's item";
    ASSERT_EQ(f->GetUserOrder().size(), 1u) << "the other title still sorts";
    EXPECT_EQ(f->GetUserOrder()[0], "Start");
    auto* title = dynamic_cast<CVQColorGridItem*>(grid->GetGridItem(col_code, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsEditable()) << "titles are not edited";
}

class Choice_action : public Header_cells {
public:
    void SetUp() override {
        Header_cells::SetUp();
        // Cells that edit would take the double click themselves.
        f->SetReadOnly(true);
        grid->RemoveItems();
        grid->RereadRows(-1, 1, 1);
    }
    void double_click(int col, long data) {
        const RECT rect = cell(col, data)->GetRect();
        SendMessageA(grid->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON,
                     MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }
};

TEST_F(Choice_action, ADoubleClickRunsTheChoiceActionOnTheRowWithTheChoiceBound) {
    f->SetCollectionDefinition("self.Activities; self.Code = choice.Name & \"*\"");
    ASSERT_EQ(f->GetCollectionExpr(2), " self.Code = choice.Name & \"*\"");
    Qvm_interpreter vm;
    vm.SetChoiceRef(kernel::script::Value::from_long(41));
    double_click(col_code, 2);
    EXPECT_EQ(property_text(activity(2), "Code"), "Drainage*");
    EXPECT_EQ(property_text(activity(1), "Code"), "A20");
    EXPECT_EQ(kernel::script::to_long(vm.GetValue("choice")), 41) << "the choice is put back";
    const kernel::script::Value selected = vm.GetValue("treeselecton");
    EXPECT_EQ(selected.object(), nullptr);
}

TEST_F(Choice_action, WhatTheChoiceActionAnswers) {
    struct Case {
        const char* what;
        const char* choice;
        const char* dblClick;
        bool withRow;
        bool answer;
        const char* code;
    } cases[] = {
        {"no row item", "self.Code = \"X\"", "", false, false, "A10"},
        {"no action at all", "", "", true, false, "A10"},
        {"only a double-click action", "", "self.Code = self.Code", true, true, "A10"},
        {"a choice action", "self.Code = \"X\"", "", true, true, "X"},
    };
    for (const Case& c : cases) {
        activity(0)->SetProperty(thread, "Code", variant("A10"));
        f->SetCollectionExpr(c.choice, 2);
        f->SetAction("_ppActionOnRowDblClick", c.dblClick);
        // The title cell stands for no row.
        CVQGridItem* row = c.withRow ? cell(col_name, 0) : grid->GetGridItem(col_name, 0);
        EXPECT_EQ(f->RunChoiceAction(row), c.answer) << c.what;
        EXPECT_EQ(property_text(activity(0), "Code"), c.code) << c.what;
    }
}

TEST_F(Choice_action, OnATreeNodeThePathAndTheSelectedItemAreShown) {
    CVQTreeDocPort tree;
    tree.SetRootItem(project, false);
    tree.SetChildrenRule([this](qItem* item) {
        return item == project ? std::vector<qItem*>{activity(0), activity(1), activity(2)}
                               : std::vector<qItem*>{};
    });
    f->SetDocPort(&tree);
    grid->RemoveItems();
    grid->RereadRows(-1, 1, 1);
    auto* node = dynamic_cast<CSuperDocItem*>(f->GetRowDocItem(1));
    ASSERT_NE(node, nullptr);
    // The path is bound as the variable's value, never put into a statement's text.
    Qvm_interpreter vm;
    f->SetCollectionExpr("self.Code = choicepath & \"|\" & treeselecton.Name & \"|\" & choice.Name", 2);
    EXPECT_TRUE(f->RunChoiceAction(cell(col_code, 1)));
    EXPECT_EQ(property_text(activity(1), "Code"), node->GetSourcePath() + "|Earthworks|Earthworks");
    EXPECT_EQ(kernel::script::to_text(vm.GetValue("choicepath")), node->GetSourcePath()) << "kept";
    EXPECT_EQ(vm.GetValue("treeselecton").object(), nullptr) << "empty between actions";
    // A plain row sets neither.
    vm.SetValue(kernel::script::Value::from_text("before"), "choicepath");
    f->SetDocPort(nullptr);
    control->SetCollection(activities);
    grid->RereadRows(-1, 1, 1);
    f->SetCollectionExpr("self.Code = choicepath", 2);
    EXPECT_TRUE(f->RunChoiceAction(cell(col_code, 0)));
    EXPECT_EQ(property_text(activity(0), "Code"), "before");
}

TEST_F(Choice_action, ARowTextNeverBecomesScript) {
    activity(1)->SetProperty(thread, "Name", variant("x\" : self.Code = \"hacked"));
    f->SetCollectionExpr("self.Code = choice.Name", 2);
    EXPECT_TRUE(f->RunChoiceAction(cell(col_name, 1)));
    EXPECT_EQ(property_text(activity(1), "Code"), "x\" : self.Code = \"hacked");
}

} // namespace
