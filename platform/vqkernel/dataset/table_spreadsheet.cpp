#include "vqkernel/dataset/table_spreadsheet.h"

#include "vqkernel/qThread.h"

#include <algorithm>

namespace {

const variant& no_value() {
    static const variant empty;
    return empty;
}

} // namespace

const variant& iData_row::get_property(int no) const noexcept {
    return no >= 0 && no < get_properties_count() ? m_properties[static_cast<std::size_t>(no)] : no_value();
}

bool iData_row::set_property(int no, const variant& value) {
    if (no < 0 || no >= get_properties_count())
        return false;
    m_properties[static_cast<std::size_t>(no)] = value;
    return true;
}

void iData_row::insert_property(int no) {
    const auto at = static_cast<std::size_t>(std::clamp(no, 0, get_properties_count()));
    m_properties.insert(m_properties.begin() + static_cast<std::ptrdiff_t>(at), variant());
}

iTable_spreadsheet::iTable_spreadsheet() = default;

iTable_spreadsheet::~iTable_spreadsheet() = default;

int iTable_spreadsheet::add_column(const std::string& name, const vq_string& caption, int width,
                                   int cell_type, std::uint32_t flags, int position) {
    const int count = get_table_columns_count();
    if (position < 0 || position > count)
        position = count;
    Column_definition column(count + 1, caption, width, static_cast<std::uint8_t>(cell_type));
    m_preset.columns().insert_at(column, position);
    m_names.insert(m_names.begin() + position, name);
    m_column_flags.insert(m_column_flags.begin() + position, flags);
    for (auto& row : m_rows)
        row->insert_property(position);
    return position;
}

std::uint32_t iTable_spreadsheet::get_column_flags(int column) const noexcept {
    return column >= 0 && column < get_table_columns_count()
               ? m_column_flags[static_cast<std::size_t>(column)]
               : 0;
}

int iTable_spreadsheet::find_column(const std::string& name) const noexcept {
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

Tree_data_item* iTable_spreadsheet::insert_row(int row) {
    const int count = get_table_rows_count();
    if (row < 0)
        row = count;
    if (row > count)
        return nullptr;
    Tree_data_index_set& rows = *get_active_set();
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &rows.lock_record(), 2);
    Tree_data_item entry;
    entry.level = 1;
    if (!rows.insert_row(row, entry))
        return nullptr;
    m_rows.insert(m_rows.begin() + row, ipointer<iData_row>(new iData_row(get_table_columns_count())));
    if (m_selected_row >= row)
        ++m_selected_row;
    return rows.at_row(row);
}

bool iTable_spreadsheet::remove_row(int row) {
    if (row < 0 || row >= get_table_rows_count())
        return false;
    Tree_data_index_set& rows = *get_active_set();
    {
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &rows.lock_record(), 2);
        rows.remove_row(row);
    }
    m_rows.erase(m_rows.begin() + row);
    if (m_selected_row == row)
        m_selected_row = m_selected_col = -1;
    else if (m_selected_row > row)
        --m_selected_row;
    return true;
}

void iTable_spreadsheet::clear() {
    get_active_set()->clear();
    m_rows.clear();
    m_selected_row = m_selected_col = -1;
}

void iTable_spreadsheet::remove_all() {
    clear();
    m_preset.columns().remove_all();
    m_names.clear();
    m_column_flags.clear();
}

iData_row* iTable_spreadsheet::get_row(int row) const noexcept {
    return row >= 0 && row < get_table_rows_count() ? m_rows[static_cast<std::size_t>(row)].get() : nullptr;
}

Tree_data_item* iTable_spreadsheet::get_row_entry(int row) const noexcept {
    return row >= 0 && row < get_table_rows_count() ? get_active_set()->at_row(row) : nullptr;
}

int iTable_spreadsheet::get_row_index(const tIndex_position& entry) const noexcept {
    const auto* leaf = static_cast<const tIndex_node_base*>(entry.node());
    if (!entry.entry() || !leaf || leaf->owner != get_active_set())
        return -1;
    tIndex_entry at(false);
    at = entry;
    return at.get_row_number();
}

const variant& iTable_spreadsheet::get_value(int column, int row) const noexcept {
    const iData_row* r = get_row(row);
    return r ? r->get_property(column) : no_value();
}

bool iTable_spreadsheet::set_value(int column, int row, const variant& value) {
    iData_row* r = get_row(row);
    return r && r->set_property(column, value);
}

void iTable_spreadsheet::set_selected_cell(int column, int row) noexcept {
    const bool inside =
        row >= 0 && row < get_table_rows_count() && column >= 0 && column < get_table_columns_count();
    m_selected_row = inside ? row : -1;
    m_selected_col = inside ? column : -1;
}
