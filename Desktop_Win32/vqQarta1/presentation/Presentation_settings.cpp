// Single values of a presentation read from its general settings or its column preset, some cached in
// the contract, a few written back into the settings when the contract set them explicitly.
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include "vqcore/lex_auto.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

using S = General_spreadsheet_presentation_settings;

// Setting ids (positions in the presentation-setting name table).
enum : int {
    setting_orientation = 3,
    setting_hide_grid_lines = 4,
    setting_options_item_source = 11,
    setting_hide_navigation_lines = 32,
    setting_floating_right_margin = 58,
    setting_font_name = 59,
    setting_font_size = 60,
    setting_font_bold = 61,
    setting_font_italic = 62,
    setting_font_underline = 63,
    setting_font_colour = 65,
    setting_font_back_colour = 66,
    setting_do_not_save_scroll_position = 67,
    setting_ribbon_label_space = 74,
    setting_footer_graphics_height = 77,
    setting_footer_graphics_height_unit = 78,
    setting_dont_draw_not_editable_mark = 97,
    setting_has_group_attributes_handler = 98,
    setting_show_headlines = 99,
    setting_show_tree_on_headlines = 100,
    setting_gantt_grouping_amount = 101,
    setting_lock_context_menu = 107,
    setting_bold_summary_lines = 108,
    setting_summaries_background_mode = 115,
    setting_hide_tree_icons = 116,
};

enum : std::uint8_t { cell_text = 1, cell_tree = 4, cell_icon = 5, cell_ltree = 6, cell_numbering = 9 };

// Angles count modulo a full turn, so a negative one names the same direction as its positive twin.
std::int32_t orientation_of_angle(std::int32_t angle) {
    const std::int32_t a = ((angle % 360) + 360) % 360;
    if (a == 0)
        return 2;
    if (a <= 90)
        return 4;
    if (a <= 180)
        return 3;
    return 5;
}

} // namespace

std::int32_t Presentation_resolver::settings_long(int id) {
    S* s = get_general_settings();
    return s ? s->get_expression_long(0, id) : 0;
}

std::int32_t Presentation_resolver::get_footer_graphics_height() {
    return settings_long(setting_footer_graphics_height);
}
std::int32_t Presentation_resolver::get_footer_graphics_height_unit() {
    return settings_long(setting_footer_graphics_height_unit);
}
bool Presentation_resolver::shows_headlines() {
    return settings_long(setting_show_headlines) != 0;
}
bool Presentation_resolver::shows_tree_on_headlines() {
    return settings_long(setting_show_tree_on_headlines) != 0;
}
bool Presentation_resolver::hides_tree_icons() {
    return settings_long(setting_hide_tree_icons) != 0;
}
std::uint8_t Presentation_resolver::get_summaries_background_mode() {
    return static_cast<std::uint8_t>(settings_long(setting_summaries_background_mode) & 0xFF);
}
std::int32_t Presentation_resolver::get_gantt_grouping_expressions_amount() {
    return settings_long(setting_gantt_grouping_amount);
}
bool Presentation_resolver::shows_group_bars() {
    S* s = get_general_settings();
    return s && s->get_expression_long(0, S::setting_no_summary_tasks_for_group) == 0;
}
bool Presentation_resolver::is_header_hidden() {
    S* s = get_general_settings();
    return s && s->is_header_hidden();
}
bool Presentation_resolver::is_context_menu_locked() {
    return settings_long(setting_lock_context_menu) != 0;
}
bool Presentation_resolver::are_summary_lines_bold() {
    return settings_long(setting_bold_summary_lines) != 0;
}
bool Presentation_resolver::uses_none_group() {
    S* s = get_general_settings();
    return !s || s->get_expression_long(0, S::setting_no_none_group) == 0;
}
bool Presentation_resolver::uses_others_group() {
    return settings_long(S::setting_use_others_group) != 0;
}

