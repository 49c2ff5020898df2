// The presenters of the column (preset) editor's tables: cell edits, toggles and combo choices are
// written back into the edited column definitions, the general settings or the tree levels through the
// editor's property-by-name operations. Without an owner editor every operation does nothing.
#pragma once

#include "presentation/Data_window.h"
#include "presentation/Sensors_matrix.h"
#include "presentation/Sheet_update_context.h"

#include "sheet_view/Sheet_own_presentation.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <cstdint>

class Auto_collector_instructions;
class Column_definition;
class Column_preset_definition;
class iTable_spreadsheet;
struct Sheet_choice_request;

// What the presenters ask of their editor; the column editor implements it.
class Column_editor_interface {
public:
    enum Table : int { table_none, table_property, table_name_value, table_column_list, table_preset_list };
    // Flags of post_property_changed.
    enum : std::uint32_t { changed_value = 0x10, changed_name = 0x18, changed_rows = 0x38 };

    virtual ~Column_editor_interface();

    // Which of the editor's tables a sheet is.
    virtual Table table_of(const iTable_spreadsheet* sheet) const = 0;
    // The editor's selection on its property table: the preset column A and the property B (-1: none).
    virtual int get_selected_column_index() const = 0;
    virtual int get_selected_property_index() const = 0;
    virtual bool is_header_type_cell_selected() const = 0;
    virtual int get_tree_levels_count() const = 0;
    virtual int get_layout() const = 0;
    virtual int get_list_mode() const = 0;
    // What goes with the column pane's updates in layout 2: the collector instructions the levels come
    // from.
    virtual Auto_collector_instructions* get_layout_word() const = 0;
    virtual Column_preset_definition* get_edited_preset() = 0;
    // The column id the column list shows in a row; -1 for none.
    virtual std::int32_t get_column_id_of_row(int row) const = 0;

    // Lookups by property name: the value kind (0 or 1), -1 when the name is unknown.
    virtual int get_general_setting_by_name(const vq_string& name, variant& out) = 0;
    virtual int get_column_property_by_name(const vq_string& name, int column, int property,
                                            variant& out) = 0;
    virtual int get_tree_level_property_by_name(const vq_string& name, int level, variant& out) = 0;
    // False when the editor refuses the value.
    virtual bool set_general_setting_by_name(const vq_string& name, const variant& value) = 0;
    virtual bool set_column_property_by_name(const vq_string& name, const variant& value, int column,
                                             int property) = 0;
    virtual bool set_column_data_option_by_name(const vq_string& name, const variant& value, int level) = 0;
    virtual void read_property_table() = 0;
    virtual void refresh_tree_levels() = 0;
    virtual void refresh_tables(int, Column_preset_definition* preset, int) = 0;
    // Queued for the editor's window, which carries them out when it is idle: the column pane refilled
    // (from the instructions in layout 2; flag bit 0 selects the moved cell again), and the property pane
    // listing a level, a column's properties for the property index, or nothing.
    virtual void post_update_content(Auto_collector_instructions* instructions, std::uint32_t flags,
                                     int column_delta, int row_delta) = 0;
    virtual void post_property_changed(int level, const Column_definition* column, int property,
                                       std::uint32_t flags) = 0;
    // The simple editor: one table row per column of the preset.
    virtual bool maps_rows_to_visible_columns() const = 0;
    virtual Column_definition* get_visible_column(int index) = 0;
    virtual void read_row_into_column(int row, Column_definition* column, int property_count) = 0;
    // The properties a row of the property table holds.
    virtual int get_property_count() const = 0;
    virtual void set_flag_word(long word) = 0;
    // The preset list: the preset chosen to be edited.
    virtual void select_preset(const vq_string& name) = 0;
    // The edited preset and settings go into the presentation.
    virtual void apply_edited_preset(long a, long b) = 0;
    // A new column after the selected one; the selected column goes.
    virtual void add_column() = 0;
    virtual void delete_column_command() = 0;
    // The drop-down lists of a cell: the cell types (property table), the property names and values
    // (name/value table), the saved presets. False: the cell has none.
    virtual bool fill_type_choices(int column, int row, Sheet_choice_request& request) = 0;
    virtual bool fill_property_choices(int column, int row, Sheet_choice_request& request) = 0;
    virtual bool fill_preset_choices(Sheet_choice_request& request) = 0;
    // The pane that shows one of the editor's tables, where its refreshes go; null for none.
    virtual User_assistance_interface* get_table_window(const iTable_spreadsheet* sheet);
};

class Column_editor_presenter : public h_target, public Sheet_presenter_hooks, public Sheet_own_presentation {
public:
    // The table command that inserts an entry.
    static constexpr long command_insert_entry = 0x41000000;

