// Tables: data sheets whose rows are their own records rather than collected items (the column
// editor's panes and lists, browsers). Each row is a tree row of the sheet's active set together with
// an `iData_row` holding one value per column; the table's own column preset describes the columns.
#pragma once

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>
#include <vector>

// One row's values, by column.
class iData_row : public h_target {
public:
    explicit iData_row(int properties = 0)
        : m_properties(static_cast<std::size_t>(properties > 0 ? properties : 0)) {}

    int get_properties_count() const noexcept { return static_cast<int>(m_properties.size()); }
    const std::vector<variant>& get_properties() const noexcept { return m_properties; }
    // An empty value outside the row.
    const variant& get_property(int no) const noexcept;
    // False (nothing changes) outside the row.
    bool set_property(int no, const variant& value);
    // An empty value before `no` (clamped to the row).
    void insert_property(int no);
    // The icon number the row shows beside its tree text; 0 for none.
    std::int32_t get_icon() const noexcept { return m_icon; }
    void set_icon(std::int32_t icon) noexcept { m_icon = icon; }

private:
    std::vector<variant> m_properties;
    std::int32_t m_icon = 0;
};

class iTable_spreadsheet : public iData_set_spreadsheet {
public:
    iTable_spreadsheet();
    ~iTable_spreadsheet() override;

    // A column of the table's preset at `position` (-1 appends); its index. The name finds it again;
    // every row gains an empty value for it. The flags are the table's word for the column, kept beside
    // it (the column's definition keeps its own flags clear).
    int add_column(const std::string& name, const vq_string& caption, int width, int cell_type,
                   std::uint32_t flags = 0, int position = -1);
    int get_table_columns_count() const noexcept { return static_cast<int>(m_names.size()); }
    // The flags the column was added with; 0 outside the table.
    std::uint32_t get_column_flags(int column) const noexcept;
    // -1 for an unknown name.
    int find_column(const std::string& name) const noexcept;
    Column_preset_definition& get_column_preset() noexcept { return m_preset; }

    // A new empty row at `row` (-1 or the count appends), one level deep; its tree row, whose state,
    // level and memo the caller may set. Null for a row outside.
    Tree_data_item* insert_row(int row = -1);
    bool remove_row(int row);
    // The rows go; the columns stay.
    void clear();
    // The rows and the columns go: an empty table.
    void remove_all();
    int get_table_rows_count() const noexcept { return static_cast<int>(m_rows.size()); }
    iData_row* get_row(int row) const noexcept;
    Tree_data_item* get_row_entry(int row) const noexcept;
    // The row of a position on one of the table's tree rows; -1 for any other.
    int get_row_index(const tIndex_position& entry) const noexcept;

    // Values by column and row, from 0; an empty value (false) outside the table.
    const variant& get_value(int column, int row) const noexcept;
    bool set_value(int column, int row, const variant& value);

    // The selected cell (-1: none); a row that goes takes the selection with it.
    int get_selected_row_index() const noexcept { return m_selected_row; }
    int get_selected_col_index() const noexcept { return m_selected_col; }
    void set_selected_cell(int column, int row) noexcept;

private:
    Column_preset_definition m_preset;
    std::vector<std::string> m_names;
    std::vector<std::uint32_t> m_column_flags; // by column, as added
    std::vector<ipointer<iData_row>> m_rows; // in the order of the tree rows
    int m_selected_row = -1;
    int m_selected_col = -1;
};
