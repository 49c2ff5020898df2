#include "vqkernel/dataset/spreadsheet.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include <algorithm>
#include <utility>

Spreadsheet_interface* spreadsheet_interface = nullptr;

namespace {

const variant& empty_value() {
    static const variant empty;
    return empty;
}

} // namespace

iSpreadsheet::iSpreadsheet(int columns, int rows) {
    grow_to(std::clamp(columns, 0, max_extent), std::clamp(rows, 0, max_extent));
}

iSpreadsheet::~iSpreadsheet() = default;

bool iSpreadsheet::grow_to(int columns, int rows) {
    if (columns > max_extent || rows > max_extent)
        return false;
    columns = std::max(columns, m_columns);
    rows = std::max(rows, m_rows);
    if (columns == m_columns && rows == m_rows)
        return true;
    std::vector<iSpreadsheet_cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            cells[static_cast<std::size_t>(r) * columns + c] =
                std::move(m_cells[static_cast<std::size_t>(r) * m_columns + c]);
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
    m_widths.resize(static_cast<std::size_t>(columns), 0);
    m_dynHeights.resize(static_cast<std::size_t>(rows), 0);
    return true;
}

iSpreadsheet_cell* iSpreadsheet::get_cell(int column, int row) noexcept {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return nullptr;
    return &m_cells[static_cast<std::size_t>(row) * m_columns + column];
}

const iSpreadsheet_cell* iSpreadsheet::get_cell(int column, int row) const noexcept {
    return const_cast<iSpreadsheet*>(this)->get_cell(column, row);
}

variant* iSpreadsheet::AccessCellValue(int column, int row, bool create) {
    if (create && column >= 0 && row >= 0 && !grow_to(column + 1, row + 1))
        return nullptr;
    iSpreadsheet_cell* cell = get_cell(column, row);
    return cell ? &cell->value : nullptr;
}

iSpreadsheet_attr_data* iSpreadsheet::AccessCellAttribs(int column, int row, bool create) {
    if (create && column >= 0 && row >= 0 && !grow_to(column + 1, row + 1))
        return nullptr;
    iSpreadsheet_cell* cell = get_cell(column, row);
    return cell ? &cell->attributes : nullptr;
}

const variant& iSpreadsheet::GetCellValue(int column, int row) const noexcept {
    const iSpreadsheet_cell* cell = get_cell(column, row);
    return cell ? cell->value : empty_value();
}

bool iSpreadsheet::SetCellValue(int column, int row, const variant& value) {
    variant* cell = AccessCellValue(column, row, true);
    if (!cell)
        return false;
    *cell = value;
    if (spreadsheet_interface)
        spreadsheet_interface->cells_changed(*this, column + 1, row + 1, column + 1, row + 1);
    return true;
}

std::string iSpreadsheet::GetCellText(int column, int row) const {
    const variant& v = GetCellValue(column, row);
    if (v.IsEmpty())
        return {};
    const vq_string text = v.ToString();
    return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
}

template <class Place> void iSpreadsheet::rearrange(int columns, int rows, Place place) {
    std::vector<iSpreadsheet_cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const auto [to_c, to_r] = place(c, r);
            if (to_c >= 0 && to_r >= 0 && to_c < columns && to_r < rows)
                cells[static_cast<std::size_t>(to_r) * columns + to_c] =
                    std::move(m_cells[static_cast<std::size_t>(r) * m_columns + c]);
        }
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
}

void iSpreadsheet::InsertRows(int at, int count) {
    if (at < 0 || at > m_rows || count <= 0 || m_rows + count > max_extent)
        return;
    rearrange(m_columns, m_rows + count, [&](int c, int r) { return std::pair{c, r < at ? r : r + count}; });
    m_dynHeights.insert(m_dynHeights.begin() + at, static_cast<std::size_t>(count), 0);
    if (m_active.row2 >= at + 1 && !m_active.is_empty())
        m_active.row2 += count;
}

void iSpreadsheet::RemoveRows(int at, int count) {
    if (at < 0 || at >= m_rows || count <= 0)
        return;
    count = std::min(count, m_rows - at);
    rearrange(m_columns, m_rows - count,
              [&](int c, int r) { return std::pair{c, r < at ? r : (r < at + count ? -1 : r - count)}; });
    m_dynHeights.erase(m_dynHeights.begin() + at, m_dynHeights.begin() + at + count);
    if (!m_active.is_empty())
        m_active.row2 = std::max(std::min(m_active.row2, m_rows), m_active.row1 - 1);
}

