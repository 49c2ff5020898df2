// The column editor's window as the owner its panes' presenters ask: the editor's selection is read on
// the column pane, properties go through the editor by name, and the updates the presenters post are
// carried out on the panes at once, as the window does with its knobs' commands.
#include "column_editor/Column_editor.h"

#include "mfc/afx_resource.h"

#include <algorithm>

class Column_editor_link : public Column_editor_interface {
public:
    explicit Column_editor_link(Column_editor& window) : w(window) {}

    User_assistance_interface* get_table_window(const iTable_spreadsheet* sheet) override {
        switch (table_of(sheet)) {
        case table_property:
            return &w.m_columns.target();
        case table_name_value:
            return &w.m_properties.target();
        case table_column_list:
            return &w.m_templates.target();
        default:
            return nullptr;
        }
    }
    Table table_of(const iTable_spreadsheet* sheet) const override {
        if (sheet == &w.m_columns.data())
            return table_property;
        if (sheet == &w.m_properties.data())
            return table_name_value;
        if (sheet == &w.m_templates.data())
            return table_column_list;
        if (sheet == w.m_preset_list.get())
            return table_preset_list;
        return table_none;
    }
    int get_selected_column_index() const override { return w.get_selected_column_index(w.m_columns.data()); }
    int get_selected_property_index() const override {
        return w.get_selected_property_index(w.m_columns.data());
    }
    bool is_header_type_cell_selected() const override {
        return w.is_header_type_cell_selected(w.m_columns.data());
    }
    int get_tree_levels_count() const override { return w.tree_levels().get_count(); }
    int get_layout() const override { return w.get_layout(); }
    int get_list_mode() const override { return w.m_templates_content; }
    Auto_collector_instructions* get_layout_word() const override { return w.get_collector_instructions(); }
    Column_preset_definition* get_edited_preset() override { return &w.preset(); }
    std::int32_t get_column_id_of_row(int row) const override {
        const auto& templates = w.templates().columns();
        if (row < 0 || row >= static_cast<int>(w.m_template_rows.size()))
            return -1;
        const int index = w.m_template_rows[static_cast<std::size_t>(row)];
        return index >= 0 && index < templates.get_count() ? templates[index].get_column_id() : -1;
    }

