#include "column_editor/Column_editing_presenters.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

#include <cstdlib>

Column_editor_interface::~Column_editor_interface() = default;

User_assistance_interface* Column_editor_interface::get_table_window(const iTable_spreadsheet*) {
    return nullptr;
}

Column_editor_presenter::Column_editor_presenter(iTable_spreadsheet* sheet, Column_editor_interface* owner)
    : m_pSheet(sheet), m_pOwner(owner), m_matrix(new Sensors_matrix(nullptr, 32, 4)),
      m_window(new tIndex_data_window(32, 4)) {}

Column_editor_presenter::~Column_editor_presenter() = default;

void Column_editor_presenter::attach(Column_editor_presenter* presenter) {
    if (iTable_spreadsheet* sheet = presenter->m_pSheet) {
        sheet->set_slot(iData_set_spreadsheet::slot_data_window, presenter->m_window.get());
        sheet->set_slot(iData_set_spreadsheet::slot_sensors_matrix, presenter->m_matrix.get());
        sheet->set_slot(iData_set_spreadsheet::slot_presenter, presenter);
    }
}

Column_editor_presenter* Column_editor_presenter::create(iTable_spreadsheet* sheet,
                                                         Column_editor_interface* owner) {
    auto* presenter = new Column_editor_presenter(sheet, owner);
    attach(presenter);
    return presenter;
}

Simple_column_editor_presenter* Simple_column_editor_presenter::create(iTable_spreadsheet* sheet,
                                                                       Column_editor_interface* owner) {
    auto* presenter = new Simple_column_editor_presenter(sheet, owner);
    attach(presenter);
    return presenter;
}

Preset_combobox_presenter* Preset_combobox_presenter::create(iTable_spreadsheet* sheet,
                                                             Column_editor_interface* owner) {
    auto* presenter = new Preset_combobox_presenter(sheet, owner);
    attach(presenter);
    return presenter;
}

Column_editor_interface::Table Column_editor_presenter::table() const {
    return m_pOwner ? m_pOwner->table_of(m_pSheet) : Column_editor_interface::table_none;
}

int Column_editor_presenter::selected_row() const {
    return m_pSheet ? m_pSheet->get_selected_row_index() : -1;
}

int Column_editor_presenter::selected_column() const {
    return m_pSheet ? m_pSheet->get_selected_col_index() : -1;
}

variant Column_editor_presenter::cell(int column, int row) const {
    return m_pSheet ? m_pSheet->get_value(column, row) : variant();
}

void Column_editor_presenter::set_cell(int column, int row, const variant& value) {
    if (m_pSheet)
        m_pSheet->set_value(column, row, value);
}

void Column_editor_presenter::apply_command(long a, long b) {
    if (m_pOwner)
        m_pOwner->apply_edited_preset(a, b);
}

void Column_editor_presenter::insert_command(long command) {
    if (command == command_insert_entry)
        insert_entry(0);
}

void Column_editor_presenter::delete_command() {
    if (!m_pOwner)
        return;
    switch (table()) {
    case Column_editor_interface::table_column_list:
        delete_column();
        break;
    case Column_editor_interface::table_property:
        m_pOwner->delete_column_command();
        break;
    default:
        break;
    }
}

void Column_editor_presenter::insert_entry(int) {
    if (!m_pOwner)
        return;
    switch (table()) {
    case Column_editor_interface::table_name_value:
        if (m_pSheet->insert_row(selected_row() + 1))
            m_pOwner->post_property_changed(-1, nullptr, -1, Column_editor_interface::changed_rows);
        break;
    case Column_editor_interface::table_property:
        m_pOwner->add_column();
        break;
    default:
        break;
    }
}

void Column_editor_presenter::put_sensor_value(int column, int row_offset, const variant& value) {
    if (row_offset >= 0 && row_offset < m_matrix->count())
        m_matrix->set_value(column, row_offset, value);
}

void Column_editor_presenter::write_cell(int column, int row_offset, const variant& value) {
    put_sensor_value(column, row_offset, value);
    Sheet_update_context context(this, m_pSheet, m_matrix.get(), m_window.get(), nullptr,
                                 Sheet_update_context::flag_repaint_all);
    context.layout.set_band_2_cell(column, row_offset);
    context.synchronize();
}

User_assistance_interface* Column_editor_presenter::get_frame() {
    return m_pOwner ? m_pOwner->get_table_window(m_pSheet) : nullptr;
}

Column_preset_definition* Column_editor_presenter::get_column_preset() {
    return m_pSheet ? &m_pSheet->get_column_preset() : nullptr;
}

