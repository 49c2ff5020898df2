// The column editor's presenters write cell edits, toggles and combo choices back into the edited
// preset's columns.
#include "column_editor/Column_editing_presenters.h"
#include "sheet_presenter/Sheet_table_presenter.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/update_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using E = Column_editor_interface;

// An editor over one preset: its name/value table lists a column's "Caption" and "Width"; it refuses
// widths below 100.
class Small_editor : public Column_editor_interface {
public:
    Small_editor() {
        preset.add_column(Column_definition(1, vq_string("Code"), 1200, 1));
        preset.add_column(Column_definition(2, vq_string("Name"), 4000, 4));
        for (iTable_spreadsheet** t : {&name_value, &property, &column_list}) {
            *t = new iTable_spreadsheet();
            (*t)->add_column("name", vq_string("Nome"), 1000, 1);
            (*t)->add_column("value", vq_string("Valore"), 1000, 1);
            (*t)->insert_row();
            (*t)->insert_row();
            tables.emplace_back(*t);
        }
        name_value->set_value(0, 0, variant("Caption"));
        name_value->set_value(0, 1, variant("Width"));
        name_value->set_selected_cell(1, 1);
    }

    User_assistance_interface* get_table_window(const iTable_spreadsheet* sheet) override {
        return table_of(sheet) == table_none ? nullptr : &pane;
    }
    Table table_of(const iTable_spreadsheet* sheet) const override {
        return sheet == name_value    ? table_name_value
               : sheet == property    ? table_property
               : sheet == column_list ? table_column_list
                                      : table_none;
    }
    int get_selected_column_index() const override { return column_a; }
    int get_selected_property_index() const override { return property_b; }
    bool is_header_type_cell_selected() const override { return false; }
    int get_tree_levels_count() const override { return 0; }
    int get_layout() const override { return layout; }
    int get_list_mode() const override { return list_mode; }
    Auto_collector_instructions* get_layout_word() const override { return nullptr; }
    Column_preset_definition* get_edited_preset() override { return &preset; }
    std::int32_t get_column_id_of_row(int row) const override { return row + 1; }
    int get_general_setting_by_name(const vq_string&, variant&) override { return -1; }
    int get_column_property_by_name(const vq_string& name, int column, int, variant& out) override {
        const Column_definition* c = preset.get_column(column);
        if (!c)
            return -1;
        if (name.str() == "Caption")
            out = variant(c->get_caption());
        else if (name.str() == "Width")
            out = variant(static_cast<int>(c->get_width()));
        else
            return -1;
        return 0;
    }
    int get_tree_level_property_by_name(const vq_string&, int, variant&) override { return -1; }
    bool set_general_setting_by_name(const vq_string&, const variant&) override { return false; }
    bool set_column_property_by_name(const vq_string& name, const variant& value, int column, int) override {
        Column_definition* c = preset.get_column(column);
        if (!c)
            return false;
        if (name.str() == "Caption")
            c->set_caption(value.ToString());
        else if (name.str() == "Width" && value.ToLong() >= 100)
            c->set_width(static_cast<std::int32_t>(value.ToLong()));
        else if (name.str() == "Type")
            c->set_cell_type(static_cast<std::uint8_t>(value.ToLong()));
        else
            return false;
        return true;
    }
    bool set_column_data_option_by_name(const vq_string&, const variant&, int) override { return false; }
    void read_property_table() override { ++property_reads; }
    void refresh_tree_levels() override {}
    void refresh_tables(int, Column_preset_definition*, int) override { ++refreshes; }
    void post_update_content(Auto_collector_instructions* instructions, std::uint32_t flags, int,
                             int) override {
        updates.push_back({instructions ? 1 : 0, static_cast<long>(flags)});
    }
    void post_property_changed(int, const Column_definition*, int, std::uint32_t flags) override {
        changed_flags.push_back(flags);
    }

