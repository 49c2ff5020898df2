// The free-form spreadsheet: a grid of cells that scripts and list controls fill themselves (combo lists,
// browsers, sheets held in script variables), unlike the data sheet, whose rows come from a collection.
// Each cell keeps a value and its attributes; the sheet keeps its look (headers, row height, widths),
// the active range that grids show, the selected area, the focus cell and the scripts' say over edits.
//
// Cells are addressed from 0 (column, row). The active range, the selected area and the focus cell are
// in the 1-based coordinates the grids show: grid column c is cell column c - 1.
#pragma once

#include "vqkernel/script_object.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class iSpreadsheet;

class iSpreadsheet_attr_data {
public:
    // Cell kinds.
    enum : std::uint8_t { kind_text = 1, kind_check = 3, kind_tree = 4, kind_icon = 5 };
    static constexpr std::uint32_t no_colour = 0xFFFFFFFF;

    std::uint8_t GetCellKind() const noexcept { return m_kind; }
    void SetCellKind(std::uint8_t kind) noexcept { m_kind = kind; }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool on) noexcept { m_readOnly = on; }
    bool IsMultiline() const noexcept { return m_multiline; }
    void SetMultiline(bool on) noexcept { m_multiline = on; }
    // Arrow keys that leave the edited text end the edit and move to the next cell.
    bool IsAutoStopEditOn() const noexcept { return m_autoStop; }
    void SetAutoStopEdit(bool on) noexcept { m_autoStop = on; }
    // The cell an edit moved to starts editing by itself.
    bool IsAutoStartEditOn() const noexcept { return m_autoStart; }
    void SetAutoStartEdit(bool on) noexcept { m_autoStart = on; }
    std::uint32_t GetBackColor() const noexcept { return m_back; }
    void SetBackColor(std::uint32_t colour) noexcept { m_back = colour; }

private:
    std::uint8_t m_kind = kind_text;
    bool m_readOnly = false;
    bool m_multiline = false;
    bool m_autoStop = true;
    bool m_autoStart = true;
    std::uint32_t m_back = no_colour;
};

class iSpreadsheet_cell {
public:
    // A key in the cell's edit: non-zero consumes it. (caret position, key, modifiers)
    using Edit_key_handler = std::function<int(int, unsigned, int)>;
    // Before the first change of an edit: non-zero allows it.
    using Start_edit_handler = std::function<int()>;

    variant value;
    iSpreadsheet_attr_data attributes;

    void set_edit_key_handler(Edit_key_handler handler) { m_onKey = std::move(handler); }
    void set_start_edit_handler(Start_edit_handler handler) { m_onStart = std::move(handler); }
    int on_edit_key(int caret, unsigned key, int modifiers) const {
        return m_onKey ? m_onKey(caret, key, modifiers) : 0;
    }
    bool has_callback__OnStartEdit() const noexcept { return static_cast<bool>(m_onStart); }
    int on_start_edit() const { return m_onStart ? m_onStart() : 1; }

private:
    Edit_key_handler m_onKey;
    Start_edit_handler m_onStart;
};

// Who hears of changed cells: the program's window registry, so that grids showing the sheet repaint.
class Spreadsheet_interface {
public:
    virtual ~Spreadsheet_interface() = default;
    // A rectangle of grid coordinates (1-based, inclusive) changed.
    virtual void cells_changed(const iSpreadsheet& sheet, int column1, int row1, int column2, int row2) = 0;
    // Invalidates on each window the rectangle collected since the last call; once per late-idle pass.
    virtual void flush_invalid_rects() {}
    // Every window that shows a sheet repaints what it has pending at once, not at the next idle pass.
    virtual void FlushPendingInvalidations() {}
};
// Set by the program at start-up; null until then, and changes then reach nobody.
extern Spreadsheet_interface* spreadsheet_interface;

struct Spreadsheet_point {
    int column = 1, row = 1;
    friend bool operator==(const Spreadsheet_point&, const Spreadsheet_point&) = default;
};

struct Spreadsheet_area {
    int column1 = 0, row1 = 0, column2 = -1, row2 = -1;
    bool is_empty() const noexcept { return column1 > column2 || row1 > row2; }
    bool contains(int column, int row) const noexcept {
        return column >= column1 && column <= column2 && row >= row1 && row <= row2;
    }
    friend bool operator==(const Spreadsheet_area&, const Spreadsheet_area&) = default;
};

class iSpreadsheet : public kernel::script::Script_object {
public:
    static constexpr int default_column_width = 80;
    static constexpr int default_row_height = 18;
    // A sheet grows up to this many cells each way; beyond, a write is refused.
    static constexpr int max_extent = 1 << 20;

    iSpreadsheet(int columns, int rows);
    ~iSpreadsheet() override;

    std::string type_name() const override { return "Spreadsheet"; }
    bool call_member(kernel::script::Script_machine& m, const kernel::script::Member_name& name,
                     kernel::script::Args args, kernel::script::Value& out) override;
    bool get_member(kernel::script::Script_machine& m, const kernel::script::Member_name& name,
                    kernel::script::Value& out) override;
    bool has_member(const kernel::script::Member_name& name) const override;

