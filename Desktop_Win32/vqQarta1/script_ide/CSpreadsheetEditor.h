// The script editor as the in-place editor of a text cell of a grid-based spreadsheet: it keeps the
// caret line inside the grid window, hands moves that leave the text to the grid (which moves the edit
// to the neighbouring cell), lets the grid resize the edited row when the line count changes, and gives
// the spreadsheet's scripts a say before the first change and on every key.
#pragma once

#include "script_ide/Reporting_editor.h"

// What the cell editor needs of the grid that owns the edit. The grid's window is asked for before every
// use: once it is gone the editor does nothing. A grid clears itself from the editor before it goes.
class Spreadsheet_edit_grid {
public:
    virtual ~Spreadsheet_edit_grid() = default;
    virtual HWND grid_window() const = 0;
    virtual HWND cell_edit_window() const = 0;
    // The edited cell.
    virtual int edit_column() const = 0;
    virtual int edit_row() const = 0;
    // Overflow: true when the grid took the move (page: a page move rather than a line).
    virtual bool EditorLeavesUp(int lines, int x, int y, bool page) = 0;
    virtual bool EditorLeavesDown(int lines, int x, int y, bool page) = 0;
    virtual bool EditorLeavesLeft(int chars) = 0;
    virtual bool EditorLeavesRight(int chars) = 0;
    virtual bool ResizeEditRow(int first_visible, int old_count, int new_count) = 0;
    virtual void RepositionCellEditor(CDC* dc, int delta, int count) = 0;
    virtual void ScrollGridUp(int pixels) = 0;
    virtual void ScrollGridDown(int pixels) = 0;
    // Moves the cell edit control down (negative: up) by dy pixels.
    virtual void MoveCellEditBy(int dy) = 0;
    // The spreadsheet's scripts: false when there is no spreadsheet behind the grid.
    virtual bool has_spreadsheet() const = 0;
    // The cell's own handler first, then the spreadsheet's; non-zero consumes the key. "UserInput" holds
    // the text while they run.
    virtual int OnEditKeyDown(int column, int row, int caret, UINT key, int modifiers) = 0;
    // Whether the cell may be changed (the cell's handler, else the spreadsheet's; allowed without one).
    virtual bool OnStartEdit(int column, int row) = 0;
    // The grid's pending operation (0 none) and its current edit kind.
    virtual int pending_operation() const = 0;
    virtual bool IsEditKind(int kind) const = 0;
    virtual void RunPendingOperation() = 0;
    virtual void SetWriteBack(bool on) = 0;
    virtual void EndCellEdit(int how) = 0;
};

class CSpreadsheetEditor : public Reporting_editor {
public:
    CSpreadsheetEditor() = default;

    void set_active(bool on) { m_bActive = on; }
    bool is_active() const { return m_bActive; }
    void set_grid(Spreadsheet_edit_grid* grid) { m_pGrid = grid; }
    Spreadsheet_edit_grid* get_grid() const { return m_pGrid; }
    // Active, with a grid whose window still exists.
    bool is_live() const;

    bool pre_translate_key(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers) override;
    void caret_up(CDC* dc, int count, int modifiers) override;
    void caret_down(CDC* dc, int count, int modifiers) override;
    void page_up(CDC* dc, int modifiers) override;
    void page_down(CDC* dc, int modifiers) override;
    void caret_right(CDC* dc, int count, int modifiers) override;
    void caret_left(CDC* dc, int count, int modifiers) override;
    void caret_home(CDC* dc, int modifiers) override;
    void caret_end(CDC* dc, int modifiers) override;
    void select_all(CDC* dc) override;
    void show_token_list(CDC* dc) override;
    bool can_edit() override;

    // The grid sends typed characters and key presses here.
    // A slot kept for the grid: it does nothing.
    virtual void on_grid_notice(int) {}
    virtual void on_char_reported(CDC* dc, UINT ch, UINT repeat, UINT flags);
    virtual void on_key_down_reported(CDC* dc, UINT key, UINT repeat, UINT flags);

private:
    void keep_caret_visible(CDC* dc);
    void edit_reported(CDC* dc, Scroll scroll, const std::function<void()>& op) override;
    template <class Op> void move_reported(CDC* dc, Op&& op);
    int page_lines(CDC* dc) const;

    bool m_bActive = false;
    Spreadsheet_edit_grid* m_pGrid = nullptr;
    unsigned m_nReports = 0;
};