bool Presentation_resolver::get_default_font(Presentation_default_font& out) {
    out = Presentation_default_font();
    S* s = get_general_settings();
    if (!s)
        return false;
    const std::uint32_t styles_given =
        static_cast<std::uint32_t>(s->get_expression_long(0, S::field_cell_style_flags));
    const auto group = [&](Presentation_default_font::Style_group& g, int first_id,
                           std::uint32_t switch_bit) {
        g.value = s->get_expression_long(0, first_id);
        g.first_short = static_cast<std::int16_t>(s->get_expression_long(0, first_id + 1));
        g.second_short = static_cast<std::int16_t>(s->get_expression_long(0, first_id + 2));
        g.on = (styles_given & switch_bit) != 0 ? 1 : 0;
    };
    if (styles_given & 0x1) {
        group(out.style_a, S::field_style_a_long, 0x4);
        out.mask |= Presentation_default_font::has_style_a;
    }
    if (styles_given & 0x2) {
        group(out.style_b, S::field_style_b_long, 0x8);
        out.mask |= Presentation_default_font::has_style_b;
    }
    if (styles_given & 0x10) {
        out.value_c = s->get_expression_long(0, S::field_style_value_c);
        out.mask |= Presentation_default_font::has_value_c;
    }
    if (s->has_expression_def(0, setting_font_name)) {
        const std::string name = s->get_expression_def(0, setting_font_name).str();
        const std::size_t n = std::min<std::size_t>(name.size(), sizeof(out.face_name) - 1);
        std::memcpy(out.face_name, name.data(), n);
        out.face_name[n] = '\0';
        out.mask |= Presentation_default_font::has_face_name;
    }
    if (s->has_expression_def(0, setting_font_size)) {
        out.size = static_cast<std::uint16_t>(s->get_expression_long(0, setting_font_size));
        out.mask |= Presentation_default_font::has_size;
    }
    const struct {
        int id;
        std::uint32_t mask;
        std::uint8_t bit;
    } styles[] = {
        {setting_font_bold, Presentation_default_font::has_bold, Presentation_default_font::style_bold},
        {setting_font_italic, Presentation_default_font::has_italic, Presentation_default_font::style_italic},
        {setting_font_underline, Presentation_default_font::has_underline,
         Presentation_default_font::style_underline}};
    for (const auto& st : styles)
        if (s->has_expression_def(0, st.id)) {
            if (s->get_expression_long(0, st.id))
                out.style |= st.bit;
            else
                out.style &= static_cast<std::uint8_t>(~st.bit);
            out.mask |= st.mask;
        }
    if (s->has_expression_def(0, setting_font_colour)) {
        out.colour = s->get_expression_long(0, setting_font_colour);
        out.mask |= Presentation_default_font::has_colour;
    }
    if (s->has_expression_def(0, setting_font_back_colour)) {
        out.back_colour = s->get_expression_long(0, setting_font_back_colour);
        out.mask |= Presentation_default_font::has_back_colour;
    }
    return out.mask != 0;
}

std::uint8_t Presentation_resolver::get_floating_right_margin() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_floating_right_margin_cached)) {
        k.m_nFloatingRightMargin = settings_long(setting_floating_right_margin) != 0 ? 1 : 0;
        k.m_state.set(state_floating_right_margin_cached);
    }
    return k.m_nFloatingRightMargin;
}

std::uint8_t Presentation_resolver::get_save_scroll_position() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_save_scroll_position_cached)) {
        S* s = get_general_settings();
        k.m_nSaveScrollPosition = !s || s->get_expression_long(0, setting_do_not_save_scroll_position) == 0;
        k.m_state.set(state_save_scroll_position_cached);
    }
    return k.m_nSaveScrollPosition;
}

