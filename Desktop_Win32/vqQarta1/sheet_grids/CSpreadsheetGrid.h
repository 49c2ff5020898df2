// The spreadsheet grid: a child window ("VQSheetView") that shows a free-form spreadsheet of the kernel
// and lets the user move about it, select areas, tick check cells and edit text cells in place with the
// script editor. Grid coordinates count from 1 and show the sheet's active range; grid column c is the
// sheet's cell column c - 1.
//
// The sheet comes from the holder (SetSpreadsheet), from a script variable read at every idle pass
// (SetVariable) or from a data expression (SetDataExpression). While it shows a sheet the window is
// registered with the window interface, so that changes to the sheet's cells repaint it.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "script_ide/CSpreadsheetEditor.h"

#include "figura/Common_wnd.h"
#include "vqkernel/dataset/spreadsheet.h"

#include <memory>
#include <string>
#include <vector>

class CEditSyntaxViewer;
class CSheetCellEdit;
class CVQSuperDoc;

class CSpreadsheetGrid : public Common_wnd, public CFitDlgControl, public Spreadsheet_edit_grid {
public:
    static constexpr const char* window_class = "VQSheetView";
    static constexpr int row_header_width = 40;
    static constexpr int wheel_rows = 3;
    // The grid's idle step runs on this timer: bound sheets are read again and changed cells repainted.
    static constexpr UINT_PTR idle_timer = 1301;
    static constexpr UINT idle_period_ms = 100;
    enum : int { edit_none = 0, edit_text = 1 };
    // Operations the sheet leaves for the grid to carry out once the running key is handled.
    enum : int {
        pending_none = 0,
        pending_insert_row = 1,
        pending_delete_row = 2,
        pending_insert_column = 3,
        pending_delete_column = 4,
        pending_reread = 5,
        pending_end_edit = 6,          // without writing the text back
        pending_end_edit_move_down = 7 // writing it back
    };
    // How a cell edit ends.
    enum : int { end_keep = 0, end_write = 1, end_cancel = 2 };

    // The document the edits run their scripts for; both may be null.
    CSpreadsheetGrid(iSensor_class* sensor_class, CVQSuperDoc* document);
    ~CSpreadsheetGrid() override;
    CSpreadsheetGrid(const CSpreadsheetGrid&) = delete;
    CSpreadsheetGrid& operator=(const CSpreadsheetGrid&) = delete;

    static bool register_class();
    virtual BOOL Create(const char* class_name, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);

    // ---- the sheet --------------------------------------------------------------------------------------
    // The grid keeps a reference; null shows nothing.
    virtual void SetSpreadsheet(iSpreadsheet* sheet);
    virtual iSpreadsheet* GetSpreadsheet() const { return m_sheet.get(); }
    // The global script variable whose spreadsheet the grid shows; read at every idle pass. Empty
    // unbinds.
    void SetVariable(const std::string& variable);
    const std::string& GetVariable() const noexcept { return m_variable; }
    // Evaluates the expression now and at every idle pass; a spreadsheet value is shown with its cursor
    // and selection.
    void SetDataExpression(const vq_string& expression);
    // 0 none, 1 or 2: the kind of data entry the grid logs in with at the interface server when it takes
    // the focus (out again when the window goes).
    void SetDataEntryMode(long mode) noexcept { m_dataEntryMode = mode; }
    long GetDataEntryMode() const noexcept { return m_dataEntryMode; }
    // The idle step of a bound grid: takes the variable's or the expression's sheet when it changed.
    void OnIdleUpdate();

    // ---- cursor and selection ----------------------------------------------------------------------------
    // Orders the corners, clips them to the active range and selects the area; nothing without a sheet.
    void SelectArea(int column1, int row1, int column2, int row2);
    // Moves the focus to a cell of the active range (clipped) and scrolls it into view.
    void SetFocusCell(int column, int row);
    POINT GetFocusCell() const;
    void ScrollFocusIntoView();
    // The text a cell shows; empty outside the sheet.
    std::string GetDisplayText(int column, int row) const;
    // The cell under a client point; false over the headers or beyond the cells.
    virtual bool PointToCell(POINT client, int& column, int& row) const;
    // The client rectangle of a visible cell; empty when it is scrolled out.
    RECT GetCellRect(int column, int row) const;
    // Scroll bars follow the sheet and the scroll origin; false only clears their mark.
    void UpdateScrollBars(bool recompute);
    int GetFirstColumn() const noexcept { return m_firstColumn; }
    int GetFirstRow() const noexcept { return m_firstRow; }
    // The first row or column that scrolls (after the frozen ones), clipped to the active range.
    void SetScrollOrigin(int column, int row);
    // The painter draws every row in the focus row's colour when set (string lists).
    void SetPainterOption(std::uint8_t option) noexcept { m_painterOption = option; }
    std::uint8_t GetPainterOption() const noexcept { return m_painterOption; }

    // ---- input; holders override and call the base ---------------------------------------------------
    virtual void OnGridKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnGridChar(UINT ch);
    virtual void OnGridLButtonDown(UINT flags, POINT point);
    virtual void OnGridLButtonDblClk(UINT flags, POINT point);
    virtual void OnGridMouseMove(UINT flags, POINT point);
    virtual void OnGridMouseWheel(int delta);