    int get_general_setting_by_name(const vq_string& name, variant& out) override {
        int kind = 0;
        out = w.get_general_setting_by_name(name, &kind);
        return kind == Column_editor::value_true_false ? 1 : 0;
    }
    int get_column_property_by_name(const vq_string& name, int column, int property, variant& out) override {
        int kind = 0;
        out = w.get_column_property_by_name(name, column, property, &kind);
        return kind == Column_editor::value_true_false ? 1 : 0;
    }
    int get_tree_level_property_by_name(const vq_string& name, int level, variant& out) override {
        out = w.get_column_data_option_by_name(name, level);
        return 0;
    }
    bool set_general_setting_by_name(const vq_string& name, const variant& value) override {
        w.set_general_setting_by_name(name, value);
        return true;
    }
    bool set_column_property_by_name(const vq_string& name, const variant& value, int column,
                                     int property) override {
        return w.set_column_property_by_name(name, value, column, property);
    }
    bool set_column_data_option_by_name(const vq_string& name, const variant& value, int level) override {
        w.set_column_data_option_by_name(name, value, level);
        return true;
    }
    void read_property_table() override {
        w.commit_table_edits(w.m_columns.data(), w.preset());
        if (w.get_layout() == 2)
            w.read_tree_from_table(w.m_columns.data());
    }
    void refresh_tree_levels() override { w.read_tree_from_table(w.m_columns.data()); }
    void refresh_tables(int, Column_preset_definition*, int) override {
        w.fill_template_pane();
        w.refill_columns_keeping(0);
    }
    // The column pane's refill is queued for the window, which carries it out when idle; the property
    // pane lists what it lists again after it, so the values it shows stay those of the preset.
    void post_update_content(Auto_collector_instructions* instructions, std::uint32_t flags, int column_delta,
                             int row_delta) override {
        w.post_update_content(instructions, flags, column_delta, row_delta);
        w.post_property_relisting();
    }
    // The property pane's listing, queued as well: a level (by its index), else a column's properties for
    // the property index, else nothing; the flags say what stays. The simple editor lists the current
    // cell's column itself.
    void post_property_changed(int level, const Column_definition* column, int property,
                               std::uint32_t flags) override {
        if (w.is_simple())
            return;
        Tree_preview_item* item =
            level >= 0 && level < w.tree_levels().get_count() ? &w.tree_levels()[level] : nullptr;
        w.post_property_update(item, const_cast<Column_definition*>(column), property, flags);
    }
    // Whether the table's rows are the visible columns only: the column knobs' question, which the column
    // editor answers no.
    bool maps_rows_to_visible_columns() const override {
        return w.is_simple() && w.lists_visible_columns_only();
    }
    // The simple editor: the n-th visible column of the preset; none in the column editor.
    Column_definition* get_visible_column(int index) override {
        if (!w.is_simple() || index < 0)
            return nullptr;
        Column_preset_definition& preset = w.preset();
        for (int i = 0, visible = 0; i < preset.get_columns_count(); ++i)
            if (preset.get_column(i)->is_visible() && visible++ == index)
                return preset.get_column(i);
        return nullptr;
    }
    // The simple editor writes the row's cells into the column; the column editor reads its table whole.
    void read_row_into_column(int row, Column_definition* column, int property_count) override {
        if (w.is_simple() && column)
            w.read_row_into_column(w.m_columns.data(), row, *column, property_count);
    }
    int get_property_count() const override { return w.get_property_count(); }
    // The simple editor keeps the word (its switch of the build flag); the column editor has none.
    void set_flag_word(long word) override {
        if (w.is_simple())
            w.m_flag_word = word;
    }
    // The simple editor's column pane follows the preset chosen.
    void select_preset(const vq_string& name) override {
        w.load_preset(name);
        if (w.is_simple())
            post_update_content(nullptr, 64, 0, 0);
    }
    // The edited preset, instructions and settings go into the presentation; the editor stays open.
    void apply_edited_preset(long, long) override {
        w.m_result = std::max(w.m_result, w.apply(&w.m_columns.data()));
    }
    void add_column() override { w.on_command(Column_editor::id_new); }
    void delete_column_command() override { w.on_command(Column_editor::id_delete); }
    bool fill_type_choices(int column, int row, Sheet_choice_request& request) override {
        return w.column_choices(column, row, request);
    }
    bool fill_property_choices(int column, int row, Sheet_choice_request& request) override {
        return w.property_choices(column, row, request);
    }
    bool fill_preset_choices(Sheet_choice_request& request) override {
        for (const vq_string& name : w.fill_preset_list())
            request.choices.emplace_back(name.c_str());
        return !request.choices.empty();
    }

private:
    Column_editor& w;
};

namespace {
constexpr UINT preset_list_caption = 63084;
} // namespace

void Column_editor::create_list_tables() {
    if (!m_link)
        m_link = std::make_unique<Column_editor_link>(*this);
    m_preset_list = new iTable_spreadsheet();
    CString preset_caption;
    if (!AfxLoadString(preset_list_caption, preset_caption) || preset_caption.IsEmpty())
        preset_caption = "Nome default";
    m_preset_list->add_column("col_preset", vq_string(static_cast<const char*>(preset_caption)), 3000, 1);
    m_preset_presenter = Preset_combobox_presenter::create(m_preset_list.get(), m_link.get());
    m_cell_type_list = new iTable_spreadsheet();
    m_cell_type_list->add_column("col_cell_type", vq_string("Type"), 3000, 1);
    m_cell_type_presenter = Column_editor_presenter::create(m_cell_type_list.get(), nullptr);
    m_choice_list = new iTable_spreadsheet();
    m_choice_list->add_column("col_property", vq_string("Property"), 3000, 1);
    m_choice_list->get_column_preset().reorder_columns(0);
    m_choice_presenter = Column_editor_presenter::create(m_choice_list.get(), nullptr);
}