    bool maps_rows_to_visible_columns() const override { return false; }
    Column_definition* get_visible_column(int index) override { return preset.get_column(index); }
    // A property-table row holds a column's caption and width.
    int get_property_count() const override { return 2; }
    void read_row_into_column(int row, Column_definition* column, int) override {
        column->set_caption(property->get_value(0, row).ToString());
        column->set_width(static_cast<std::int32_t>(property->get_value(1, row).ToLong()));
    }
    void set_flag_word(long word) override { flag_word = word; }
    void select_preset(const vq_string& name) override { selected_preset = name.str(); }
    void apply_edited_preset(long a, long b) override { applied.push_back({a, b}); }
    void add_column() override { ++added; }
    void delete_column_command() override { ++deleted; }
    bool fill_type_choices(int, int, Sheet_choice_request& r) override { return offer(r, "TEXT"); }
    bool fill_property_choices(int, int, Sheet_choice_request& r) override { return offer(r, "Caption"); }
    bool fill_preset_choices(Sheet_choice_request& r) override { return offer(r, "Schedule"); }
    static bool offer(Sheet_choice_request& r, const char* text) {
        r.choices.emplace_back(text);
        return true;
    }

    User_assistance_interface pane;
    Column_preset_definition preset;
    long flag_word = 0;
    std::string selected_preset;
    iTable_spreadsheet *name_value = nullptr, *property = nullptr, *column_list = nullptr;
    std::vector<ipointer<iTable_spreadsheet>> tables;
    int column_a = 1, property_b = -1, layout = 1, list_mode = 3;
    int property_reads = 0, refreshes = 0, added = 0, deleted = 0;
    std::vector<std::pair<long, long>> applied;
    std::vector<std::pair<long, long>> updates;
    std::vector<std::uint32_t> changed_flags;
};

TEST(Column_editor_presenter, CommitsWriteBackAndRefusalsPutTheOldValueBack) {
    Small_editor editor;
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.name_value, &editor));
    EXPECT_EQ(editor.name_value->get_presenter(), p.get());
    EXPECT_EQ(editor.name_value->get_slot(iData_set_spreadsheet::slot_sensors_matrix), p->get_matrix());
    editor.name_value->set_value(1, 1, variant(4000));

    p->commit_cell_value(1, 0, variant(2500));
    EXPECT_EQ(editor.preset.get_column(1)->get_width(), 2500);
    EXPECT_EQ(editor.updates, (std::vector<std::pair<long, long>>{{0, 1}}));

    p->commit_cell_value(1, 0, variant(50));
    EXPECT_EQ(editor.preset.get_column(1)->get_width(), 2500) << "refused";
    EXPECT_EQ(editor.name_value->get_value(1, 1).ToLong(), 2500) << "the table shows the kept value";
    EXPECT_EQ(editor.updates.size(), 1u);

    p->commit_cell_value(0, 0, variant("Width"));
    EXPECT_STREQ(editor.name_value->get_value(0, 1).ToString().c_str(), "Width")
        << "the name column is not edited";

    // Picking a property name fills in that property's value.
    editor.name_value->set_selected_cell(0, 0);
    EXPECT_TRUE(p->on_choose(variant("Caption")));
    EXPECT_STREQ(editor.name_value->get_value(1, 0).ToString().c_str(), "Name");
    EXPECT_EQ(editor.changed_flags.back(), E::changed_name);

    ipointer<Column_editor_presenter> orphan(Column_editor_presenter::create(editor.property, nullptr));
    EXPECT_FALSE(orphan->is_cell_editable(1, 0));
    orphan->commit_cell_value(1, 0, variant(1));
}

TEST(Column_editor_presenter, TogglesNeverFail) {
    struct Case {
        const char* name;
        variant before;
        std::uint32_t type;
        long after;
    } cases[] = {
        {"text 0", variant("0"), variant::vt_long, 1},
        {"text 5", variant("5"), variant::vt_long, 0},
        {"empty", variant(), variant::vt_long, 1},
        {"integer 1", variant(1), variant::vt_long, 0},
        {"number 0", variant(vq_number(0.0)), variant::vt_number, 1},
        {"text word", variant("yes"), variant::vt_long, 1},
    };
    for (const auto& c : cases) {
        variant v;
        ASSERT_NO_THROW(v = Column_editor_presenter::toggled(c.before)) << c.name;
        EXPECT_EQ(v.GetType(), c.type) << c.name;
        EXPECT_EQ(v.ToLong(), c.after) << c.name;
    }
    Small_editor editor;
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.name_value, &editor));
    editor.name_value->set_value(1, 0, variant("0"));
    editor.name_value->set_selected_cell(1, 0);
    p->toggle_cell_value(1, 0);
    EXPECT_EQ(editor.name_value->get_value(1, 0).GetType(), variant::vt_long);
    EXPECT_STREQ(editor.preset.get_column(1)->get_caption().c_str(), "1")
        << "written back through the editor";
}

