// The table's presenter over the data-set spreadsheet presenter of a kernel data set: command words
// become moves of the active cell within the loaded rows, with the rows scrolled where a move leaves
// them; edits, toggles, widths and sorts go to the presenter's own operations, which honour the
// presentation's read-only, disabled and "Disable F3"/"Disable delete" settings. Rows expand and
// collapse, the whole tree or the selection at once too; copy and paste carry cells as tab-separated
// text, and the whole presentation can be copied as such a text. A cell whose column draws its choices
// from a collection, or a fixed list (patterns, line styles, fonts), offers them in a drop-down list.
#pragma once

#include "sheet_view/Sheet_cell_popups.h"
#include "sheet_view/Spreadsheet_table.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/tIndex.h"

#include <string>
#include <utility>
#include <vector>

class Data_set_table_presenter : public Sheet_table_presenter, public Sheet_choice_presenter {
public:
    explicit Data_set_table_presenter(Data_set_spreadsheet_presenter_with_sensors& presenter) noexcept
        : m_presenter(presenter) {}

    State state() const override;
    void set_room(std::int32_t column_extent, std::int32_t row_extent, std::int32_t header) override;
    bool execute_navigation_command(std::uint32_t word) override;
    bool expand_row(std::uint32_t word) override;
    bool collapse_row(std::uint32_t word) override;
    bool copy() override;
    void clear_selection() override { m_presenter.clear_row_selection(); }
    bool paste() override;
    bool insert_row(std::uint32_t word) override;
    bool data_changed(Container_info* info, Item_move_message* messages) override;
    std::string refusal() const override { return m_refusal; }
    // Whether a sort key was written since last asked: the rows are then collected again once the
    // writing is over (a pasted block goes into the rows it was pasted over first).
    bool take_resort() noexcept { return std::exchange(m_resort, false); }
    bool delete_rows(std::uint32_t word) override;
    bool is_cell_editable(std::int32_t column, std::int32_t row) override;
    void toggle_check_cell(std::int32_t column, std::int32_t row) override;
    // A plain selection leaves the fill mode.
    void select_cell(std::int32_t column, std::int32_t row, bool extend) override;
    // The active column stays where it is, so that further Alt+clicks choose from the same column;
    // the clicked row becomes the focused one, whose values the fill copies. Only where the sheet
    // selects several rows.
    bool choose_fill_range(std::int32_t column, std::int32_t row) override;
    void select_for_menu(std::int32_t column, std::int32_t row) override;
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override;
    bool sort_by_column(std::int32_t column, bool shift) override;
    void set_column_width(std::int32_t column, std::int32_t width) override;
    void scroll_rows(int mode, std::int32_t amount) override;
    std::int32_t row_bar_position() const override;
    std::int32_t row_bar_page() const override;

    // The list: a fixed list's values, or the collection's items by their display texts after a
    // "<none>" row when the column offers none. A fixed value goes into the cell as typed; an item is
    // assigned through the column's source (or its select action) when the choice is applied.
    bool fill_choices(std::int32_t column, std::int32_t row, Sheet_choice_request& request) override;
    void apply_choice(std::int32_t column, std::int32_t row, const Sheet_choice_request& request) override;

    Data_set_spreadsheet_presenter_with_sensors& presenter() const noexcept { return m_presenter; }

    // The item a GRAPHICS column's source expression is evaluated on (the holder's target); not owned.
    void set_target(qItem* target) noexcept { m_target = target; }
    // Each visible GRAPHICS column whose source gives an item asks for that item's drawing, the
    // manager named by the column's name expression over its template expression.
    std::vector<Graphics_cell_want> graphics_cells() override;

    // The tree commands of the sheet's menu; each answers whether it had rows to work on.
    enum class Tree_command {
        expand_all,
        collapse_all,
        expand_selection,
        collapse_selection,
        expand_all_to_level,
        expand_selection_to_level
    };
    bool run_tree_command(Tree_command command, int levels = 1);
    // The visible columns' captions, then every shown row, tab-separated, one line each.
    std::string sheet_as_text();
    // Copy, paste and the other clipboard paths are off for this presentation.
    bool is_clipboard_disabled() const;

private:
    std::int32_t step_column(std::int32_t from, int step) const;
    // The last row the room shows whole, at least the first.
    std::int32_t last_whole_row() const;
    void move_to_row(std::int32_t column, std::int32_t row, bool extend);
    bool set_active_expanded(bool expanded);
    std::vector<std::int32_t> visible_columns() const;
    std::string row_text(const std::vector<std::int32_t>& columns, const tIndex_position& entry);

    Data_set_spreadsheet_presenter_with_sensors& m_presenter;
    qItem* m_target = nullptr;
    bool m_loaded = false;
    // The list the open drop-down shows, until its choice is applied.
    Combo_request m_combo;
    // Why the last edit or choice was refused; empty after one that was taken.
    std::string m_refusal;
    bool m_resort = false;
};
