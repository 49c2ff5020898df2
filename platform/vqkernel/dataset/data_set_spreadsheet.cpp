#include "vqkernel/dataset/data_set_spreadsheet.h"

#include <algorithm>

namespace {

// A sheet's cells stay within what a window can show; a larger coordinate is a caller's fault.
constexpr int max_rows = 1 << 24;
constexpr int max_columns = 1 << 14;

const variant& empty_value() {
    static const variant empty;
    return empty;
}

} // namespace

iData_set_spreadsheet::~iData_set_spreadsheet() {
    // Positions go before the sets they point into.
    m_selected.clear();
    m_origin.clear();
    m_search.clear();
}

void iData_set_spreadsheet::init_data_sheet(int rows, int columns) {
    m_cells.reserve(static_cast<std::size_t>(std::clamp(rows, 0, max_rows)));
    m_columns = std::max(m_columns, std::clamp(columns, 0, max_columns));
}

bool iData_set_spreadsheet::set_data_cell_value(int column, int row, const variant& value) {
    if (column < 1 || row < 1 || column > max_columns || row > max_rows)
        return false;
    if (row > get_rows_count())
        m_cells.resize(static_cast<std::size_t>(row));
    m_columns = std::max(m_columns, column);
    auto& cells = m_cells[static_cast<std::size_t>(row - 1)];
    if (static_cast<int>(cells.size()) < column)
        cells.resize(static_cast<std::size_t>(column));
    cells[static_cast<std::size_t>(column - 1)] = value;
    return true;
}

const variant& iData_set_spreadsheet::get_data_cell_value(int column, int row) const noexcept {
    if (row < 1 || row > get_rows_count() || column < 1)
        return empty_value();
    const auto& cells = m_cells[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(cells.size()))
        return empty_value();
    return cells[static_cast<std::size_t>(column - 1)];
}

void iData_set_spreadsheet::remove_data_rows_at(int row, int count) {
    if (row < 1 || count < 1 || row > get_rows_count())
        return;
    const int end = std::min(get_rows_count(), row - 1 + count);
    m_cells.erase(m_cells.begin() + (row - 1), m_cells.begin() + end);
}

void iData_set_spreadsheet::insert_data_rows_at(int row, int count) {
    if (row < 1 || count < 1 || row > get_rows_count() + 1 || get_rows_count() + count > max_rows)
        return;
    m_cells.insert(m_cells.begin() + (row - 1), static_cast<std::size_t>(count), {});
}

h_target* iData_set_spreadsheet::get_slot(Slot slot) const noexcept {
    if (slot < 0 || slot >= slot_count)
        return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

void iData_set_spreadsheet::set_slot(Slot slot, h_target* object) {
    if (slot < 0 || slot >= slot_count)
        return;
    m_slots[static_cast<std::size_t>(slot)] = object;
}

void iData_set_spreadsheet::close_sheet() {
    m_selected.clear();
    m_origin.clear();
    m_search.clear();
    m_cells.clear();
    for (auto& s : m_slots)
        s.reset();
    m_column_preset = nullptr;
    close();
}

Data_sheet_ref::Data_sheet_ref(iData_set_spreadsheet* sheet) : m_sheet(sheet) {
    if (sheet)
        sheet->m_users.increment();
}

void Data_sheet_ref::release() {
    iData_set_spreadsheet* sheet = m_sheet.get();
    if (!sheet)
        return;
    sheet->m_users.decrement();
    // The counted reference goes last: it may destroy the sheet.
    m_sheet.reset();
}
