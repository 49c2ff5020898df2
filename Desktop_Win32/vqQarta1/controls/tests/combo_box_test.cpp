// The value combo: its face size, the rows of its list's sheet with the "<none>" row arithmetic, and
// entries added and removed. The drop-down itself opens over the spreadsheet grids' list grid (their
// tests).
#include "controls/Combo_box_base.h"

#include "controls/tests/combo_fixtures.h"
#include "controls/tests/popup_input.h"
#include "win32/input_injection.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ComboTest = Value_combo_fixture;

TEST_F(ComboTest, FaceIsTwentyHighAndAtLeastFiftyWide) {
    RECT r{};
    ::GetWindowRect(combo.m_hWnd, &r);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(r.right - r.left, 50);
}

// The rows the list writes into its sheet: "<none>" first when on, then the values in order, read-only
// text cells; an entry's text and a row's place follow the "<none>" row.
TEST_F(ComboTest, TheListsRowsAreCellsOfItsSheet) {
    Combo_box_list_base* list = combo.GetList();
    ASSERT_NE(list, nullptr);
    iSpreadsheet* sheet = list->GetSheet();
    EXPECT_EQ(sheet->GetColumnWidth(1), 200);
    EXPECT_FALSE(sheet->AreHeadersVisible());
    struct Case {
        const char* name;
        bool none;
        int rows;
        const char* first_row;
        int row_of_third;
    } const cases[] = {
        {"with <none>", true, 4, "<none>", 4},
        {"without <none>", false, 3, "Scavi", 3},
    };
    for (const Case& c : cases) {
        combo.SetNoneEntry(c.none);
        list->FillRows();
        const Spreadsheet_area& range = sheet->GetActiveRange();
        EXPECT_EQ(range.row2 - range.row1 + 1, c.rows) << c.name;
        EXPECT_EQ(range.column1, 1) << c.name;
        EXPECT_EQ(range.column2, 1) << c.name;
        EXPECT_EQ(sheet->GetCellText(0, 0), c.first_row) << c.name;
        EXPECT_EQ(list->RowOfIndex(2), c.row_of_third) << c.name;
        EXPECT_EQ(combo.GetItemText(2), "Finiture") << c.name;
        const iSpreadsheet_attr_data* a = sheet->AccessCellAttribs(0, c.rows - 1, false);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_TRUE(a->IsReadOnly()) << c.name;
        EXPECT_EQ(a->GetCellKind(), iSpreadsheet_attr_data::kind_text) << c.name;
    }
    // In another display mode the rows are cells of another kind and show no text on the face.
    list->SetDisplayMode(2);
    list->FillRows();
    EXPECT_EQ(sheet->AccessCellAttribs(0, 0, false)->GetCellKind(), iSpreadsheet_attr_data::kind_tree);
    EXPECT_EQ(combo.GetItemText(0), "");
}

TEST_F(ComboTest, CurrentEntryRules) {
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.GetItemText(combo.GetCurSel()), "<none>");
    EXPECT_TRUE(combo.GetCurSelValue().IsEmpty());
    combo.SetCurSel(-2);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetNoneEntry(false);
    EXPECT_EQ(combo.GetCurSel(), 0) << "without a <none> row something is chosen";
    combo.SetCurSel(2);
    EXPECT_EQ(combo.GetCurSelValue().ToString(), vq_string("Finiture"));
}

TEST_F(ComboTest, EntriesAreBoundsChecked) {
    EXPECT_FALSE(combo.RemoveItem(3));
    EXPECT_FALSE(combo.RemoveItem(-1));
    EXPECT_EQ(combo.GetItemCount(), 3);
    combo.InsertItem(variant("Inizio"), 0);
    combo.InsertItem(variant("Fine"), 99);
    EXPECT_EQ(combo.GetItemText(0), "Inizio");
    EXPECT_EQ(combo.GetItemText(4), "Fine");
    EXPECT_TRUE(combo.RemoveItem(1));
    EXPECT_EQ(combo.GetItemText(1), "Getti");
    EXPECT_EQ(combo.Clear(), 0);
    EXPECT_EQ(combo.GetItemCount(), 0);
    EXPECT_EQ(combo.Clear(), -1);
    EXPECT_TRUE(combo.BlocksDropDown());
}

// The list's pick reaches the combo as its close-up message: the entry becomes current and the combo is
// closed; -2 (the face clicked again) keeps the entry.
TEST_F(ComboTest, TheCloseUpMessageTakesThePick) {
    combo.SendMessage(Combo_box_base::message_close_up, 0, 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_FALSE(combo.IsDroppedDown());
    combo.SendMessage(Combo_box_base::message_close_up, 0, -2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(::GetFocus(), combo.m_hWnd) << "the focus comes back to the combo";
}

TEST_F(ComboTest, AnEmptyComboDoesNotOpen) {
    click_emptied_face(combo);
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
}

} // namespace
