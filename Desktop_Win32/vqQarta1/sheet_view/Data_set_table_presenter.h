// The table's presenter over the data-set spreadsheet presenter of a kernel data set: command words
// become moves of the active cell within the loaded rows, with the rows scrolled where a move leaves
// them; edits, toggles, widths and sorts go to the presenter's own operations, which honour the
// presentation's read-only, disabled and "Disable F3"/"Disable delete" settings.
#pragma once

#include "sheet_view/Spreadsheet_table.h"

class Data_set_spreadsheet_presenter_with_sensors;

class Data_set_table_presenter : public Sheet_table_presenter {
public:
    explicit Data_set_table_presenter(Data_set_spreadsheet_presenter_with_sensors& presenter) noexcept
        : m_presenter(presenter) {}

    State state() const override;
    void set_room(std::int32_t column_extent, std::int32_t row_extent, std::int32_t header) override;
    bool execute_navigation_command(std::uint32_t word) override;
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

private:
    std::int32_t step_column(std::int32_t from, int step) const;
    // The last row the room shows whole, at least the first.
    std::int32_t last_whole_row() const;
    void move_to_row(std::int32_t column, std::int32_t row, bool extend);

    Data_set_spreadsheet_presenter_with_sensors& m_presenter;
    bool m_loaded = false;
};
