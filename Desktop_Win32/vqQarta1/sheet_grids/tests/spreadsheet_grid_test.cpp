// The spreadsheet grid over a free-form sheet: areas and the focus stay inside the active range, a cell
// edit writes its text back (as the cell's kind of value) only when it should, edits that leave their
// cell move to the next one, the scripts can end an edit, a bound script variable decides which sheet
// shows, and changed cells are repainted where the grid shows them.
#include "sheet_grids/CSheetCellEdit.h"
#include "sheet_grids/CSpreadsheetGrid.h"
#include "sheet_grids/Spreadsheet_win_interface.h"

#include "script_ide/Ascii_editor.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kernel::script::Ref;
using kernel::script::Value;

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        sheet = new iSpreadsheet(5, 10);
        sheet->SetActiveRange(1, 1, 5, 10);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c)
                sheet->SetCellValue(c, r, variant(static_cast<long>(10 * r + c)));
        grid = std::make_unique<CSpreadsheetGrid>(nullptr, nullptr);
        ASSERT_TRUE(grid->Create(nullptr, "grid", WS_VISIBLE, RECT{0, 0, 500, 300}, CWnd::FromHandle(host), 7));
        grid->SetSpreadsheet(sheet.get());
    }
    void TearDown() override {
        grid.reset();
        ::DestroyWindow(host);
    }
    long value(int column, int row) const { return sheet->GetCellValue(column - 1, row - 1).ToLong(); }
    // Starts an edit on the cell and types a text after what it holds.
    void edit(int column, int row, const std::string& typed) {
        grid->SetFocusCell(column, row);
        ASSERT_TRUE(grid->StartTextCellEdit());
        for (char ch : typed)
            grid->GetCellEdit()->HandleChar(static_cast<unsigned char>(ch), 1, 0);
    }
    std::string edited_text() const { return grid->GetCellEditor()->get_text().str(); }

    HWND host = nullptr;
    Ref<iSpreadsheet> sheet;
    std::unique_ptr<CSpreadsheetGrid> grid;
};

TEST_F(GridTest, AreasAreOrderedAndClippedToTheActiveRange) {
    sheet->SetActiveRange(1, 1, 3, 3);
    struct Case {
        int c1, r1, c2, r2;
        Spreadsheet_area expected;
    };
    const Case cases[] = {
        {5, 5, 2, 2, {2, 2, 3, 3}},
        {0, 0, 9, 9, {1, 1, 3, 3}},
        {3, 1, 1, 2, {1, 1, 3, 2}},
    };
    for (const Case& k : cases) {
        grid->SelectArea(k.c1, k.r1, k.c2, k.r2);
        EXPECT_EQ(sheet->GetSelectedArea(), k.expected) << k.c1 << "," << k.r1 << "-" << k.c2 << "," << k.r2;
    }
    CSpreadsheetGrid empty(nullptr, nullptr);
    empty.SelectArea(1, 1, 2, 2); // no sheet: nothing, and no fault
}

TEST_F(GridTest, KeysMoveTheFocusWithinTheActiveRangeAndKeepItInView) {
    struct Case {
        const char* what;
        UINT key;
        int repeat;
        POINT expected;
    };
    const Case cases[] = {
        {"Right past the last column", VK_RIGHT, 9, {5, 1}},
        {"Down past the last row", VK_DOWN, 30, {5, 10}},
        {"Home", VK_HOME, 1, {1, 10}},
        {"Up past the first row", VK_UP, 30, {1, 1}},
        {"End", VK_END, 1, {5, 1}},
    };
    for (const Case& k : cases) {
        for (int i = 0; i < k.repeat; ++i)
            grid->OnGridKeyDown(k.key, 1, 0);
        const POINT f = grid->GetFocusCell();
        EXPECT_EQ(f.x, k.expected.x) << k.what;
        EXPECT_EQ(f.y, k.expected.y) << k.what;
        const RECT r = grid->GetCellRect(f.x, f.y);
        EXPECT_GT(r.right, r.left) << k.what << ": the focus cell is in view";
    }
    // A short window scrolls the rows so that the focus cell shows whole.
    ::MoveWindow(grid->GetSafeHwnd(), 0, 0, 500, 80, TRUE);
    grid->SetFocusCell(1, 9);
    EXPECT_GT(grid->GetFirstRow(), 1);
    const RECT r = grid->GetCellRect(1, 9);
    EXPECT_LE(r.bottom, 80);
}

