// The grid cell editor: keys reach the spreadsheet's scripts with the text in "UserInput", a cell that
// refuses the edit keeps its text, moves that leave the text go to the grid, and an editor whose grid
// window is gone does nothing.
#include "editor_fixture.h"

#include "script_ide/CSpreadsheetEditor.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

// A grid over two real windows that records what the editor asks of it.
struct Grid : Spreadsheet_edit_grid {
    Grid() {
        grid = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
        cell = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 40, 120, 20, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~Grid() override {
        DestroyWindow(cell);
        if (IsWindow(grid))
            DestroyWindow(grid);
    }
    HWND grid_window() const override { return grid; }
    HWND cell_edit_window() const override { return cell; }
    int edit_column() const override { return 3; }
    int edit_row() const override { return 5; }
    bool EditorLeavesUp(int n, int, int, bool page) override { return note("up", n, page); }
    bool EditorLeavesDown(int n, int, int, bool page) override { return note("down", n, page); }
    bool EditorLeavesLeft(int n) override { return note("left", n, false); }
    bool EditorLeavesRight(int n) override { return note("right", n, false); }
    bool ResizeEditRow(int, int before, int after) override {
        log.push_back("resize " + std::to_string(before) + ">" + std::to_string(after));
        return true;
    }
    void RepositionCellEditor(CDC*, int, int) override {}
    void ScrollGridUp(int) override {}
    void ScrollGridDown(int) override {}
    void MoveCellEditBy(int) override {}
    bool has_spreadsheet() const override { return true; }
    int OnEditKeyDown(int column, int row, int caret, UINT key, int) override {
        const Value* input = Script_machine::current().global_slot("UserInput", false);
        log.push_back("key " + std::to_string(key) + " at " + std::to_string(column) + "," +
                      std::to_string(row) + " caret " + std::to_string(caret) + " input " +
                      (input ? to_text(*input) : "-"));
        return consume ? 1 : 0;
    }
    bool OnStartEdit(int, int) override { return allow_edit; }
    int pending_operation() const override { return pending; }
    bool IsEditKind(int kind) const override { return kind == 1; }
    void RunPendingOperation() override { log.push_back("run pending"); }
    void SetWriteBack(bool on) override { log.push_back(on ? "write back" : "no write back"); }
    void EndCellEdit(int how) override { log.push_back("end " + std::to_string(how)); }

    bool note(const std::string& what, int n, bool page) {
        log.push_back(what + (n ? " " + std::to_string(n) : std::string()) + (page ? " page" : ""));
        return take;
    }
    HWND grid = nullptr, cell = nullptr;
    bool take = true, consume = false, allow_edit = true;
    int pending = 0;
    std::vector<std::string> log;
};

struct Cell : edtest::Basic_rig<CSpreadsheetEditor> {
    explicit Cell(const char* text) : Basic_rig(text) {
        ed.set_grid(&grid);
        ed.set_active(true);
    }
    ~Cell() { ed.set_grid(nullptr); }
    Grid grid;
};

TEST(CellEditor, KeysReachTheScriptsWithTheTextAndAConsumedKeyCanEndTheEdit) {
    Cell c("abc");
    c.ed.set_caret_position(2);
    for (UINT alone : {VK_SHIFT, VK_CONTROL, VK_MENU})
        EXPECT_FALSE(c.ed.pre_translate_key(nullptr, alone, 1, 0, 0));
    EXPECT_TRUE(c.grid.log.empty()) << "modifier keys alone reach no script";
    EXPECT_FALSE(c.ed.pre_translate_key(nullptr, 'C', 1, 0, 0));
    ASSERT_EQ(c.grid.log.size(), 1u);
    EXPECT_EQ(c.grid.log[0], "key 67 at 3,5 caret 2 input abc");
    const Value* after = Script_machine::current().global_slot("UserInput", false);
    EXPECT_TRUE(after == nullptr || to_text(*after) != "abc")
        << "the input is bound only while the scripts run";

    c.grid.log.clear();
    c.grid.consume = true;
    c.grid.pending = 6;
    EXPECT_TRUE(c.ed.pre_translate_key(nullptr, VK_RETURN, 1, 0, 0));
    const std::vector<std::string> ended{"key 13 at 3,5 caret 2 input abc", "no write back", "end 1"};
    EXPECT_EQ(c.grid.log, ended);
}

TEST(CellEditor, ARefusedCellKeepsItsTextWhileMovesStillWork) {
    Cell c("abc");
    c.grid.allow_edit = false;
    c.grid.take = false;
    c.ed.on_char_reported(nullptr, 'x', 1, 0);
    EXPECT_EQ(c.text(), "abc");
    c.ed.caret_right(nullptr, 1, 0);
    EXPECT_EQ(c.ed.get_caret().position, 1);
    c.grid.allow_edit = true;
    c.ed.insert_line_break(nullptr, 0);
    EXPECT_NE(std::find(c.grid.log.begin(), c.grid.log.end(), "resize 1>2"), c.grid.log.end());
}

TEST(CellEditor, MovesThatLeaveTheTextGoToTheGrid) {
    struct Case {
        const char* what;
        int caret;
        UINT key;
        const char* report;
    };
    const Case cases[] = {
        {"Down on the last line", 5, VK_DOWN, "down 1"}, {"Page Down on the last page", 5, VK_NEXT, "page"},
        {"Up on the first line", 1, VK_UP, "up 1"},      {"Left at the start", 0, VK_LEFT, "left 1"},
        {"Right at the end", 7, VK_RIGHT, "right 1"},
    };
    for (const Case& k : cases) {
        Cell c("abc\ndef");
        c.ed.set_caret_position(k.caret);
        c.key(k.key);
        ASSERT_FALSE(c.grid.log.empty()) << k.what;
        EXPECT_NE(c.grid.log.back().find(k.report), std::string::npos) << k.what << ": " << c.grid.log.back();
        EXPECT_EQ(c.ed.get_caret().position, k.caret) << k.what << ": the grid took it";
    }
}

TEST(CellEditor, AnEditorWhoseGridWindowIsGoneDoesNothing) {
    Cell c("abc");
    DestroyWindow(c.grid.grid);
    EXPECT_FALSE(c.ed.is_live());
    c.ed.on_char_reported(nullptr, 'x', 1, 0);
    c.ed.caret_left(nullptr, 5, 0);
    EXPECT_FALSE(c.ed.pre_translate_key(nullptr, 'A', 1, 0, 0));
    EXPECT_EQ(c.text(), "abc");
    EXPECT_TRUE(c.grid.log.empty());
    c.ed.set_active(false);
    EXPECT_TRUE(c.ed.can_edit());
}

} // namespace
