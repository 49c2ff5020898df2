// The column editor's presenters write cell edits, toggles and combo choices back into the edited
// preset's columns, and the editor's sorted name lists.
#include "presentation/Column_editing_presenters.h"
#include "presentation/Named_entry_list.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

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
        name_value = new iData_set_spreadsheet();
        name_value->init_data_sheet(2, 2);
        name_value->set_data_cell_value(1, 1, variant("Caption"));
        name_value->set_data_cell_value(1, 2, variant("Width"));
        property = new iData_set_spreadsheet();
        column_list = new iData_set_spreadsheet();
    }

    Table table_of(const iData_set_spreadsheet* sheet) const override {
        return sheet == name_value.get()    ? table_name_value
               : sheet == property.get()    ? table_property
               : sheet == column_list.get() ? table_column_list
                                            : table_none;
    }
    int get_selected_column(Table) const override { return selected_cell_column; }
    int get_selected_row(Table) const override { return selected_row; }
    int get_selected_column_index() const override { return column_a; }
    int get_selected_property_index() const override { return property_b; }
    bool is_header_type_cell_selected() const override { return false; }
    int get_tree_levels_count() const override { return 0; }
    int get_layout() const override { return layout; }
    int get_list_mode() const override { return list_mode; }
    long get_layout_word() const override { return 77; }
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
    void post_update_content(long word, long code, long, long) override { updates.push_back({word, code}); }
    void post_property_changed(int, const Column_definition*, int, std::uint32_t flags) override {
        changed_flags.push_back(flags);
    }

    bool maps_rows_to_visible_columns() const override { return false; }
    Column_definition* get_visible_column(int index) override { return preset.get_column(index); }
    // A property-table row holds a column's caption and width.
    void read_row_into_column(int row, Column_definition* column) override {
        column->set_caption(property->get_data_cell_value(1, row + 1).ToString());
        column->set_width(static_cast<std::int32_t>(property->get_data_cell_value(2, row + 1).ToLong()));
    }
    void set_flag_word(long word) override { flag_word = word; }
    void select_preset(const vq_string& name) override { selected_preset = name.str(); }

    Column_preset_definition preset;
    long flag_word = 0;
    std::string selected_preset;
    ipointer<iData_set_spreadsheet> name_value, property, column_list;
    int selected_cell_column = 1, selected_row = 1, column_a = 1, property_b = -1, layout = 1, list_mode = 3;
    int property_reads = 0, refreshes = 0;
    std::vector<std::pair<long, long>> updates;
    std::vector<std::uint32_t> changed_flags;
};

TEST(Column_editor_presenter, CommitsWriteBackAndRefusalsPutTheOldValueBack) {
    Small_editor editor;
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.name_value.get(), &editor));
    EXPECT_EQ(editor.name_value->get_presenter(), p.get());
    EXPECT_EQ(editor.name_value->get_slot(iData_set_spreadsheet::slot_sensors_matrix), p->get_matrix());
    editor.name_value->set_data_cell_value(2, 2, variant(4000));

    p->commit_cell_value(1, 0, variant(2500));
    EXPECT_EQ(editor.preset.get_column(1)->get_width(), 2500);
    EXPECT_EQ(editor.updates, (std::vector<std::pair<long, long>>{{0, 1}}));

    p->commit_cell_value(1, 0, variant(50));
    EXPECT_EQ(editor.preset.get_column(1)->get_width(), 2500) << "refused";
    EXPECT_EQ(editor.name_value->get_data_cell_value(2, 2).ToLong(), 2500)
        << "the table shows the kept value";
    EXPECT_EQ(editor.updates.size(), 1u);

    p->commit_cell_value(0, 0, variant("Width"));
    EXPECT_STREQ(editor.name_value->get_data_cell_value(1, 2).ToString().c_str(), "Width")
        << "the name column is not edited";

    // Picking a property name fills in that property's value.
    editor.selected_cell_column = 0;
    editor.selected_row = 0;
    EXPECT_TRUE(p->apply_combo_choice(variant("Caption")));
    EXPECT_STREQ(editor.name_value->get_data_cell_value(2, 1).ToString().c_str(), "Name");
    EXPECT_EQ(editor.changed_flags.back(), E::changed_name);

    ipointer<Column_editor_presenter> orphan(Column_editor_presenter::create(editor.property.get(), nullptr));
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
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.name_value.get(), &editor));
    editor.name_value->set_data_cell_value(2, 1, variant("0"));
    editor.selected_row = 0;
    p->toggle_cell_value(1, 0);
    EXPECT_EQ(editor.name_value->get_data_cell_value(2, 1).GetType(), variant::vt_long);
    EXPECT_STREQ(editor.preset.get_column(1)->get_caption().c_str(), "1")
        << "written back through the editor";
}