void iSpreadsheet::InsertColumns(int at, int count) {
    if (at < 0 || at > m_columns || count <= 0 || m_columns + count > max_extent)
        return;
    rearrange(m_columns + count, m_rows, [&](int c, int r) { return std::pair{c < at ? c : c + count, r}; });
    m_widths.insert(m_widths.begin() + at, static_cast<std::size_t>(count), 0);
    if (m_active.column2 >= at + 1 && !m_active.is_empty())
        m_active.column2 += count;
}

void iSpreadsheet::RemoveColumns(int at, int count) {
    if (at < 0 || at >= m_columns || count <= 0)
        return;
    count = std::min(count, m_columns - at);
    rearrange(m_columns - count, m_rows,
              [&](int c, int r) { return std::pair{c < at ? c : (c < at + count ? -1 : c - count), r}; });
    m_widths.erase(m_widths.begin() + at, m_widths.begin() + at + count);
    if (!m_active.is_empty())
        m_active.column2 = std::max(std::min(m_active.column2, m_columns), m_active.column1 - 1);
}

void iSpreadsheet::SetActiveRange(int column1, int row1, int column2, int row2) {
    if (column1 > column2)
        std::swap(column1, column2);
    if (row1 > row2)
        std::swap(row1, row2);
    column1 = std::max(column1, 1);
    row1 = std::max(row1, 1);
    if (column2 < column1 || row2 < row1) {
        m_active = Spreadsheet_area{};
        return;
    }
    grow_to(std::min(column2, max_extent), std::min(row2, max_extent));
    m_active = Spreadsheet_area{column1, row1, std::min(column2, m_columns), std::min(row2, m_rows)};
}

void iSpreadsheet::SetSelectedArea(int column1, int row1, int column2, int row2) {
    if (column1 > column2)
        std::swap(column1, column2);
    if (row1 > row2)
        std::swap(row1, row2);
    m_selected = Spreadsheet_area{column1, row1, column2, row2};
}

int iSpreadsheet::GetColumnWidth(int column) const noexcept {
    if (column < 1 || column > m_columns || m_widths[column - 1] <= 0)
        return default_column_width;
    return m_widths[column - 1];
}

void iSpreadsheet::SetColumnWidth(int column, int width) {
    if (column < 1 || (column > m_columns && !grow_to(column, m_rows)))
        return;
    m_widths[column - 1] = std::max(width, 0);
}

int iSpreadsheet::GetRowHeight(int row) const noexcept {
    if (row < 1 || row > m_rows || m_dynHeights[row - 1] <= 0)
        return m_rowHeight;
    return m_dynHeights[row - 1];
}

void iSpreadsheet::SetDynRowHeight(int row, int height) {
    if (row < 1 || (row > m_rows && !grow_to(m_columns, row)))
        return;
    m_dynHeights[row - 1] = std::max(height, 0);
}

void iSpreadsheet::SetFrozen(int columns, int rows) noexcept {
    m_frozenColumns = std::max(columns, 0);
    m_frozenRows = std::max(rows, 0);
}

// ---- scripts: sheet.GetCell(column, row), sheet.SetCell(column, row, value), both 1-based, and the
// sheet's size.

bool iSpreadsheet::has_member(const kernel::script::Member_name& name) const {
    for (const char* n : {"GetCell", "SetCell", "Columns", "Rows"})
        if (name.id == kernel::script::Name_registry::find(n))
            return true;
    return false;
}

bool iSpreadsheet::get_member(kernel::script::Script_machine&, const kernel::script::Member_name& name,
                              kernel::script::Value& out) {
    using kernel::script::Name_registry;
    using kernel::script::Value;
    if (name.id == Name_registry::find("Columns")) {
        out = Value::from_long(m_columns);
        return true;
    }
    if (name.id == Name_registry::find("Rows")) {
        out = Value::from_long(m_rows);
        return true;
    }
    return false;
}

bool iSpreadsheet::call_member(kernel::script::Script_machine&, const kernel::script::Member_name& name,
                               kernel::script::Args args, kernel::script::Value& out) {
    using kernel::script::Name_registry;
    using kernel::script::Value;
    const bool get = name.id == Name_registry::find("GetCell");
    const bool set = name.id == Name_registry::find("SetCell");
    if (!get && !set)
        return false;
    if (args.size() < (set ? 3u : 2u))
        throw basic_exeption(kernel::script::err_argument_count, "'" + std::string(name.text) + "' needs more arguments");
    const int column = static_cast<int>(kernel::script::to_long(args[0])) - 1;
    const int row = static_cast<int>(kernel::script::to_long(args[1])) - 1;
    if (get) {
        out = kernel::binding::to_value(GetCellValue(column, row));
    } else {
        out = Value::from_bool(SetCellValue(column, row, kernel::binding::to_variant(args[2])));
    }
    return true;
}