std::uint8_t Presentation_resolver::get_option_bit_3() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_mirrored_option_cached))
        return k.m_nMirroredOption;
    S* s = get_general_settings();
    const std::uint32_t byte =
        s ? static_cast<std::uint32_t>(s->get_expression_long(0, S::field_first_option)) & 0xFF : 0;
    if (k.m_state.test(state_mirrored_option_explicit)) {
        if (s)
            s->add_expression_def_long(
                static_cast<std::int32_t>(k.m_nMirroredOption ? (byte | 0x8u) : (byte & ~0x8u)), 0,
                S::field_first_option);
    } else {
        k.m_nMirroredOption = (byte & 0x8u) != 0 ? 1 : 0;
    }
    k.m_state.set(state_mirrored_option_cached);
    return k.m_nMirroredOption;
}

bool Presentation_resolver::is_second_option_clear(long) {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_second_option_cached)) {
        S* s = get_general_settings();
        k.m_nSecondOption = s && (s->get_expression_long(0, S::field_second_option) & 0xFF) != 0 ? 1 : 0;
        k.m_state.set(state_second_option_cached);
    }
    return k.m_nSecondOption == 0;
}

bool Presentation_resolver::can_reapply_tree_path() {
    const std::uint16_t kind = get_source_kind();
    if (kind < 3 || kind > 6)
        return false;
    iData_set_spreadsheet* sheet = c().get_data_sheet();
    return get_save_scroll_position() &&
           (!sheet || !(sheet->get_options() & iData_set_spreadsheet::option_keep_position_off));
}

std::int32_t Presentation_resolver::get_spreadsheet_orientation() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_orientation_cached))
        return k.m_nOrientation;
    S* s = get_general_settings();
    if (k.m_state.test(state_orientation_explicit)) {
        static constexpr std::int32_t angles[] = {0, 180, 90, 270};
        if (s && k.m_nOrientation >= 2 && k.m_nOrientation <= 5)
            s->add_expression_def_long(angles[k.m_nOrientation - 2], 0, setting_orientation);
    } else {
        k.m_nOrientation = s ? orientation_of_angle(s->get_expression_long(0, setting_orientation)) : 2;
    }
    k.m_state.set(state_orientation_cached);
    return k.m_nOrientation;
}

std::uint32_t Presentation_resolver::get_drawing_mask() {
    Presentation_contract& k = c();
    S* s = get_general_settings();
    if (s && k.m_state.test(state_drawing_mask_explicit_a)) {
        s->add_expression_def_long(k.m_nDrawingMask != 4095 ? 1 : 0, 0, setting_hide_grid_lines);
        k.m_state.set(state_drawing_switch_a_done);
    }
    if (s && k.m_state.test(state_drawing_mask_explicit_b)) {
        s->add_expression_def_long(k.m_nDrawingMask != 4095 ? 1 : 0, 0, setting_hide_navigation_lines);
        k.m_state.set(state_drawing_switch_b_done);
    }
    std::uint32_t mask = 4095;
    if (s) {
        if (s->get_expression_long(0, setting_hide_grid_lines))
            mask &= ~(1u << 1);
        if (s->get_expression_long(0, setting_hide_navigation_lines))
            mask &= ~(1u << 8);
        if (s->get_expression_long(0, setting_hide_tree_icons))
            mask &= ~(1u << 11);
        if (s->get_expression_long(0, setting_dont_draw_not_editable_mark))
            mask &= ~(1u << 10);
    }
    k.m_nDrawingMask = mask;
    return mask;
}

bool Presentation_resolver::evaluate_condition() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_condition_evaluated))
        return k.m_nConditionValue != 0;
    k.m_nConditionValue = 0;
    if (!k.m_strCondition.IsEmpty()) {
        try {
            Qarta_vm_commander vm;
            const variant result = kernel::binding::to_variant(
                vm.evaluate_ui(k.m_strCondition.str(), kernel::script::Value::from_long(k.m_nKnobParameter)));
            // Items count by being there; nothing else turns into a reference.
            k.m_nConditionValue =
                result.GetType() == variant::vt_item ? result.GetItem() != nullptr : result.ToDouble() != 0;
        } catch (const basic_exeption&) {
        }
    }
    k.m_state.set(state_condition_evaluated);
    return k.m_nConditionValue != 0;
}