TEST(Column_editor_presenter, DeleteRemovesTheSelectedColumnOnlyInListMode) {
    Small_editor editor;
    ipointer<Column_editor_presenter> p(Column_editor_presenter::create(editor.column_list.get(), &editor));
    editor.selected_row = 0;
    editor.layout = 2;
    p->delete_column();
    EXPECT_EQ(editor.preset.get_columns_count(), 2) << "outside layout 1";
    editor.layout = 1;
    p->delete_column();
    ASSERT_EQ(editor.preset.get_columns_count(), 1);
    EXPECT_STREQ(editor.preset.get_column(0)->get_caption().c_str(), "Name");
    EXPECT_EQ(editor.refreshes, 1);
}

TEST(Simple_column_editor_presenter, ARowIsWrittenBackIntoItsColumn) {
    Small_editor editor;
    ipointer<Simple_column_editor_presenter> p(
        Simple_column_editor_presenter::create(editor.property.get(), &editor));
    editor.property->set_data_cell_value(1, 1, variant("Key"));
    editor.property->set_data_cell_value(2, 1, variant(1500));
    editor.selected_row = 0;
    editor.column_a = 0;
    p->commit_cell_value(0, 0, variant("Key code"));
    EXPECT_STREQ(editor.preset.get_column(0)->get_caption().c_str(), "Key code");
    EXPECT_EQ(editor.preset.get_column(0)->get_width(), 1500);
    EXPECT_EQ(editor.updates, (std::vector<std::pair<long, long>>{{0, 0x41}}));
    p->support_team_action();
    EXPECT_EQ(editor.flag_word, 1);

    ipointer<Preset_combobox_presenter> presets(
        Preset_combobox_presenter::create(editor.column_list.get(), &editor));
    EXPECT_FALSE(presets->apply_combo_choice(variant()));
    EXPECT_TRUE(presets->apply_combo_choice(variant("Schedule")));
    EXPECT_EQ(editor.selected_preset, "Schedule");
    EXPECT_FALSE(presets->is_cell_editable(0, 0));
}

TEST(Named_entry_list, KeepsNamesInCollationOrder) {
    std::vector<vq_string> names = {vq_string("beta"), vq_string("alpha"), vq_string("delta"),
                                    vq_string("gamma"), vq_string("Beta")};
    std::vector<Named_entry> records(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        records[i].name = &names[i];
    Named_entry list_empty{};
    Named_entry_list list;
    EXPECT_EQ(list.find(&records[0]), -1);
    EXPECT_EQ(list.insert_sorted(&records[0]), 0);
    EXPECT_EQ(list.find(&records[0]), 0);
    list.insert_sorted(&records[1]);
    list.insert_sorted(&records[2]);
    list.insert_sorted(&records[3]);
    std::vector<std::string> order;
    for (int i = 0; i < list.get_count(); ++i)
        order.push_back(list.get_at(i)->name->str());
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(list.find(&records[3]), 3);
    EXPECT_EQ(list.insert_sorted(&list_empty), 0) << "no name sorts as the empty name";
    Named_entry missing{nullptr, &names[4]};
    vq_string epsilon("epsilon");
    Named_entry absent{nullptr, &epsilon};
    EXPECT_EQ(list.find(&absent), -1);
    (void)missing;

    struct Node {
        Node* next;
    } c{nullptr}, b{&c}, a{&b};
    EXPECT_EQ(list_find_tail(&a), &c);
    EXPECT_EQ(list_find_tail(&c), &c);
}

} // namespace

TEST(Named_entry_list, TheLowerBoundTakesTheBisectionsTieBreaks) {
    // Names ["", "A", "b"]: a key below all gives 0, one past all the last index, "B" the entry "b".
    std::vector<vq_string> names = {vq_string(""), vq_string("A"), vq_string("b")};
    std::vector<Named_entry> records(names.size());
    Named_entry_list list;
    EXPECT_EQ(list.lower_bound(&records[0]), -1) << "an empty list has no bound";
    for (std::size_t i = 0; i < names.size(); ++i) {
        records[i].name = &names[i];
        list.insert_sorted(&records[i]);
    }
    struct Case {
        const char* key;
        int bound;
    } cases[] = {{"", 0}, {"A", 1}, {"B", 2}, {"z", 2}};
    for (const Case& c : cases) {
        vq_string key(c.key);
        Named_entry entry{nullptr, &key};
        EXPECT_EQ(list.lower_bound(&entry), c.bound) << c.key;
    }
    // Templates inserted as "b", "A", "" come out with the empty caption first.
    std::vector<vq_string> templates = {vq_string("b"), vq_string("A"), vq_string("")};
    std::vector<Named_entry> t(templates.size());
    Named_entry_list sorted;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        t[i].name = &templates[i];
        sorted.insert_sorted(&t[i]);
    }
    std::vector<std::string> order;
    for (int i = 0; i < sorted.get_count(); ++i)
        order.push_back(sorted.get_at(i)->name->str());
    EXPECT_EQ(order, (std::vector<std::string>{"", "A", "b"}));
}