    // A presenter for one of the editor's tables, with its sensors matrix and data window, all three
    // recorded in the sheet.
    static Column_editor_presenter* create(iTable_spreadsheet* sheet, Column_editor_interface* owner);
    ~Column_editor_presenter() override;

    // Row and cell commands: apply hands its arguments to the editor; insert takes only
    // command_insert_entry; delete removes a listed column or the selected preset column.
    virtual void apply_command(long a, long b);
    virtual void insert_command(long command);
    virtual void delete_command();
    // The editor's tables take no keys, are not sorted and are not copied or pasted.
    virtual bool handle_key(unsigned) { return false; }
    virtual bool sort_by_column(int) { return false; }
    virtual bool copy() { return false; }
    virtual bool paste() { return false; }
    // Name/value table: a row after the selected one; property table: a new column.
    void insert_entry(int where);

    virtual bool is_cell_editable(int column, int row_offset) const;
    // Writes a typed value into the selected row's cell and back into the editor.
    virtual void commit_cell_value(int column, int row_offset, const variant& value);
    // Flips a check-box cell: 1 when it was not set, else 0.
    virtual void toggle_cell_value(int column, int row_offset);
    // The cell's drop-down list, filled by the editor; false when the table offers none there.
    virtual bool prepare_combo_list(int column, int row, Sheet_choice_request& request);
    // A row of a combo list was picked; its first value is the choice.
    virtual bool on_choose(const variant& choice);
    virtual void delete_column();
    // The kernel's team action; false: the table has none of its own.
    virtual bool support_team_action() { return false; }

    // Whether a value counts as a set check box, and the flipped value: an integer unless the value is
    // a number or a time span, which keep their type. Nothing here raises an error.
    static bool is_toggle_set(const variant& value);
    static variant toggled(const variant& value);

    // Puts a value into the cell's sensor and has the table repaint: the cell, within a whole repaint.
    void write_cell(int column, int row_offset, const variant& value);
    // What the update contexts ask: the pane of the table and the table's own columns.
    User_assistance_interface* get_frame() override;
    Column_preset_definition* get_column_preset() override;

    // The table presents itself through the pane that shows it: what the pane's frame paints from and
    // who takes its selection, values and moves; null while no pane shows it.
    void present_through(Sheet_paint_source* source, Sheet_table_presenter* presenter) noexcept {
        m_paint_source = source;
        m_table_presenter = presenter;
    }
    Sheet_paint_source* paint_source() override { return m_paint_source; }
    Sheet_table_presenter* table_presenter() override { return m_table_presenter; }

    Sensors_matrix* get_matrix() const noexcept { return m_matrix.get(); }
    tIndex_data_window* get_window() const noexcept { return m_window.get(); }

protected:
    Column_editor_presenter(iTable_spreadsheet* sheet, Column_editor_interface* owner);
    // Builds the presenter's matrix and window and records all three in the sheet.
    static void attach(Column_editor_presenter* presenter);
    Column_editor_interface::Table table() const;
    int selected_row() const;
    int selected_column() const;
    variant cell(int column, int row) const;
    void set_cell(int column, int row, const variant& value);
    void put_sensor_value(int column, int row_offset, const variant& value);
    void post_column_update();

    iTable_spreadsheet* m_pSheet;
    Column_editor_interface* m_pOwner;
    ipointer<Sensors_matrix> m_matrix;
    ipointer<tIndex_data_window> m_window;
    Sheet_paint_source* m_paint_source = nullptr;
    Sheet_table_presenter* m_table_presenter = nullptr;
};

// The simple column editor's property table: each row is one column of the preset, and a committed
// cell writes the whole row back into that column.
class Simple_column_editor_presenter : public Column_editor_presenter {
public:
    static Simple_column_editor_presenter* create(iTable_spreadsheet* sheet, Column_editor_interface* owner);
    void commit_cell_value(int column, int row_offset, const variant& value) override;
    void toggle_cell_value(int column, int row_offset) override;
    void insert_command(long) override {}
    void delete_command() override {}
    void delete_column() override {}
    bool support_team_action() override;

private:
    using Column_editor_presenter::Column_editor_presenter;
    Column_definition* column_of_row(int row);
};

// The editor's preset list, which is only chosen from: a choice tells the editor which preset to edit.
class Preset_combobox_presenter : public Column_editor_presenter {
public:
    static Preset_combobox_presenter* create(iTable_spreadsheet* sheet, Column_editor_interface* owner);
    bool is_cell_editable(int, int) const override { return false; }
    void commit_cell_value(int, int, const variant&) override {}
    void toggle_cell_value(int, int) override {}
    bool prepare_combo_list(int column, int row, Sheet_choice_request& request) override;
    bool on_choose(const variant& choice) override;
    void apply_command(long, long) override {}
    void insert_command(long) override {}
    void delete_command() override {}
    void delete_column() override {}

private:
    using Column_editor_presenter::Column_editor_presenter;
};
