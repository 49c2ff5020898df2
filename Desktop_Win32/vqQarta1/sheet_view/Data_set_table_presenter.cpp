#include "sheet_view/Data_set_table_presenter.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

#include <algorithm>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;
using L = Spreadsheet_layout;

std::int32_t height_of(const P& p, std::int32_t row) {
    const tIndex_data_window* w = p.window();
    const Data_window_row* r = w ? w->get_row(row) : nullptr;
    return r && r->height > 0 ? r->height : P::default_row_height;
}

} // namespace

Sheet_table_presenter::State Data_set_table_presenter::state() const {
    State s;
    s.active_row = m_presenter.active_row();
    if (const iData_set_spreadsheet* sheet = m_presenter.sheet())
        s.active_column = std::max(0, sheet->get_layout()[L::active_column]);
    s.row_scroll = m_presenter.scroll_origin();
    if (const Column_preset_definition* preset = m_presenter.column_preset())
        s.frozen_columns = std::clamp(preset->get_frozen_columns(), 0, preset->get_columns_count());
    return s;
}

void Data_set_table_presenter::set_room(std::int32_t column_extent, std::int32_t row_extent,
                                        std::int32_t header) {
    m_presenter.set_layout(column_extent, row_extent, header);
    if (!m_loaded) {
        m_loaded = true;
        m_presenter.refresh();
    } else {
        m_presenter.resize(column_extent, row_extent);
    }
}

std::int32_t Data_set_table_presenter::step_column(std::int32_t from, int step) const {
    const Column_preset_definition* preset = m_presenter.column_preset();
    if (!preset)
        return from;
    const std::int32_t n = preset->get_columns_count();
    for (std::int32_t c = from + step; c >= 0 && c < n; c += step)
        if (const Column_definition* d = preset->get_column(c); d && d->is_visible())
            return c;
    return from;
}

std::int32_t Data_set_table_presenter::last_whole_row() const {
    const std::int32_t room = m_presenter.row_room();
    std::int32_t length = -m_presenter.scroll_origin();
    std::int32_t last = 0;
    for (std::int32_t r = 0; r < m_presenter.row_count(); ++r) {
        length += height_of(m_presenter, r);
        if (length > room)
            break;
        last = r;
    }
    return last;
}

void Data_set_table_presenter::move_to_row(std::int32_t column, std::int32_t row, bool extend) {
    if (m_presenter.row_count() == 0)
        return;
    row = std::clamp(row, 0, m_presenter.row_count() - 1);
    if (extend)
        m_presenter.extend_selection_to_cell(column, row);
    else
        m_presenter.click_cell(column, row, false);
}

bool Data_set_table_presenter::execute_navigation_command(std::uint32_t word) {
    const std::uint32_t code = word >> 24;
    const bool extend = (word & 0x200) != 0;
    const State s = state();
    const std::int32_t column = s.active_column;
    std::int32_t row = s.active_row;
    const std::int32_t rows = m_presenter.row_count();
    if (rows == 0)
        return false;
    switch (code) {
    case 0x01: // first row
        m_presenter.scroll_rows(1, 0);
        move_to_row(column, 0, extend);
        return true;
    case 0x02: // last row
        m_presenter.scroll_rows(1, 10000);
        move_to_row(column, last_whole_row(), extend);
        return true;
    case 0x03:
        m_presenter.move_cursor(step_column(-1, 1), row < 0 ? 0 : row);
        return true;
    case 0x04: {
        const Column_preset_definition* preset = m_presenter.column_preset();
        const std::int32_t n = preset ? preset->get_columns_count() : 0;
        m_presenter.move_cursor(step_column(n, -1), row < 0 ? 0 : row);
        return true;
    }
    case 0x05:
    case 0x06:
        if (row < 0)
            row = 0;
        m_presenter.move_cursor(step_column(column, code == 0x05 ? 1 : -1), row);
        return true;
    case 0x07: // up
        if (row < 0) {
            move_to_row(column, 0, extend);
        } else if (row > 0) {
            move_to_row(column, row - 1, extend);
        } else {
            // The row above is not loaded yet: the rows move down by one first.
            m_presenter.scroll_rows(0, -P::default_row_height);
            const std::int32_t now = m_presenter.active_row();
            move_to_row(column, now > 0 ? now - 1 : 0, extend);
        }
        return true;
    case 0x08: // down
        if (row < 0) {
            move_to_row(column, 0, extend);
        } else if (row + 1 < rows) {
            move_to_row(column, row + 1, extend);
        } else {
            m_presenter.scroll_rows(0, height_of(m_presenter, row));
            const std::int32_t now = m_presenter.active_row();
            if (now >= 0 && now + 1 < m_presenter.row_count())
                move_to_row(column, now + 1, extend);
        }
        return true;
    case 0x09: // page up
        m_presenter.scroll_rows(0, -m_presenter.row_room());
        move_to_row(column, 0, extend);
        return true;
    case 0x0A: // page down
        m_presenter.scroll_rows(0, m_presenter.row_room());
        move_to_row(column, last_whole_row(), extend);
        return true;
    default:
        return false;
    }
}

bool Data_set_table_presenter::insert_row(std::uint32_t word) {
    const int key = word == 0x42000000u ? P::key_f4 : P::key_f3;
    m_presenter.handle_key(key);
    return true;
}

bool Data_set_table_presenter::delete_rows(std::uint32_t) {
    m_presenter.handle_key(P::key_delete);
    return true;
}

bool Data_set_table_presenter::is_cell_editable(std::int32_t column, std::int32_t row) {
    return m_presenter.is_cell_editable(column, row);
}

void Data_set_table_presenter::toggle_check_cell(std::int32_t column, std::int32_t row) {
    if (m_presenter.is_cell_editable(column, row))
        m_presenter.toggle_cell_value(column, row);
}

void Data_set_table_presenter::select_cell(std::int32_t column, std::int32_t row, bool extend) {
    move_to_row(column, row, extend);
}

bool Data_set_table_presenter::set_cell_value(std::int32_t column, std::int32_t row, const variant& value) {
    // Checked again here: the cell may have turned read-only while the edit ran.
    if (!m_presenter.is_cell_editable(column, row))
        return false;
    m_presenter.commit_cell_value(column, row, value);
    return true;
}

bool Data_set_table_presenter::sort_by_column(std::int32_t column, bool) {
    return m_presenter.sort_by_column(column);
}

void Data_set_table_presenter::set_column_width(std::int32_t column, std::int32_t width) {
    m_presenter.set_column_width(column, width);
}

void Data_set_table_presenter::scroll_rows(int mode, std::int32_t amount) {
    m_presenter.scroll_rows(mode, amount);
}

std::int32_t Data_set_table_presenter::row_bar_position() const {
    return m_presenter.get_scroll_position();
}

std::int32_t Data_set_table_presenter::row_bar_page() const {
    return m_presenter.get_scroll_page();
}
