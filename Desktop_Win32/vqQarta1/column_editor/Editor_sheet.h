// One pane of the column editor: a table of its own rows (iTable_spreadsheet) shown in a spreadsheet
// control and worked with like any sheet. The control's frame shows the table through the pane, which
// the table's presenter answers as the sheet's own presentation: the pane reads the table for the
// painter, moves the current cell, scrolls its rows, takes typed values and offers drop-down lists; what
// a value or a selection means is the editor's, told through the pane's handlers.
#pragma once

#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Spreadsheet_control_maker.h"
#include "sheet_view/Spreadsheet_table.h"

#include "vqkernel/dataset/table_spreadsheet.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/update_request.h"

#include <functional>
#include <memory>

class Column_editor_presenter;
class Spreadsheet_manipulator_knob;

class Editor_sheet : public Sheet_paint_source,
                     public Sheet_table_presenter,
                     public Sheet_choice_presenter,
                     public User_assistance_interface {
public:
    static constexpr std::int32_t row_height_units = 450;

    struct Handlers {
        // The current cell moved to (column, table row).
        std::function<void(int column, int row)> selected;
        // A value went into the cell; false puts the old one back.
        std::function<bool(int column, int row, const variant& value)> committed;
        // A check-box cell flips; without it the cell takes 1 or 0 as a typed value.
        std::function<void(int column, int row)> toggled;
        // Whether the cell takes edits; every cell does without it.
        std::function<bool(int column, int row)> editable;
        // The cell's drop-down list; false: it has none.
        std::function<bool(int column, int row, Sheet_choice_request& request)> choices;
        // Ctrl+Alt+K; false: the pane has no support action.
        std::function<bool()> support;
        // The Insert key, outside an edit; false: the pane inserts nothing.
        std::function<bool()> insert;
    };

    Editor_sheet();
    ~Editor_sheet() override;
    Editor_sheet(const Editor_sheet&) = delete;
    Editor_sheet& operator=(const Editor_sheet&) = delete;

    // The pane's spreadsheet control, a child of the parent showing the pane's table; false when it
    // cannot be made.
    bool create(HWND parent, const RECT& rect, int id);
    void destroy();
    // The control's window; null before create.
    HWND hwnd() const noexcept;
    Spreadsheet_control_pane* control() const noexcept { return m_control.get(); }
    void move(const RECT& rect);
    // Where commands for the pane are posted: its control, or the pane itself while it has none.
    User_assistance_interface& target() noexcept;
    // The pane whose control (or which itself) is the given target; null for none.
    static Editor_sheet* of(User_assistance_interface* target) noexcept;
    // The control shows the pane's table through the table's presenter (one with no editor when the
    // table has none), which answers the pane as the sheet's own presentation.
    void present();

    iTable_spreadsheet& data() noexcept { return *m_data.get(); }
    const iTable_spreadsheet& data() const noexcept { return *m_data.get(); }
    // The table its knob made (the knob in its knob slot) in place of the old one.
    void take_table(iTable_spreadsheet* table);
    // The knob of the pane's table; null without one.
    Spreadsheet_manipulator_knob* knob() const noexcept;
    // Commands posted to the pane go to its knob.
    long update_content(long code, Update_content_commands* commands) override;
    using User_assistance_interface::update_content;
    // The table row shown first.
    int first_row() const noexcept { return m_first; }
    void set_first_row(int row) noexcept { m_first = row; }
    // The table of the control's frame; create made it.
    Spreadsheet_table& table() noexcept;
    Handlers& handlers() noexcept { return m_handlers; }

    // The rows changed: the current cell is clipped to them (or put at the given cell) and the window
    // repainted.
    void reloaded();
    void select(int column, int row);
    // The current cell in table rows; -1 for none.
    int selected_row() const noexcept;
    int selected_column() const noexcept;
    void repaint();

    // ---- what the painter reads ----
    std::int32_t column_count() const override;
    Column_definition* column(std::int32_t index) override;
    std::int32_t row_count() const override;
    const Tree_data_item* row_record(std::int32_t row) override;
    std::int32_t row_height(std::int32_t) override { return row_height_units; }
    variant cell_value(std::int32_t column, std::int32_t row) override;
    // The icon the table keeps for the row.
    std::int32_t row_icon(std::int32_t row) override;
    // A row of kind k shows its cells as the columns' expression set k says (a name and value table).
    std::uint8_t cell_type_of_row_kind(const Column_definition& column,
                                       const Tree_data_item* row) const override;
    std::string caption_text(std::int32_t column) override;

    // ---- what the table asks ----
    State state() const override;
    void on_view_size_changed(std::int32_t column_extent, std::int32_t row_extent, std::int32_t header,
                              std::int32_t footer) override;
    bool execute_navigation_command(std::uint32_t word) override;
    bool is_cell_editable(std::int32_t column, std::int32_t row) override;
    void toggle_check_cell(std::int32_t column, std::int32_t row) override;
    void select_cell(std::int32_t column, std::int32_t row, bool extend, std::uint32_t flags = 0) override;
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override;
    void set_column_width(std::int32_t column, std::int32_t width) override;
    std::int32_t scroll_rows(int mode, std::int32_t amount) override;
    std::int32_t row_bar_position() const override;
    std::int32_t row_bar_page() const override;
    bool fill_choices(std::int32_t column, std::int32_t row, Sheet_choice_request& request) override;
    bool support_team_action() override { return m_handlers.support && m_handlers.support(); }
    // The Insert key, outside an edit (the frame hands it to a sheet that presents itself).
    bool insert_row(std::uint32_t) override { return m_handlers.insert && m_handlers.insert(); }

private:
    // The frame's table while the control shows the pane; null otherwise.
    Spreadsheet_table* shown_table() noexcept;
    // Rows the room shows whole, at least one.
    std::int32_t rows_in_room() const;
    void move_to(std::int32_t column, std::int32_t table_row);

    ipointer<iTable_spreadsheet> m_data;
    // The presenter that answers the pane as its sheet's presentation.
    ipointer<Column_editor_presenter> m_presenter;
    Handlers m_handlers;
    std::unique_ptr<Spreadsheet_control_pane> m_control;
    std::int32_t m_first = 0; // the table row shown first
    std::int32_t m_row_room = 0;
};
