#include "column_editor/Column_editor.h"

#include "vqkernel/presentation/presentation_names.h"

namespace names = presentation_names;

namespace {

enum Option : int {
    expression_set_index,
    reference,
    order_by,
    group_by,
    filter,
    order_direction,
    show_summary_lines,
    display_to_level,
    user_tag,
};

} // namespace

variant Column_editor::get_column_data_option_by_name(const vq_string& name, int level) {
    if (level < 0 || level >= m_levels.get_count())
        return variant();
    return data_option_of(m_levels[level], name);
}

variant Column_editor::data_option_of(const Tree_preview_item& t, const vq_string& name) {
    switch (names::index_of(names::column_data_option_names, name)) {
    case expression_set_index:
        return variant(static_cast<long>(t.expression_set));
    case reference:
        return variant(static_cast<long>(t.reference));
    case order_by:
        return variant(t.order_by);
    case group_by:
        return variant(t.group_by);
    case filter:
        return variant(t.filter);
    case order_direction:
        return variant(static_cast<long>(t.order_direction));
    case show_summary_lines:
        return variant(static_cast<long>(t.has_flag(Tree_preview_item::flag_show_summary_lines)));
    case display_to_level:
        return variant(static_cast<long>(t.display_to_level));
    case user_tag:
        return variant(static_cast<long>(t.user_tag));
    default:
        return variant();
    }
}

void Column_editor::set_column_data_option_by_name(const vq_string& name, const variant& value, int level) {
    if (level < 0 || level >= m_levels.get_count())
        return;
    Tree_preview_item& t = m_levels[level];
    const auto number = static_cast<std::int32_t>(value.ToLong());
    switch (names::index_of(names::column_data_option_names, name)) {
    case expression_set_index:
        t.expression_set = static_cast<std::uint16_t>(number);
        break;
    case reference:
        t.reference = static_cast<std::uint16_t>(number);
        break;
    case order_by:
        t.order_by = value.ToString();
        break;
    case group_by:
        t.group_by = value.ToString();
        break;
    case filter:
        t.filter = value.ToString();
        break;
    case order_direction:
        t.order_direction = number;
        break;
    case show_summary_lines:
        t.set_flag(Tree_preview_item::flag_show_summary_lines, number != 0);
        break;
    case display_to_level:
        t.display_to_level = static_cast<std::uint16_t>(number);
        break;
    case user_tag:
        t.user_tag = static_cast<std::uint8_t>(number);
        break;
    default:
        break;
    }
}