bool Column_editor_presenter::is_cell_editable(int column, int) const {
    if (!m_pOwner)
        return false;
    switch (table()) {
    case Column_editor_interface::table_column_list:
        return false;
    case Column_editor_interface::table_property:
        return !(column == 0 && m_pOwner->get_layout() == 2);
    default:
        return true;
    }
}

void Column_editor_presenter::post_column_update() {
    m_pOwner->post_update_content(m_pOwner->get_layout() == 2 ? m_pOwner->get_layout_word() : nullptr, 1, 0,
                                  0);
}

void Column_editor_presenter::commit_cell_value(int column, int row_offset, const variant& value) {
    if (!m_pOwner || !is_cell_editable(column, row_offset))
        return;
    const Column_editor_interface::Table t = table();
    if (t == Column_editor_interface::table_name_value && column == 0)
        return;
    const int row = selected_row();
    const variant kept = cell(column, row);
    set_cell(column, row, value);
    put_sensor_value(column, row_offset, value);
    const int a = m_pOwner->get_selected_column_index();
    const int b = m_pOwner->get_selected_property_index();
    if (t == Column_editor_interface::table_name_value && column == 1) {
        const vq_string name = cell(0, row).ToString();
        if (m_pOwner->is_header_type_cell_selected()) {
            m_pOwner->set_general_setting_by_name(name, value);
            return;
        }
        if (a >= 0) {
            if (!m_pOwner->set_column_property_by_name(name, value, a, b)) {
                // Refused: the table and its sensor show the value kept.
                set_cell(1, row, kept);
                put_sensor_value(1, row_offset, kept);
                return;
            }
        } else if (b >= 0 && b < m_pOwner->get_tree_levels_count()) {
            m_pOwner->set_column_data_option_by_name(name, value, b);
        }
        const int layout = m_pOwner->get_layout();
        if (layout == 1)
            m_pOwner->post_update_content(nullptr, 1, 0, 0);
        else if (layout == 2)
            m_pOwner->post_update_content(m_pOwner->get_layout_word(), 1, 0, 0);
        return;
    }
    if (t == Column_editor_interface::table_property) {
        m_pOwner->read_property_table();
        if (m_pOwner->get_layout() == 2)
            m_pOwner->refresh_tree_levels();
        Column_preset_definition* preset = m_pOwner->get_edited_preset();
        if (a >= 0)
            m_pOwner->post_property_changed(-1, preset ? preset->get_column(a) : nullptr, b, 0);
        else if (b >= 0 && b < m_pOwner->get_tree_levels_count())
            m_pOwner->post_property_changed(b, nullptr, -1, 0);
    }
}

bool Column_editor_presenter::is_toggle_set(const variant& value) {
    switch (value.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_value32:
    case variant::vt_span:
        return value.GetLong() != 0;
    case variant::vt_number:
    case variant::vt_currency:
        return value.ToDouble() != 0;
    case variant::vt_item:
        return value.GetItem() != nullptr;
    case variant::vt_string:
        return std::atoi(value.GetString().c_str()) != 0;
    default:
        return false;
    }
}

variant Column_editor_presenter::toggled(const variant& value) {
    const bool now_set = !is_toggle_set(value);
    switch (value.GetType()) {
    case variant::vt_number:
    case variant::vt_currency:
        return variant(vq_number(now_set ? 1.0 : 0.0), value.GetType());
    case variant::vt_span:
        return variant(date_time_span(now_set ? 1 : 0));
    default:
        // Texts, items and empty cells become plain integers: a click never fails.
        return variant(now_set ? 1 : 0);
    }
}

void Column_editor_presenter::toggle_cell_value(int column, int row_offset) {
    if (!m_pOwner)
        return;
    const Column_editor_interface::Table t = table();
    const int row = selected_row();
    const variant value = toggled(cell(column, row));
    set_cell(column, row, value);
    if (t == Column_editor_interface::table_property)
        m_pOwner->read_property_table();
    if (t == Column_editor_interface::table_name_value) {
        const vq_string name = cell(0, row).ToString();
        const int a = m_pOwner->get_selected_column_index();
        const int b = m_pOwner->get_selected_property_index();
        if (a >= 0) {
            m_pOwner->set_column_property_by_name(name, value, a, b);
            post_column_update();
        } else if (m_pOwner->is_header_type_cell_selected()) {
            m_pOwner->set_general_setting_by_name(name, value);
        } else if (b >= 0 && b < m_pOwner->get_tree_levels_count()) {
            m_pOwner->set_column_data_option_by_name(name, value, b);
        }
    }
    write_cell(column, row_offset, value);
}