    int GetColumnsCount() const noexcept { return m_columns; }
    int GetRowsCount() const noexcept { return m_rows; }

    // ---- cells (from 0) ----
    // Null outside the sheet.
    iSpreadsheet_cell* get_cell(int column, int row) noexcept;
    const iSpreadsheet_cell* get_cell(int column, int row) const noexcept;
    // The cell's value; with `create` a cell outside the sheet grows it (null beyond the largest sheet
    // or below 0), else null outside.
    variant* AccessCellValue(int column, int row, bool create);
    iSpreadsheet_attr_data* AccessCellAttribs(int column, int row, bool create);
    // An empty value outside the sheet.
    const variant& GetCellValue(int column, int row) const noexcept;
    // False (nothing changes) below 0 or beyond the largest sheet; the cell's watchers hear of it.
    bool SetCellValue(int column, int row, const variant& value);
    // The cell's value as text; empty outside the sheet.
    std::string GetCellText(int column, int row) const;
    // Empty rows or columns before `at` (from 0; the count appends), cells after it shifted along; and
    // removal, the cells after shifted back. The active range keeps its cells. Out of range: nothing.
    void InsertRows(int at, int count);
    void RemoveRows(int at, int count);
    void InsertColumns(int at, int count);
    void RemoveColumns(int at, int count);

    // ---- what grids show (1-based) ----
    const Spreadsheet_area& GetActiveRange() const noexcept { return m_active; }
    // The corners are ordered; the sheet grows to hold the range.
    void SetActiveRange(int column1, int row1, int column2, int row2);
    const Spreadsheet_area& GetSelectedArea() const noexcept { return m_selected; }
    void SetSelectedArea(int column1, int row1, int column2, int row2);
    Spreadsheet_point GetFocusPoint() const noexcept { return m_focus; }
    void SetFocusPoint(int column, int row) noexcept { m_focus = Spreadsheet_point{column, row}; }

    // ---- look ----
    int GetColumnWidth(int column) const noexcept; // 1-based, pixels
    void SetColumnWidth(int column, int width);
    // The row's height: its dynamic height when one was set, else the sheet's row height.
    int GetRowHeight(int row) const noexcept; // 1-based, pixels
    void SetDynRowHeight(int row, int height);
    int GetDefaultRowHeight() const noexcept { return m_rowHeight; }
    void SetDefaultRowHeight(int height) noexcept { m_rowHeight = height > 0 ? height : default_row_height; }
    bool AreHeadersVisible() const noexcept { return m_headers; }
    void SetHeadersVisible(bool on) noexcept { m_headers = on; }
    bool AreGridLinesVisible() const noexcept { return m_gridLines; }
    void SetGridLinesVisible(bool on) noexcept { m_gridLines = on; }
    bool IsHScrollVisible() const noexcept { return m_hScroll; }
    void SetHScrollVisible(bool on) noexcept { m_hScroll = on; }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool on) noexcept { m_readOnly = on; }
    const std::string& GetFontName() const noexcept { return m_font; }
    void SetFontName(std::string name) { m_font = std::move(name); }
    // Columns (from the left) and rows (from the top) that do not scroll.
    int GetFrozenColumns() const noexcept { return m_frozenColumns; }
    int GetFrozenRows() const noexcept { return m_frozenRows; }
    void SetFrozen(int columns, int rows) noexcept;

    // ---- the scripts' say over edits (cells from 0) ----
    using Edit_key_handler = std::function<int(int, int, int, unsigned, int)>; // column, row, caret, key, mods
    using Start_edit_handler = std::function<int(int, int)>;                   // column, row
    void set_edit_key_handler(Edit_key_handler handler) { m_onKey = std::move(handler); }
    void set_start_edit_handler(Start_edit_handler handler) { m_onStart = std::move(handler); }
    int OnEditKeyDown(int column, int row, int caret, unsigned key, int modifiers) const {
        return m_onKey ? m_onKey(column, row, caret, key, modifiers) : 0;
    }
    bool has_callback__OnStartEdit() const noexcept { return static_cast<bool>(m_onStart); }
    int OnStartEdit(int column, int row) const { return m_onStart ? m_onStart(column, row) : 1; }

private:
    bool grow_to(int columns, int rows);
    // Rebuilds the cells with each kept cell's new place (-1: dropped).
    template <class Place> void rearrange(int columns, int rows, Place place);

    int m_columns = 0;
    int m_rows = 0;
    std::vector<iSpreadsheet_cell> m_cells; // row by row
    Spreadsheet_area m_active;
    Spreadsheet_area m_selected;
    Spreadsheet_point m_focus;
    std::vector<int> m_widths;     // by column from 0; 0: the default
    std::vector<int> m_dynHeights; // by row from 0; 0: the default
    int m_rowHeight = default_row_height;
    bool m_headers = true;
    bool m_gridLines = true;
    bool m_hScroll = true;
    bool m_readOnly = false;
    std::string m_font = "Tahoma";
    int m_frozenColumns = 0;
    int m_frozenRows = 0;
    Edit_key_handler m_onKey;
    Start_edit_handler m_onStart;
};
