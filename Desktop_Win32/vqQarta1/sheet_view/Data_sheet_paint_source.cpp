#include "sheet_view/Data_sheet_paint_source.h"

#include "presentation/Data_window.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

namespace {

// Rows whose height the window does not know yet are drawn at the presenter's default height.
constexpr std::int32_t default_row_height = 450;

} // namespace

std::int32_t Data_sheet_paint_source::column_count() const {
    return m_preset ? m_preset->get_columns_count() : 0;
}

Column_definition* Data_sheet_paint_source::column(std::int32_t index) {
    return m_preset ? m_preset->get_column(index) : nullptr;
}

std::int32_t Data_sheet_paint_source::row_count() const {
    return m_window ? m_window->count() : 0;
}

const Tree_data_item* Data_sheet_paint_source::row_record(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    return r && r->is_filled() ? &r->item : nullptr;
}

std::int32_t Data_sheet_paint_source::row_height(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    if (!r)
        return 0;
    return r->height > 0 ? r->height : default_row_height;
}

variant Data_sheet_paint_source::cell_value(std::int32_t column, std::int32_t row) {
    // The data sheet counts its cells from 1.
    return m_sheet ? m_sheet->get_data_cell_value(column + 1, row + 1) : variant();
}

bool Data_sheet_paint_source::has_following_sibling(std::int32_t row) {
    const Tree_data_item* own = row_record(row);
    if (!own)
        return false;
    for (std::int32_t r = row + 1; r < row_count(); ++r) {
        const Tree_data_item* next = row_record(r);
        if (!next)
            continue;
        if (next->level < own->level)
            return false;
        if (next->level == own->level)
            return true;
    }
    return false;
}