TEST_F(GridTest, AnEditWritesItsTextBackOnlyWhenItShould) {
    struct Case {
        const char* what;
        int how; // how the edit ends
        bool write_back;
        long expected;
    };
    const Case cases[] = {
        {"written back", CSpreadsheetGrid::end_write, true, 127},
        {"write-back off", CSpreadsheetGrid::end_write, false, 12},
        {"cancelled", CSpreadsheetGrid::end_cancel, true, 12},
    };
    for (const Case& k : cases) {
        sheet->SetCellValue(2, 1, variant(12L));
        edit(3, 2, "7");
        EXPECT_EQ(active_editing_grid, grid.get());
        EXPECT_EQ(edited_text(), "127") << k.what;
        grid->SetWriteBack(k.write_back);
        grid->EndCellEdit(k.how);
        EXPECT_FALSE(grid->IsEditing());
        EXPECT_EQ(active_editing_grid, nullptr);
        EXPECT_EQ(value(3, 2), k.expected) << k.what;
        EXPECT_EQ(sheet->GetCellValue(2, 1).GetType(), variant::vt_long) << k.what << ": a number stays a number";
    }
    // A text that is no number turns the cell into text; Escape in the edit window keeps the value.
    edit(3, 2, "x");
    grid->GetCellEdit()->HandleKey(VK_RETURN, 1, 0);
    EXPECT_EQ(sheet->GetCellText(2, 1), "12x");
    EXPECT_EQ(grid->GetFocusCell().y, 3) << "Enter moves down";
    edit(3, 3, "9");
    grid->GetCellEdit()->HandleKey(VK_ESCAPE, 1, 0);
    EXPECT_EQ(value(3, 3), 22);
}

TEST_F(GridTest, OnlyWritableTextCellsStartAnEdit) {
    sheet->AccessCellAttribs(0, 0, true)->SetReadOnly(true);
    sheet->AccessCellAttribs(1, 0, true)->SetCellKind(iSpreadsheet_attr_data::kind_check);
    grid->SetFocusCell(1, 1);
    EXPECT_FALSE(grid->StartTextCellEdit()) << "read-only cell";
    grid->SetFocusCell(2, 1);
    EXPECT_FALSE(grid->StartTextCellEdit()) << "check cell";
    EXPECT_FALSE(grid->EditorLeavesUp(1, 0, 0, false)) << "no text edit runs";
    sheet->SetReadOnly(true);
    grid->SetFocusCell(3, 1);
    EXPECT_FALSE(grid->StartTextCellEdit()) << "read-only sheet";
}

TEST_F(GridTest, ACheckCellTogglesUnderAClickUnlessReadOnly) {
    sheet->AccessCellAttribs(0, 1, true)->SetCellKind(iSpreadsheet_attr_data::kind_check);
    sheet->SetCellValue(0, 1, variant(false));
    const RECT r = grid->GetCellRect(1, 2);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    grid->OnGridLButtonDown(0, centre);
    EXPECT_TRUE(sheet->GetCellValue(0, 1).ToBool());
    sheet->AccessCellAttribs(0, 1, false)->SetReadOnly(true);
    grid->OnGridLButtonDown(0, centre);
    EXPECT_TRUE(sheet->GetCellValue(0, 1).ToBool());
}

TEST_F(GridTest, LeavingTheTextMovesTheEditToTheNextCell) {
    edit(2, 5, "1");
    EXPECT_TRUE(grid->EditorLeavesUp(1, 0, 0, false));
    EXPECT_EQ(value(2, 5), 411) << "the left cell kept its text";
    EXPECT_TRUE(grid->IsEditing()) << "the cell above starts editing by itself";
    EXPECT_EQ(grid->edit_row(), 4);
    EXPECT_EQ(edited_text(), "31");

    sheet->AccessCellAttribs(1, 4, false)->SetAutoStartEdit(false);
    EXPECT_TRUE(grid->EditorLeavesDown(1, 0, 0, false));
    EXPECT_FALSE(grid->IsEditing()) << "a cell without auto-start waits";
    EXPECT_EQ(grid->GetFocusCell().y, 5);

    sheet->AccessCellAttribs(1, 4, false)->SetAutoStopEdit(false);
    edit(2, 5, "");
    EXPECT_FALSE(grid->EditorLeavesRight(1)) << "auto-stop off keeps the edit";
    EXPECT_TRUE(grid->IsEditing());
}

TEST_F(GridTest, AKeyTheScriptsConsumeWithPendingEndEndsTheEditWithoutWriting) {
    int keys = 0;
    sheet->set_edit_key_handler([&](int column, int row, int, unsigned, int) {
        ++keys;
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 2);
        grid->SetPendingOperation(CSpreadsheetGrid::pending_end_edit);
        return 1;
    });
    edit(2, 3, "5");
    EXPECT_EQ(edited_text(), "215");
    grid->GetCellEdit()->HandleKey('A', 1, 0);
    EXPECT_EQ(keys, 1);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(value(2, 3), 21);
}

