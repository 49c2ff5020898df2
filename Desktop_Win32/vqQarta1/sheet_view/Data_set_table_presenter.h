// The table's presenter over the data-set spreadsheet presenter of a kernel data set: command words
// become moves of the active cell within the loaded rows, with the rows scrolled where a move leaves
// them; edits, toggles, widths and sorts go to the presenter's own operations, which honour the
// presentation's read-only, disabled and "Disable F3"/"Disable delete" settings. Rows expand and
// collapse, the whole tree or the selection at once too; copy and paste carry cells as tab-separated
// text, and the whole presentation can be copied as such a text.
#pragma once

#include "sheet_view/Spreadsheet_table.h"

#include "vqkernel/dataset/tIndex.h"

#include <string>
#include <vector>

class Data_set_spreadsheet_presenter_with_sensors;

class Data_set_table_presenter : public Sheet_table_presenter {
public:
    explicit Data_set_table_presenter(Data_set_spreadsheet_presenter_with_sensors& presenter) noexcept
        : m_presenter(presenter) {}

    State state() const override;
    void set_room(std::int32_t column_extent, std::int32_t row_extent, std::int32_t header) override;
    bool execute_navigation_command(std::uint32_t word) override;
    bool expand_row(std::uint32_t word) override;
    bool collapse_row(std::uint32_t word) override;
    bool copy() override;
    bool paste() override;
    bool insert_row(std::uint32_t word) override;
    bool delete_rows(std::uint32_t word) override;
    bool is_cell_editable(std::int32_t column, std::int32_t row) override;
    void toggle_check_cell(std::int32_t column, std::int32_t row) override;
    void select_cell(std::int32_t column, std::int32_t row, bool extend) override;
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override;
    bool sort_by_column(std::int32_t column, bool shift) override;
    void set_column_width(std::int32_t column, std::int32_t width) override;
    void scroll_rows(int mode, std::int32_t amount) override;
    std::int32_t row_bar_position() const override;
    std::int32_t row_bar_page() const override;

    Data_set_spreadsheet_presenter_with_sensors& presenter() const noexcept { return m_presenter; }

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
    bool m_loaded = false;
};