bool split_options_item_source(const vq_string& text, vq_string& name) {
    const std::string s = text.str();
    const auto is_start = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; };
    const auto identifier_end = [&](std::size_t from) {
        if (from >= s.size() || !is_start(s[from]))
            return from;
        std::size_t k = from + 1;
        while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_'))
            ++k;
        return k;
    };
    const std::size_t first = identifier_end(0);
    if (first == 0 || first >= s.size() || s[first] != '.')
        return false;
    const std::size_t second = identifier_end(first + 1);
    if (second == first + 1 || second >= s.size() || s[second] != '(')
        return false;
    name = vq_string(s.substr(0, first).c_str());
    return true;
}

vq_string Presentation_resolver::get_options_source_text() {
    Presentation_contract& k = c();
    if (k.is_fixed())
        return k.m_comboTexts[2];
    if (!k.m_state.test(state_options_source_cached)) {
        if (S* s = get_general_settings())
            k.m_strOptionsSource = s->get_expression_def(0, setting_options_item_source);
        k.m_state.set(state_options_source_cached);
    }
    return k.m_strOptionsSource;
}

vq_string Presentation_resolver::get_options_source_name() {
    const std::string text = get_options_source_text().str();
    namespace lx = vqcore::lex;
    Lex_auto lex(text);
    auto next = [&] {
        int code = lex.lexem_ex(true);
        while (code == lx::white_space || code == lx::comment)
            code = lex.lexem_ex(true);
        return code;
    };
    int code = next();
    if (code == lx::kw_dim)
        code = next();
    if (code != lx::identifier)
        return vq_string();
    if (next() != lx::as_colon || next() != lx::identifier)
        return vq_string();
    const std::string type_name(lex.lexem_string());
    if (next() != lx::op_eq)
        return vq_string();
    const int rest = next();
    if (rest == lx::end_of_text || rest == lx::line_end)
        return vq_string();
    return vq_string(type_name.c_str());
}

bool Presentation_resolver::preset_has_visible_numbering_column(const Column_preset_definition* preset) {
    if (!preset)
        return false;
    for (const Column_definition& column : preset->columns())
        if (column.is_visible() && column.get_cell_type() == cell_numbering)
            return true;
    return false;
}

bool Presentation_resolver::has_visible_numbering_column_uncached() {
    return preset_has_visible_numbering_column(get_column_preset());
}

bool Presentation_resolver::has_visible_numbering_column() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_numbering_column_cached)) {
        k.m_state.set(state_numbering_column_cached);
        k.m_nNumberingColumn = has_visible_numbering_column_uncached() ? 1 : 0;
    }
    return k.m_nNumberingColumn != 0;
}

void Presentation_resolver::scan_role_columns() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_role_columns_scanned))
        return;
    k.m_nRole1Column = -1;
    k.m_nRole2Column = -1;
    if (const Column_preset_definition* preset = get_column_preset()) {
        bool done = false;
        for (int i = 0; i < preset->get_columns_count() && !done; ++i)
            for (const Expression_definition& e : preset->get_column(i)->get_expressions()) {
                if (e.id != 1 || (e.gantt_role != 1 && e.gantt_role != 2))
                    continue;
                (e.gantt_role == 1 ? k.m_nRole1Column : k.m_nRole2Column) = i;
                if (k.m_nRole1Column >= 0 && k.m_nRole2Column >= 0) {
                    done = true;
                    break;
                }
            }
    }
    k.m_state.set(state_role_columns_scanned);
}

std::int32_t Presentation_resolver::get_gantt_start_column() {
    scan_role_columns();
    return c().m_nRole1Column;
}

std::int32_t Presentation_resolver::get_gantt_finish_column() {
    scan_role_columns();
    return c().m_nRole2Column;
}