void Column_editor::create_knobs() {
    if (!m_link)
        m_link = std::make_unique<Column_editor_link>(*this);
    // Each pane shows the table its knob makes, driven by a presenter over the editor.
    m_column_knob =
        is_simple() ? new Simple_column_spreadsheet_knob(*this) : new Column_spreadsheet_knob(*this);
    m_columns.take_table(static_cast<iTable_spreadsheet*>(m_column_knob->create_table()));
    m_property_knob = new Property_spreadsheet_knob();
    m_properties.take_table(static_cast<iTable_spreadsheet*>(m_property_knob->create_table()));
    m_template_knob = new Template_spreadsheet_knob(*this);
    m_templates.take_table(static_cast<iTable_spreadsheet*>(m_template_knob->create_table()));
    m_columns.handlers().selected = [this](int c, int r) { on_column_selected(c, r); };
    if (is_simple())
        m_column_presenter = Simple_column_editor_presenter::create(&m_columns.data(), m_link.get());
    else
        m_column_presenter = Column_editor_presenter::create(&m_columns.data(), m_link.get());
    m_property_presenter = Column_editor_presenter::create(&m_properties.data(), m_link.get());
    m_template_presenter = Column_editor_presenter::create(&m_templates.data(), m_link.get());
    // Each pane's control shows its table through the table's presenter.
    for (Editor_sheet* pane : {&m_columns, &m_properties, &m_templates})
        pane->present();

    // The column pane: its own rule for the level numbers of layout 2 and the presenter's; the cell-type
    // list is a choice, every other cell a typed value.
    // The presenters work on the table's selected cell: the cell a value goes into is the current one.
    m_columns.handlers().committed = [this](int c, int r, const variant& v) {
        m_columns.data().set_selected_cell(c, r);
        if (get_layout() == 1 && c == get_expression_set_count() + 2)
            m_column_presenter->on_choose(v);
        else
            m_column_presenter->commit_cell_value(c, r - m_columns.first_row(), v);
        return true;
    };
    m_columns.handlers().editable = [this](int c, int r) {
        const bool own = get_layout() == 1 || (c != 0 && c != 2 && !(r == 0 && c < 3));
        return own && m_column_presenter->is_cell_editable(c, r - m_columns.first_row());
    };
    m_columns.handlers().toggled = [this](int c, int r) {
        m_column_presenter->toggle_cell_value(c, r - m_columns.first_row());
    };
    // The support action reloads the columns from the edited preset, the current cell kept, unless the
    // presenter has one of its own.
    m_columns.handlers().support = [this] {
        if (m_column_presenter->support_team_action())
            return true;
        const int column = m_columns.selected_column(), row = m_columns.selected_row();
        fill_column_pane(std::max(column, 0), row);
        return true;
    };

    // The property pane: a name chosen in column 0 brings that property's value, a value in column 1
    // goes into what is listed.
    m_properties.handlers().committed = [this](int c, int r, const variant& v) {
        m_properties.data().set_selected_cell(c, r);
        if (c == 0)
            return m_property_presenter->on_choose(v);
        m_property_presenter->commit_cell_value(c, r - m_properties.first_row(), v);
        return true;
    };
    // Values are typed; a name is chosen only in a row without one (Insert makes it), to add a property.
    m_properties.handlers().editable = [this](int c, int r) {
        const iTable_spreadsheet& t = m_properties.data();
        const bool blank = t.get_value(0, r).ToString().IsEmpty();
        const bool own = c == 0 ? blank : !blank;
        return own && m_property_presenter->is_cell_editable(c, r - m_properties.first_row());
    };
    m_properties.handlers().insert = [this] {
        if (m_property_knob->listing() == Property_spreadsheet_knob::Listing::nothing)
            return false;
        m_property_presenter->insert_command(Column_editor_presenter::command_insert_entry);
        return true;
    };
    m_properties.handlers().toggled = [this](int c, int r) {
        m_property_presenter->toggle_cell_value(c, r - m_properties.first_row());
    };
    m_columns.handlers().choices = [this](int c, int r, Sheet_choice_request& q) {
        return m_column_presenter->prepare_combo_list(c, r, q);
    };
    m_properties.handlers().choices = [this](int c, int r, Sheet_choice_request& q) {
        return m_property_presenter->prepare_combo_list(c, r, q);
    };
    m_templates.handlers().editable = [this](int c, int r) {
        return m_template_presenter->is_cell_editable(c, r - m_templates.first_row());
    };
}