bool Column_editor_presenter::prepare_combo_list(int column, int row, Sheet_choice_request& request) {
    if (!m_pOwner)
        return false;
    switch (table()) {
    case Column_editor_interface::table_property:
        return m_pOwner->fill_type_choices(column, row, request);
    case Column_editor_interface::table_name_value:
        return m_pOwner->fill_property_choices(column, row, request);
    default:
        return false;
    }
}

bool Column_editor_presenter::on_choose(const variant& choice) {
    if (!m_pOwner)
        return false;
    const Column_editor_interface::Table t = table();
    const int column = selected_column();
    const int row = selected_row();
    set_cell(column, row, choice);
    const int a = m_pOwner->get_selected_column_index();
    const int b = m_pOwner->get_selected_property_index();
    if (t == Column_editor_interface::table_name_value && column == 0) {
        const vq_string name = choice.ToString();
        variant current = choice;
        if (m_pOwner->is_header_type_cell_selected())
            m_pOwner->get_general_setting_by_name(name, current);
        else if (a >= 0)
            m_pOwner->get_column_property_by_name(name, a, b, current);
        else if (b >= 0 && b < m_pOwner->get_tree_levels_count())
            m_pOwner->get_tree_level_property_by_name(name, b, current);
        set_cell(1, row, current);
        m_pOwner->post_property_changed(-1, nullptr, -1, Column_editor_interface::changed_name);
    } else if (t == Column_editor_interface::table_name_value && column == 1) {
        if (a >= 0) {
            m_pOwner->set_column_property_by_name(cell(0, row).ToString(), cell(1, row), a, b);
            post_column_update();
            Column_preset_definition* preset = m_pOwner->get_edited_preset();
            m_pOwner->post_property_changed(-1, preset ? preset->get_column(a) : nullptr, b,
                                            Column_editor_interface::changed_value);
        }
    } else if (t == Column_editor_interface::table_property) {
        m_pOwner->read_property_table();
        m_pOwner->set_column_property_by_name(vq_string("Type"), choice, a, b);
        m_pOwner->post_update_content(nullptr, 1, 0, 0);
    }
    return true;
}

void Column_editor_presenter::delete_column() {
    if (!m_pOwner || table() != Column_editor_interface::table_column_list || m_pOwner->get_layout() != 1 ||
        m_pOwner->get_list_mode() != 3)
        return;
    const int row = selected_row();
    Column_preset_definition* preset = m_pOwner->get_edited_preset();
    if (row < 0 || !preset)
        return;
    const int k = preset->find_column(m_pOwner->get_column_id_of_row(row));
    if (k < 0)
        return;
    preset->columns().remove_at(k, 1);
    m_pOwner->refresh_tables(0, preset, 1);
}

Column_definition* Simple_column_editor_presenter::column_of_row(int row) {
    if (m_pOwner->maps_rows_to_visible_columns())
        return m_pOwner->get_visible_column(row);
    Column_preset_definition* preset = m_pOwner->get_edited_preset();
    return preset ? preset->get_column(row) : nullptr;
}

void Simple_column_editor_presenter::commit_cell_value(int column, int row_offset, const variant& value) {
    if (!m_pOwner || !is_cell_editable(column, row_offset) ||
        table() != Column_editor_interface::table_property)
        return;
    const int row = selected_row();
    set_cell(column, row, value);
    put_sensor_value(column, row_offset, value);
    if (Column_definition* target = column_of_row(m_pOwner->get_selected_column_index()))
        m_pOwner->read_row_into_column(row, target, m_pOwner->get_property_count());
    m_pOwner->post_update_content(nullptr, 0x41, 0, 0);
}

void Simple_column_editor_presenter::toggle_cell_value(int column, int row_offset) {
    if (!m_pOwner || table() != Column_editor_interface::table_property)
        return;
    const int row = selected_row();
    const variant value = toggled(cell(column, row));
    set_cell(column, row, value);
    if (Column_definition* target = column_of_row(row))
        m_pOwner->read_row_into_column(row, target, m_pOwner->get_property_count());
    write_cell(column, row_offset, value);
    m_pOwner->post_update_content(nullptr, 0x41, 0, 0);
}

bool Simple_column_editor_presenter::support_team_action() {
    if (!m_pOwner)
        return false;
    m_pOwner->set_flag_word(1);
    m_pOwner->post_update_content(nullptr, 0x40, 0, 0);
    return true;
}

bool Preset_combobox_presenter::prepare_combo_list(int, int, Sheet_choice_request& request) {
    return m_pOwner && m_pOwner->fill_preset_choices(request);
}

bool Preset_combobox_presenter::on_choose(const variant& choice) {
    if (!m_pOwner || choice.IsEmpty())
        return false;
    m_pOwner->select_preset(choice.ToString());
    return true;
}