std::int32_t Presentation_resolver::get_ribbon_label_column() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_ribbon_label_cached))
        return k.m_nRibbonLabelColumn;
    k.m_nRibbonLabelColumn = -1;
    k.m_state.set(state_ribbon_label_cached);
    if (const Column_preset_definition* preset = get_column_preset())
        for (int i = 0; i < preset->get_columns_count(); ++i)
            if (preset->get_column(i)->get_expression_long(0, setting_ribbon_label_space) > 0) {
                k.m_nRibbonLabelColumn = i;
                break;
            }
    return k.m_nRibbonLabelColumn;
}

std::int32_t Presentation_resolver::get_remembered_popup_width() {
    S* s = get_general_settings();
    return s ? static_cast<std::int32_t>(
                   static_cast<std::uint32_t>(s->get_expression_long(0, setting_popup_layout)) & 0x0FFFFFFFu)
             : 0;
}

void Presentation_resolver::set_remembered_popup_width(std::int32_t width) {
    S* s = get_general_settings();
    if (!s)
        return;
    const std::uint32_t word = static_cast<std::uint32_t>(s->get_expression_long(0, setting_popup_layout));
    s->add_expression_def_long(
        static_cast<std::int32_t>((word & 0xF0000000u) | (static_cast<std::uint32_t>(width) & 0x0FFFFFFFu)),
        0, setting_popup_layout);
}

void Presentation_resolver::forget_popup_layout() {
    if (S* s = get_general_settings())
        s->add_expression_def_long(0, 0, setting_popup_layout);
}

std::uint8_t Presentation_resolver::get_display_column() {
    S* s = get_general_settings();
    if (!s)
        return 255;
    const Column_preset_definition* preset = get_column_preset();
    const int columns = preset ? preset->get_columns_count() : 0;
    const std::uint32_t word = static_cast<std::uint32_t>(s->get_expression_long(0, setting_popup_layout));
    // The top nibble read as signed: only 1 to 7 name a column.
    const int nibble = static_cast<std::int32_t>(word) >> 28;
    if (nibble >= 1 && nibble - 1 < columns)
        return static_cast<std::uint8_t>(nibble - 1);
    for (int i = 0; i < columns; ++i) {
        const Column_definition* column = preset->get_column(i);
        const std::uint8_t t = column->get_cell_type();
        if (column->is_visible() && (t == cell_text || t == cell_icon || t == cell_ltree || t == cell_tree)) {
            s->add_expression_def_long(
                static_cast<std::int32_t>((word & 0x0FFFFFFFu) | (static_cast<std::uint32_t>(i + 1) << 28)),
                0, setting_popup_layout);
            return static_cast<std::uint8_t>(i);
        }
    }
    return 255;
}

Gantt_grouping_criterions* Presentation_resolver::get_gantt_grouping_criterions() {
    if (!c().m_groupingCriterions)
        c().m_groupingCriterions = new Gantt_grouping_criterions();
    return c().m_groupingCriterions.get();
}

Gantt_grouping_criterions* Presentation_resolver::prepare_gantt_grouping_criterions() {
    get_active_set();
    Auto_data_collector* collector = get_data_collector();
    if (!collector)
        return nullptr;
    Gantt_grouping_criterions* criterions = get_gantt_grouping_criterions();
    criterions->set_depths(collector->get_grouping_state());
    return criterions;
}

void Presentation_resolver::set_groups_attributes_handler(h_target* handler) {
    c().m_groupsHandler = handler;
    update_groups_attributes_setting();
}

bool Presentation_resolver::has_group_attributes_handler() {
    return settings_long(setting_has_group_attributes_handler) != 0 && !c().m_groupsHandler;
}

void Presentation_resolver::update_groups_attributes_setting() {
    if (S* s = get_general_settings())
        s->add_expression_def_long(c().m_groupsHandler ? 1 : 0, 0, setting_has_group_attributes_handler);
}
