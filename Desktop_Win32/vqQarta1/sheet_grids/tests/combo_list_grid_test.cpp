// The value and item combos' drop-down: a captionless modal dialog of 200 x 100 pixels at the face's
// lower-left corner whose only child is a spreadsheet grid over the list's sheet; the grid focuses the
// current entry, takes no keys, highlights the row under the pointer and gives a clicked row to the
// combo; a press outside the dialog or Escape closes it unchanged.
#include "sheet_grids/Combo_list_sheet_grid.h"

#include "controls/qCombo_box.h"
#include "controls/tests/combo_fixtures.h"
#include "controls/tests/popup_input.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The screen point in the middle of a grid row of the open list.
POINT row_point(Combo_box_base& combo, int row) {
    auto* grid = dynamic_cast<Combo_list_sheet_grid*>(combo.GetList()->GetGrid());
    if (grid == nullptr || grid->GetSafeHwnd() == nullptr)
        return POINT{-1, -1};
    const RECT cell = grid->GetCellRect(1, row);
    POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ::ClientToScreen(grid->GetSafeHwnd(), &p);
    return p;
}

class ComboListGridTest : public Value_combo_fixture {
protected:
    void SetUp() override {
        install_combo_list_grid_maker();
        Value_combo_fixture::SetUp();
    }
    // Opens the list with a click on the face; `user` acts once it shows.
    INT_PTR open_and(std::function<void()> user) {
        when_open(std::move(user));
        return combo.DropDown();
    }
};

TEST_F(ComboListGridTest, TheListIsASheetGridInADialogUnderTheFace) {
    combo.SetCurSel(1);
    RECT face{};
    ::GetWindowRect(combo.m_hWnd, &face);
    RECT dialog{};
    char cls[64] = {};
    char name[64] = {};
    LONG style = 0;
    int id = 0;
    bool dropped = false;
    POINT focus{};
    POINT focus_after_key{};
    const INT_PTR result = open_and([&] {
        dropped = combo.IsDroppedDown();
        HWND d = combo.GetListDialog()->GetSafeHwnd();
        ::GetWindowRect(d, &dialog);
        HWND grid = combo.GetList()->GetGrid()->GetListWindow();
        ::GetClassNameA(grid, cls, sizeof cls);
        ::GetWindowTextA(grid, name, sizeof name);
        style = ::GetWindowLongA(grid, GWL_STYLE);
        id = ::GetDlgCtrlID(grid);
        auto* g = dynamic_cast<Combo_list_sheet_grid*>(combo.GetList()->GetGrid());
        focus = g->GetFocusCell();
        // Keys do nothing in the list.
        win32::inject_key(VK_DOWN, true);
        win32::inject_key(VK_DOWN, false);
        win32::pump_messages();
        focus_after_key = g->GetFocusCell();
        const POINT p = row_point(combo, 4);
        win32::inject_click(p.x, p.y);
    });
    EXPECT_TRUE(dropped);
    EXPECT_EQ(result, 0) << "a pick ends the dialog with 0";
    EXPECT_EQ(dialog.left, face.left);
    EXPECT_EQ(dialog.top, face.bottom);
    EXPECT_EQ(dialog.right - dialog.left, 200);
    EXPECT_EQ(dialog.bottom - dialog.top, 100);
    EXPECT_STREQ(cls, "VQSheetView");
    EXPECT_STREQ(name, "ComboList");
    // The vertical scroll bar the window is made with goes while every row shows.
    EXPECT_EQ(static_cast<DWORD>(style) & 0x50001000U, 0x50001000U);
    EXPECT_EQ(id, 123);
    EXPECT_EQ(focus.y, 3) << "entry 1 below the <none> row is focused";
    EXPECT_EQ(focus_after_key.y, 3);
    EXPECT_EQ(combo.GetCurSel(), 2) << "grid row 4 is entry 2";
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
}

