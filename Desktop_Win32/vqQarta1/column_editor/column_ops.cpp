#include "column_editor/Column_editor.h"

#include "vqcore/err_exeption.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <string>

namespace {

std::int32_t next_column_id(const Column_preset_definition& preset) {
    std::int32_t id = 0;
    for (const Column_definition& c : preset.columns())
        id = std::max(id, c.get_column_id());
    return id + 1;
}

bool has_template_captioned(const Column_templates_definition& templates, const vq_string& caption) {
    return std::any_of(
        templates.columns().begin(), templates.columns().end(),
        [&](const Column_definition& t) { return vq_string_eq_vq_string(t.get_caption(), caption); });
}

} // namespace

void Column_editor::show_message(const char* text) const {
    if (m_pMessage)
        m_pMessage(text);
}

int Column_editor::new_column(int selected) {
    const int count = m_preset.get_columns_count();
    int at = selected >= 0 && selected < count ? selected + 1 : -1;
    if (at < 0) {
        if (m_nLayout != 1)
            return -1;
        at = count;
    }
    Column_definition column(next_column_id(m_preset), vq_string(("C" + std::to_string(at)).c_str()), 2000,
                             1);
    column.set_visibility(true);
    m_preset.columns().insert_at(column, at);
    return at;
}

namespace {
// The number of the message in a project's word dictionary.
constexpr long last_column_word = 77324;
} // namespace

bool Column_editor::delete_column(int selected) {
    if (!m_preset.get_column(selected))
        return false;
    if (m_preset.get_columns_count() == 1) {
        // The project's own words for the message, where it has them.
        std::string text = "Preset must have at least 1 column.";
        err_exeption::FindDescription(last_column_word, text);
        show_message(text.c_str());
        return false;
    }
    m_preset.columns().remove_at(selected, 1);
    return true;
}

bool Column_editor::move_column(int selected, int direction) {
    const int other = direction == 1 ? selected - 1 : direction == 2 ? selected + 1 : -1;
    if (!m_preset.get_column(selected) || !m_preset.get_column(other))
        return false;
    std::swap(m_preset.columns()[selected], m_preset.columns()[other]);
    return true;
}

void Column_editor::copy_column_to_templates(int selected) {
    const Column_definition* column = m_preset.get_column(selected);
    if (m_nLayout == 1 && column && !has_template_captioned(templates(), column->get_caption()))
        templates().columns().insert_at(*column, -1);
}

void Column_editor::copy_all_columns_to_templates() {
    if (m_nLayout != 1)
        return;
    for (const Column_definition& column : m_preset.columns())
        if (!has_template_captioned(templates(), column.get_caption()))
            templates().columns().insert_at(column, -1);
}

// The copy evaluates, on each level, the expression written for that level's type where the template
// has one for another type in that level's set; that one is dropped.
void Column_editor::insert_template_column(int position, int template_index) {
    const auto& list = templates().columns();
    if (template_index < 0 || template_index >= list.get_count())
        return;
    Column_definition column = list[template_index];
    column.update_column_id(next_column_id(m_preset));
    ensure_tree_preview();
    for (int level = 0; level < m_levels.get_count(); ++level) {
        const qType* type = m_levels[level].item_type;
        if (!type)
            continue;
        const std::uint32_t type_id = type->get_type_code();
        Expression_definition own;
        const Expression_definition* for_type = column.get_expression_def_by_type(type_id);
        if (!column.get_expression_def(level, 1, own) || own.type_id == type_id || !for_type)
            continue;
        Expression_definition copy = *for_type;
        // The expression for the other type goes: parked in a set of its own it would count as a set
        // of the preset, and no set index is free for every level.
        column.remove_expression_def(level, 1);
        copy.set = static_cast<std::uint8_t>(level);
        put_expression(column.expressions(), copy);
    }
    const int at = std::clamp(position + 1, 0, m_preset.get_columns_count());
    m_preset.columns().insert_at(column, at);
}

void Column_editor::insert_all_templates(int selected) {
    const auto& list = templates().columns();
    int at = m_preset.get_column(selected) ? selected + 1 : m_preset.get_columns_count();
    for (const Column_definition& t : list) {
        Column_definition column = t;
        column.update_column_id(next_column_id(m_preset));
        m_nExpressionSets = std::max(m_nExpressionSets, column.get_max_expression_index() + 1);
        m_preset.columns().insert_at(column, at++);
    }
}