// A flipped check box goes into the cell through an update context, which posts the table's refresh to
// the editor's pane of that table and leaves nothing of the cell in the table's layout.
TEST(Column_editor_presenter, AFlippedCellRefreshesItsPane) {
    Small_editor editor;
    struct Case {
        const char* name;
        bool simple;
        iTable_spreadsheet* table;
    } cases[] = {
        {"the name/value table", false, editor.name_value},
        {"the simple editor's property table", true, editor.property},
    };
    Update_request_list* list = thread_update_requests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ipointer<Column_editor_presenter> p(c.simple
                                                ? Simple_column_editor_presenter::create(c.table, &editor)
                                                : Column_editor_presenter::create(c.table, &editor));
        p->get_matrix()->append_rows(1);
        p->get_window()->append_row();
        c.table->set_value(1, 0, variant("0"));
        c.table->set_selected_cell(1, 0);
        p->toggle_cell_value(1, 0);
        const Update_content_commands* pending = list->find(&editor.pane);
        ASSERT_NE(pending, nullptr);
        EXPECT_TRUE(pending->has_command(Sheet_update_context::code_refresh_table));
        EXPECT_FALSE(Spreadsheet_layout(c.table->get_layout()).band_2_set()) << "the cell range went";
        (void)list->take(&editor.pane);
    }
}

TEST(Column_editor_presenter, DeleteRemovesTheSelectedColumnOnlyInListMode) {
    Small_editor editor;
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.column_list, &editor));
    editor.column_list->set_selected_cell(0, 0);
    editor.layout = 2;
    p->delete_command();
    EXPECT_EQ(editor.preset.get_columns_count(), 2) << "outside layout 1";
    editor.layout = 1;
    editor.list_mode = 1;
    p->delete_command();
    EXPECT_EQ(editor.preset.get_columns_count(), 2) << "outside list mode 3";
    editor.list_mode = 3;
    p->delete_command();
    ASSERT_EQ(editor.preset.get_columns_count(), 1);
    EXPECT_STREQ(editor.preset.get_column(0)->get_caption().c_str(), "Name");
    EXPECT_EQ(editor.refreshes, 1);
}

TEST(Simple_column_editor_presenter, ARowIsWrittenBackIntoItsColumn) {
    Small_editor editor;
    ipointer<Simple_column_editor_presenter> p(
        Simple_column_editor_presenter::create(editor.property, &editor));
    editor.property->set_value(0, 0, variant("Key"));
    editor.property->set_value(1, 0, variant(1500));
    editor.property->set_selected_cell(0, 0);
    editor.column_a = 0;
    p->commit_cell_value(0, 0, variant("Key code"));
    EXPECT_STREQ(editor.preset.get_column(0)->get_caption().c_str(), "Key code");
    EXPECT_EQ(editor.preset.get_column(0)->get_width(), 1500);
    EXPECT_EQ(editor.updates, (std::vector<std::pair<long, long>>{{0, 0x41}}));
    EXPECT_TRUE(p->support_team_action());
    EXPECT_EQ(editor.flag_word, 1);
    p->delete_command();
    p->insert_command(Column_editor_presenter::command_insert_entry);
    EXPECT_EQ(editor.deleted + editor.added, 0) << "the simple editor's rows are its columns";

    ipointer<Preset_combobox_presenter> presets(
        Preset_combobox_presenter::create(editor.column_list, &editor));
    EXPECT_FALSE(presets->on_choose(variant()));
    EXPECT_TRUE(presets->on_choose(variant("Schedule")));
    EXPECT_EQ(editor.selected_preset, "Schedule");
    EXPECT_FALSE(presets->is_cell_editable(0, 0));
}