TEST_F(ComboListGridTest, WaysOfEndingTheList) {
    struct Case {
        const char* name;
        bool none;
        std::function<void(Combo_box_base&)> act;
        INT_PTR result;
        int cur_sel;
    } const cases[] = {
        {"<none> row gives -1", true,
         [](Combo_box_base& c) {
             const POINT p = row_point(c, 1);
             win32::inject_click(p.x, p.y);
         },
         0, -1},
        {"without <none> row 1 is entry 0", false,
         [](Combo_box_base& c) {
             const POINT p = row_point(c, 1);
             win32::inject_click(p.x, p.y);
         },
         0, 0},
        {"a press outside keeps the entry", true, [](Combo_box_base&) { win32::inject_click(300, 220); },
         IDCANCEL, 1},
        {"Escape keeps the entry", true,
         [](Combo_box_base&) {
             win32::inject_key(VK_ESCAPE, true);
             win32::inject_key(VK_ESCAPE, false);
         },
         IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        combo.SetNoneEntry(c.none);
        combo.SetCurSel(1);
        const INT_PTR result = open_and([&] { c.act(combo); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(combo.GetCurSel(), c.cur_sel) << c.name;
        EXPECT_FALSE(combo.IsDroppedDown()) << c.name;
        EXPECT_EQ(combo.GetListDialog()->GetSafeHwnd(), nullptr)
            << c.name << ": the window goes with the dialog";
    }
}

// The row under the pointer turns grey, the one before white again; every opening starts without a
// grey row, even when the pointer last rested on a row of another opening.
TEST_F(ComboListGridTest, TheRowUnderThePointerIsHighlightedForThisOpeningOnly) {
    iSpreadsheet* sheet = combo.GetList()->GetSheet();
    const auto back = [sheet](int row) {
        const iSpreadsheet_attr_data* a = sheet->AccessCellAttribs(0, row - 1, false);
        return a != nullptr ? a->GetBackColor() : iSpreadsheet_attr_data::no_colour;
    };
    std::uint32_t on_two = 0;
    std::uint32_t two_after = 0;
    std::uint32_t on_three = 0;
    open_and([&] {
        POINT p = row_point(combo, 2);
        win32::inject_mouse_move(p.x, p.y);
        win32::pump_messages();
        on_two = back(2);
        p = row_point(combo, 3);
        win32::inject_mouse_move(p.x, p.y);
        win32::pump_messages();
        two_after = back(2);
        on_three = back(3);
        win32::inject_click(300, 220);
    });
    EXPECT_EQ(on_two, 0xEBEBEBU);
    EXPECT_EQ(two_after, 0xFFFFFFU);
    EXPECT_EQ(on_three, 0xEBEBEBU);
    std::uint32_t reopened = 0;
    open_and([&] {
        reopened = back(3);
        win32::inject_click(300, 220);
    });
    EXPECT_NE(reopened, 0xEBEBEBU) << "a reopened list shows no stale highlight";
}

TEST_F(ComboListGridTest, AComboWhoseListBlocksOnlyTakesTheFocus) {
    click_emptied_face(combo);
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(combo.GetListDialog()->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
}

// The item combo's list shows its collection's items; a pick gives the item.
class ItemComboListTest : public Item_combo_fixture {
protected:
    void SetUp() override {
        install_combo_list_grid_maker();
        Item_combo_fixture::SetUp();
    }
};

TEST_F(ItemComboListTest, PickedWithTheMouse) {
    ASSERT_TRUE(combo.SetSource("self.Steps"));
    when_open([this] {
        const POINT p = row_point(combo, 3);
        win32::inject_click(p.x, p.y);
    });
    RECT face{};
    ::GetWindowRect(combo.m_hWnd, &face);
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemText(combo.GetCurSel()), "Getti");
    EXPECT_EQ(combo.GetCurSelValue().GetItem(), holder->get_collection(steps)->GetAt(1));
}

} // namespace