TEST_F(GridTest, AGrowingTextMakesItsRowTaller) {
    sheet->AccessCellAttribs(0, 0, true)->SetMultiline(true);
    edit(1, 1, "");
    const int before = sheet->GetRowHeight(1);
    EXPECT_TRUE(grid->ResizeEditRow(0, 1, 3));
    EXPECT_GT(sheet->GetRowHeight(1), 2 * before);
    RECT edit_rect{};
    ::GetWindowRect(grid->GetCellEdit()->GetSafeHwnd(), &edit_rect);
    EXPECT_GT(edit_rect.bottom - edit_rect.top, 2 * before) << "the edit window follows its row";
    EXPECT_FALSE(grid->ResizeEditRow(0, 3, 3));
}

TEST_F(GridTest, TheProgramsCommitAndTheGridGoingHandTheTextOver) {
    edit(1, 1, "3");
    commit_active_editing_grid(0);
    EXPECT_EQ(value(1, 1), 3);
    EXPECT_TRUE(grid->IsEditing()) << "the edit goes on after handing its text over";
    grid->EndCellEdit(CSpreadsheetGrid::end_keep);
    edit(1, 2, "4");
    grid.reset();
    EXPECT_EQ(value(1, 2), 104);
    EXPECT_EQ(active_editing_grid, nullptr);
    commit_active_editing_grid(0); // nothing open: nothing happens
}

TEST_F(GridTest, ABoundVariableDecidesTheSheetAndTheRegistration) {
    Ref<iSpreadsheet> other(new iSpreadsheet(2, 2));
    Qarta_vm_commander vm;
    auto& registry = Spreadsheet_win_interface::instance();
    grid->SetSpreadsheet(nullptr);
    EXPECT_FALSE(registry.is_registered(grid->GetSafeHwnd()));
    vm.set_value("gridSheet", Value::from_object(sheet.get()));
    grid->SetVariable("gridSheet");
    EXPECT_EQ(grid->GetSpreadsheet(), sheet.get());
    EXPECT_TRUE(registry.is_registered(grid->GetSafeHwnd()));
    vm.set_value("gridSheet", Value::from_object(other.get()));
    grid->OnIdleUpdate();
    EXPECT_EQ(grid->GetSpreadsheet(), other.get());
    vm.set_value("gridSheet", Value());
    grid->OnIdleUpdate();
    EXPECT_EQ(grid->GetSpreadsheet(), nullptr);
    EXPECT_FALSE(registry.is_registered(grid->GetSafeHwnd()));

    vm.set_value("gridSheet", Value::from_object(other.get()));
    grid->SetVariable("");
    grid->SetDataExpression(vq_string("gridSheet"));
    EXPECT_EQ(grid->GetSpreadsheet(), other.get());
    vm.set_value("gridSheet", Value());
}

TEST_F(GridTest, AChangedCellIsRepaintedWhereTheGridShowsIt) {
    Spreadsheet_win_interface::install();
    auto& registry = Spreadsheet_win_interface::instance();
    registry.flush_invalid_rects();
    sheet->SetCellValue(3, 2, variant("changed"));
    const RECT pending = registry.pending_rect(grid->GetSafeHwnd());
    const RECT cell = grid->GetCellRect(4, 3);
    EXPECT_EQ(pending.left, cell.left);
    EXPECT_EQ(pending.top, cell.top);
    EXPECT_EQ(pending.right, cell.right);
    EXPECT_EQ(pending.bottom, cell.bottom);
    ::ValidateRect(grid->GetSafeHwnd(), nullptr);
    registry.flush_window(grid->GetSafeHwnd()); // the grid's own idle step
    RECT update{};
    EXPECT_TRUE(::GetUpdateRect(grid->GetSafeHwnd(), &update, FALSE));
    EXPECT_EQ(update.left, cell.left);
    EXPECT_EQ(update.bottom, cell.bottom);
    EXPECT_GT(registry.pending_rect(grid->GetSafeHwnd()).left, registry.pending_rect(grid->GetSafeHwnd()).right);
    grid->SetScrollOrigin(1, 8);
    sheet->SetCellValue(0, 0, variant("hidden"));
    EXPECT_GT(registry.pending_rect(grid->GetSafeHwnd()).left, registry.pending_rect(grid->GetSafeHwnd()).right)
        << "a cell scrolled out of view adds nothing";
}

TEST_F(GridTest, PendingOperationsShiftTheCellsAtTheFocus) {
    grid->SetFocusCell(1, 2);
    grid->SetPendingOperation(CSpreadsheetGrid::pending_insert_row);
    grid->RunPendingOperation();
    EXPECT_EQ(grid->GetPendingOperation(), 0);
    EXPECT_TRUE(sheet->GetCellValue(0, 1).IsEmpty());
    EXPECT_EQ(value(1, 3), 10);
    grid->SetPendingOperation(CSpreadsheetGrid::pending_delete_column);
    grid->RunPendingOperation();
    EXPECT_EQ(value(1, 3), 11);
}

} // namespace