TEST(Column_editor_presenter, CommandsGoToTheTableTheyAreFor) {
    Small_editor editor;
    ipointer<Column_editor_presenter> names(Column_editor_presenter::create(editor.name_value, &editor));
    ipointer<Column_editor_presenter> columns(Column_editor_presenter::create(editor.property, &editor));

    names->insert_command(1);
    EXPECT_EQ(editor.name_value->get_table_rows_count(), 2) << "only the insert-entry command";
    names->insert_command(Column_editor_presenter::command_insert_entry);
    ASSERT_EQ(editor.name_value->get_table_rows_count(), 3);
    EXPECT_STREQ(editor.name_value->get_value(0, 2).ToString().c_str(), "") << "after the selected row";
    EXPECT_EQ(editor.changed_flags.back(), E::changed_rows);

    columns->insert_command(Column_editor_presenter::command_insert_entry);
    columns->delete_command();
    names->delete_command();
    EXPECT_EQ(editor.added, 1);
    EXPECT_EQ(editor.deleted, 1);
    columns->apply_command(3, 4);
    EXPECT_EQ(editor.applied, (std::vector<std::pair<long, long>>{{3, 4}}));
    EXPECT_FALSE(columns->handle_key('A'));
    EXPECT_FALSE(columns->sort_by_column(0));
    EXPECT_FALSE(columns->copy() || columns->paste());

    // Picking a cell type sets the selected column's type.
    editor.property->set_selected_cell(1, 1);
    EXPECT_TRUE(columns->on_choose(variant(7)));
    EXPECT_EQ(editor.preset.get_column(1)->get_cell_type(), 7);
    EXPECT_EQ(editor.property_reads, 1);
    EXPECT_EQ(editor.property->get_value(1, 1).ToLong(), 7);

    // Column 0 of the property table is not edited in layout 2; the column list never is.
    ipointer<Column_editor_presenter> list(Column_editor_presenter::create(editor.column_list, &editor));
    editor.layout = 2;
    EXPECT_FALSE(columns->is_cell_editable(0, 0));
    EXPECT_TRUE(columns->is_cell_editable(1, 0));
    EXPECT_FALSE(list->is_cell_editable(1, 0));
}

// Each table's drop-down list comes from the editor's list for that table; the column list has none.
TEST(Column_editor_presenter, EachTableOffersItsOwnList) {
    Small_editor editor;
    ipointer<Column_editor_presenter> names(Column_editor_presenter::create(editor.name_value, &editor));
    ipointer<Column_editor_presenter> columns(Column_editor_presenter::create(editor.property, &editor));
    ipointer<Column_editor_presenter> list(Column_editor_presenter::create(editor.column_list, &editor));
    ipointer<Preset_combobox_presenter> presets(
        Preset_combobox_presenter::create(editor.column_list, &editor));
    ipointer<Column_editor_presenter> orphan(Column_editor_presenter::create(editor.property, nullptr));
    const struct {
        Column_editor_presenter* presenter;
        bool offered;
        const char* first;
    } cases[] = {
        {names.get(), true, "Caption"},    {columns.get(), true, "TEXT"}, {list.get(), false, ""},
        {presets.get(), true, "Schedule"}, {orphan.get(), false, ""},
    };
    for (const auto& c : cases) {
        Sheet_choice_request request;
        EXPECT_EQ(c.presenter->prepare_combo_list(0, 0, request), c.offered) << c.first;
        if (c.offered) {
            ASSERT_FALSE(request.choices.empty());
            EXPECT_EQ(request.choices.front(), c.first);
        }
    }
}

// With no preset column and no tree level selected, a value picked in column 1 stays in the table.
TEST(Column_editor_presenter, AValuePickedWithNothingSelectedStaysInTheTable) {
    Small_editor editor;
    editor.column_a = -1;
    ipointer<Column_editor_presenter> names(Column_editor_presenter::create(editor.name_value, &editor));
    EXPECT_TRUE(names->on_choose(variant(900)));
    EXPECT_EQ(editor.name_value->get_value(1, 1).ToLong(), 900);
    EXPECT_TRUE(editor.updates.empty());
    EXPECT_TRUE(editor.changed_flags.empty());
}

} // namespace
