#include "column_editor/Column_editor.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/presentation_names.h"

#include <algorithm>
#include <string>

namespace {

// Layout 2: the columns before the preset's own.
constexpr int level_columns = 3;
constexpr int numbering_cell = 9;

void write_expression(Column_definition& column, int set, const vq_string& text) {
    if (Expression_definition* e = column.find_expression_def(set, 1)) {
        if (text.IsEmpty())
            column.remove_expression_def(set, 1);
        else
            e->text = text;
    } else if (!text.IsEmpty()) {
        column.add_expression_set(text, set, 1);
    }
}

} // namespace

int Column_editor::get_selected_column_index(const iTable_spreadsheet& table) const {
    const int index =
        m_nLayout == 1 ? table.get_selected_row_index() : table.get_selected_col_index() - level_columns;
    return index >= 0 && index < m_preset.get_columns_count() ? index : -1;
}

int Column_editor::get_selected_property_index(const iTable_spreadsheet& table) const {
    const int index =
        m_nLayout == 1 ? table.get_selected_col_index() - 1 : table.get_selected_row_index() - 1;
    return index >= 0 && index < m_nExpressionSets ? index : -1;
}

bool Column_editor::is_header_type_cell_selected(const iTable_spreadsheet& table) const {
    return m_nLayout == 2 && table.get_selected_col_index() == 1 && table.get_selected_row_index() == 0;
}

void Column_editor::read_row_into_column(const iTable_spreadsheet& table, int row, Column_definition& column,
                                         int property_count) const {
    const int n = m_nExpressionSets;
    // Caption, the expression sets, width, type, visible and icon, as far as the row holds them.
    const auto holds = [&](int cell) {
        return cell < property_count && cell < table.get_table_columns_count();
    };
    // A numbering column shows "#" for its caption: the caption itself stays.
    if (holds(0) && column.get_cell_type() != numbering_cell)
        column.set_caption(table.get_value(0, row).ToString());
    for (int set = 0; set < n && holds(set + 1); ++set)
        write_expression(column, set, table.get_value(set + 1, row).ToString());
    if (holds(n + 1))
        column.set_width(static_cast<std::int32_t>(table.get_value(n + 1, row).ToLong()));
    if (holds(n + 2)) {
        // A type shown with "*" differs in some expression set; the mark is not part of its name.
        std::string type = table.get_value(n + 2, row).ToString().c_str();
        if (!type.empty() && type.back() == '*')
            type.pop_back();
        column.set_cell_type(
            static_cast<std::uint8_t>(presentation_names::find_cell_type(vq_string(type.c_str()))));
    }
    if (holds(n + 3))
        column.set_visibility(table.get_value(n + 3, row).ToLong() != 0);
    if (holds(n + 4))
        column.set_show_icon(table.get_value(n + 4, row).ToLong() != 0);
}

void Column_editor::commit_table_edits(const iTable_spreadsheet& table,
                                       Column_preset_definition& preset) const {
    const int n = m_nExpressionSets;
    for (int c = 0; c < preset.get_columns_count(); ++c) {
        Column_definition& column = *preset.get_column(c);
        if (m_nLayout == 1) {
            read_row_into_column(table, c, column, get_property_count());
        } else {
            const int at = c + level_columns;
            column.set_caption(table.get_value(at, 0).ToString());
            const int sets = std::min(n, table.get_table_rows_count() - 1);
            for (int set = 0; set < sets; ++set)
                write_expression(column, set, table.get_value(at, set + 1).ToString());
        }
    }
}

void Column_editor::read_tree_from_table(const iTable_spreadsheet& table) {
    const int levels = std::min(m_levels.get_count(), table.get_table_rows_count() - 1);
    for (int i = 0; i < levels; ++i) {
        Tree_preview_item& level = m_levels[i];
        int link = 0;
        parse_tree_definition_text(table.get_value(1, i + 1).ToString(), level.caption, link);
        level.reference = static_cast<std::uint16_t>(link);
        const Tree_data_item* row = table.get_row_entry(i + 1);
        level.depth = row ? row->level : 1;
        level.item = row ? row->item : 0;
        level.expression_set = static_cast<std::uint16_t>(table.get_value(2, i + 1).ToLong());
    }
}