    // ---- the cell edit ------------------------------------------------------------------------------------
    // Starts the script editor over the focus cell when it is a writable text cell; false otherwise.
    bool StartTextCellEdit(const std::string& seed = {});
    bool IsEditing() const noexcept { return m_editKind != edit_none; }
    CSheetCellEdit* GetCellEdit() const noexcept { return m_edit.get(); }
    CSpreadsheetEditor* GetCellEditor() const noexcept { return m_editor.get(); }
    int GetPendingOperation() const noexcept { return m_pending; }
    void SetPendingOperation(int operation) noexcept { m_pending = operation; }
    // Hands the edited text to the cell (converted to the cell's kind of value) when the edit's write-back
    // is on; the program's commit of pending edits calls it.
    void CommitCellEdit();

    // Spreadsheet_edit_grid: what the cell editor asks of the grid.
    HWND grid_window() const override { return m_hWnd; }
    HWND cell_edit_window() const override;
    int edit_column() const override { return m_editColumn; }
    int edit_row() const override { return m_editRow; }
    bool EditorLeavesUp(int amount, int x, int y, bool page) override;
    bool EditorLeavesDown(int amount, int x, int y, bool page) override;
    bool EditorLeavesLeft(int amount) override;
    bool EditorLeavesRight(int amount) override;
    bool ResizeEditRow(int first_visible, int old_count, int new_count) override;
    void RepositionCellEditor(CDC* dc, int delta, int count) override;
    void ScrollGridUp(int pixels) override { ScrollGrid(-pixels); }
    void ScrollGridDown(int pixels) override { ScrollGrid(pixels); }
    void MoveCellEditBy(int dy) override;
    bool has_spreadsheet() const override { return m_sheet.get() != nullptr; }
    int OnEditKeyDown(int column, int row, int caret, UINT key, int modifiers) override;
    bool OnStartEdit(int column, int row) override;
    int pending_operation() const override { return m_pending; }
    bool IsEditKind(int kind) const override { return m_editKind == kind; }
    void RunPendingOperation() override;
    void SetWriteBack(bool on) override;
    // how: end_keep and end_write write back when the edit's write-back is on; end_cancel never does.
    void EndCellEdit(int how) override;

    // Scrolls the rows by a number of pixels (whole rows; negative: up).
    void ScrollGrid(int pixels);
    // Draws the whole client (what a paint shows).
    void Draw(HDC dc);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
    // A text edit gave the cell (sheet column and row, from 0) a new value; the text as typed.
    virtual void OnCellTextCommitted(int, int, const std::string&) {}

private:
    struct Strip {
        int index; // grid column or row
        int start; // left or top, client pixels
        int size;
    };
    // The strips along one axis, from start until limit: first's frozen ones, then those from
    // scrolled_to on (never back among the frozen) up to last; size_of gives each one's size.
    template <class SizeOf>
    static std::vector<Strip> strips_along(int first, int last, int frozen, int scrolled_to, int start, int limit,
                                           SizeOf size_of);
    std::vector<Strip> visible_columns() const;
    std::vector<Strip> visible_rows() const;
    int header_height() const;
    int header_width() const;
    // Moves the focus by a step, extending the selection from its anchor with Shift.
    void move_focus(int columns, int rows, bool extend);
    int page_rows() const;
    bool leave_edit(int columns, int rows);
    void toggle_check(int column, int row);
    void register_sheet();
    void draw_cell(HDC dc, int column, int row, const RECT& r) const;
    void update_edit_text_for(int column, int row, const std::string& seed);

    kernel::script::Ref<iSpreadsheet> m_sheet;
    std::string m_variable;
    std::string m_dataExpression;
    long m_dataEntryMode = 0;
    long m_dataEntry = 0; // the entry logged in at the interface server while the grid has the focus
    int m_firstColumn = 1;
    int m_firstRow = 1;
    POINT m_anchor{1, 1};
    std::uint8_t m_painterOption = 0;
    int m_pending = pending_none;
    bool m_scrollMarked = false;

    int m_editKind = edit_none;
    int m_editColumn = 0;
    int m_editRow = 0;
    std::unique_ptr<CSheetCellEdit> m_edit;
    std::unique_ptr<CEditSyntaxViewer> m_viewer;
    std::unique_ptr<CSpreadsheetEditor> m_editor;
    // Ended edits, kept until no call of theirs can be running (the next edit, the grid going).
    struct Retired_edit {
        std::unique_ptr<CSheetCellEdit> edit;
        std::unique_ptr<CEditSyntaxViewer> viewer;
        std::unique_ptr<CSpreadsheetEditor> editor;
        Retired_edit(std::unique_ptr<CSheetCellEdit> e, std::unique_ptr<CEditSyntaxViewer> v,
                     std::unique_ptr<CSpreadsheetEditor> ed);
        Retired_edit(Retired_edit&&) noexcept;
        Retired_edit& operator=(Retired_edit&&) noexcept;
        // The three let go of each other before they go.
        ~Retired_edit();
    };
    std::vector<Retired_edit> m_retired;
};

// The grid whose cell edit is running, or null.
extern CSpreadsheetGrid* active_editing_grid;
// The program's commit of pending edits: the running cell edit hands its text to its cell.
void commit_active_editing_grid(int flag);

// The plain grid a list control shows its items in.
class Grid : public CSpreadsheetGrid {
public:
    Grid(CVQSuperDoc* document, CWnd* host) : CSpreadsheetGrid(nullptr, document), m_pHost(host) {}
    CWnd* GetHost() const noexcept { return m_pHost; }

private:
    CWnd* m_pHost;
};
