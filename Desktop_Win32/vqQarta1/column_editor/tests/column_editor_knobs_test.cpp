// The knobs of the column editor's tables, without the window: what each table lists, and what a
// move of the columns table's current cell posts to the other two.
#include "column_editor/Column_editor.h"
#include "column_editor/Column_editor_knobs.h"
#include "column_editor/Editor_sheet.h"
#include "column_preset_text.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_names.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> knob_texts(const iTable_spreadsheet& t, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < t.get_table_rows_count(); ++r)
        out.push_back(t.get_value(column, r).ToString().c_str());
    return out;
}

// The flags the table's first `count` columns were added with.
std::vector<std::uint32_t> column_flags(const iTable_spreadsheet& t, int count) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column)
        out[static_cast<std::size_t>(column)] = t.get_column_flags(column);
    return out;
}

class Knobs : public ::testing::Test, public column_knobs::Owner {
protected:
    void SetUp() override {
        auto* preset = new Column_preset_definition();
        Column_definition code(1, column_preset_test::S("Code"), 1000, 1);
        code.add_expression_set(column_preset_test::S("self.Code"), 0, 1);
        preset->add_column(code);
        Column_definition number(2, column_preset_test::S("No."), 600, 9); // a numbering column
        preset->add_column(number);
        Column_definition mixed(3, column_preset_test::S("Start"), 1200, 1);
        mixed.set_flags(mixed.get_flags() | Column_definition::flag_mixed_cell_types);
        preset->add_column(mixed);
        header.put_component(preset);
        ASSERT_TRUE(ed.open(&header));
        columns_knob = new Column_spreadsheet_knob(*this);
        columns.take_table(static_cast<iTable_spreadsheet*>(columns_knob->create_data_sheet()));
        property_knob = new Property_spreadsheet_knob();
        properties.take_table(static_cast<iTable_spreadsheet*>(property_knob->create_data_sheet()));
        template_knob = new Template_spreadsheet_knob(*this);
        templates.take_table(static_cast<iTable_spreadsheet*>(template_knob->create_data_sheet()));
    }
    void TearDown() override {
        thread_update_requests()->take(&properties);
        thread_update_requests()->take(&templates);
    }

    Column_editor& editor() override { return ed; }
    Editor_sheet& columns_pane() override { return columns; }
    Editor_sheet& properties_pane() override { return properties; }
    Editor_sheet& templates_pane() override { return templates; }
    std::vector<int>& sorted_templates() override { return sorted; }
    int templates_content() const override { return content; }
    void set_templates_content(int c) override { content = c; }
    bool sets_build_flag() override { return build_flag; }
    bool lists_visible_columns_only() override { return visible_only; }

    // The commands pending for a pane, taken off the queue.
    std::vector<std::uint32_t> pending(Editor_sheet& pane) {
        std::vector<std::uint32_t> codes;
        if (std::unique_ptr<Update_content_commands> e = thread_update_requests()->take(&pane))
            for (const Update_content_command* c = e->first_command(); c; c = c->next)
                codes.push_back(c->code());
        return codes;
    }

    Presentation_header header{Presentation_signature_id(4712), 0};
    Column_editor ed;
    Editor_sheet columns, properties, templates;
    Column_spreadsheet_knob* columns_knob = nullptr;
    Property_spreadsheet_knob* property_knob = nullptr;
    Template_spreadsheet_knob* template_knob = nullptr;
    std::vector<int> sorted;
    int content = 0;
    bool build_flag = true;
    bool visible_only = false;
};

TEST_F(Knobs, TheColumnsTableShowsEachColumnWithItsMarks) {
    iTable_spreadsheet& t = columns.data();
    columns_knob->fill_columns_table(t, &ed.preset(), 0);
    const int n = ed.get_expression_set_count();
    ASSERT_EQ(t.get_table_columns_count(), n + 5)
        << "caption, an expression per set, width, type, visible, icon";
    EXPECT_EQ(t.find_column("col_caption"), 0);
    EXPECT_EQ(t.find_column("col_show_icon"), n + 4);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"Code", "#", "Start"}))
        << "a numbering column shows \"#\"";
    EXPECT_EQ(t.get_value(n + 2, 2).ToString().str(), "TEXT*") << "a type differing in some set is marked";
    EXPECT_EQ(t.get_value(n + 2, 0).ToString().str(), "TEXT");
    // Taking the table back keeps the numbering column's caption and the type without its mark.
    ed.commit_table_edits(t, ed.preset());
    EXPECT_EQ(ed.preset().get_column(1)->get_caption().str(), "No.");
    EXPECT_EQ(ed.preset().get_column(2)->get_cell_type(), 1);
    // Without a preset the table is empty.
    columns_knob->fill_columns_table(t, nullptr, 0);
    EXPECT_EQ(t.get_table_columns_count(), 0);
    EXPECT_EQ(t.get_table_rows_count(), 0);
}

TEST_F(Knobs, AMoveOfTheCurrentCellPostsThePropertiesOnceAndACheckBoxAgain) {
    iTable_spreadsheet& t = columns.data();
    columns_knob->fill_columns_table(t, &ed.preset(), 0);
    const int n = ed.get_expression_set_count();
    struct Case {
        const char* what;
        int column, row;
        std::vector<std::uint32_t> posted;
    } cases[] = {
        {"a caption cell", 0, 0, {column_knobs::code_list_properties}},
        {"the same cell again", 0, 0, {}},
        {"another row", 0, 1, {column_knobs::code_list_properties}},
        {"a check box", n + 3, 1, {column_knobs::code_list_properties}},
        {"the same check box again", n + 3, 1, {column_knobs::code_list_properties}},
        {"beyond the columns", n + 9, 1, {}},
        // A cell without a row names no column: the properties table is emptied.
        {"no row", 0, -1, {column_knobs::code_list_properties}},
        {"beyond the rows", 1, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        columns_knob->current_cell_changed(nullptr, c.column, c.row);
        EXPECT_EQ(pending(properties), c.posted);
        EXPECT_TRUE(pending(templates).empty()) << "the templates table keeps what it lists";
    }
    // The pane hands the command to its knob: a visible TEXT column without expressions lists exactly
    // these three.
    columns_knob->current_cell_changed(nullptr, 0, 0);
    std::unique_ptr<Update_content_commands> e = thread_update_requests()->take(&properties);
    ASSERT_NE(e, nullptr);
    properties.update_content(0, e.get());
    EXPECT_EQ(knob_texts(properties.data(), 0), (std::vector<std::string>{"Caption", "Column id", "Width"}));
    EXPECT_EQ(property_knob->listing(), Property_spreadsheet_knob::Listing::column);
}

TEST_F(Knobs, TheColumnsTablesColumnsTakeTheirFlagsFromTheBuildFlags) {
    ed.set_expression_set_count(2);
    struct Case {
        std::uint32_t build; // the flags of the fill
        bool editor_says_yes;
        int caption_width;
        // caption, expression 0, expression 1, width, type, visible, show icon
        std::vector<std::uint32_t> flags;
    } cases[] = {
        {0, true, 2200, {9, 6, 6, 6, 6, 0, 0}},      {0, false, 2200, {9, 6, 6, 6, 6, 0, 0}},
        {0x40, true, 6200, {9, 6, 38, 6, 6, 0, 0}},  {0x40, false, 6200, {9, 38, 38, 6, 38, 0, 0}},
        {0xC0, false, 6200, {9, 6, 38, 6, 6, 0, 0}},
    };
    iTable_spreadsheet& t = columns.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.build) + (c.editor_says_yes ? " yes" : " no"));
        build_flag = c.editor_says_yes;
        columns_knob->fill_columns_table(t, &ed.preset(), c.build);
        EXPECT_EQ(column_flags(t, t.get_table_columns_count()), c.flags);
        EXPECT_EQ(t.get_column_preset().get_column(0)->get_width(), c.caption_width);
        EXPECT_TRUE(t.get_column_preset().get_column(0)->is_visible()) << "the table's flags hide nothing";
    }
    // With bit 0 the columns stand: only the rows are filled again.
    t.set_value(0, 0, variant(vq_string("changed")));
    columns_knob->fill_columns_table(t, &ed.preset(), 1);
    EXPECT_EQ(t.get_table_columns_count(), 7);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"Code", "#", "Start"}));
}

TEST_F(Knobs, TheSimpleEditorsTableListsTheVisibleColumnsAndTellsNoOtherTable) {
    ed.preset().get_column(0)->set_visibility(false);
    Editor_sheet pane;
    auto* simple = new Simple_column_spreadsheet_knob(*this);
    pane.take_table(static_cast<iTable_spreadsheet*>(simple->create_data_sheet()));
    iTable_spreadsheet& t = pane.data();
    const int n = ed.get_expression_set_count();
    struct Case {
        bool visible_only;
        std::vector<std::string> captions;
    } cases[] = {{false, {"Code", "#", "Start"}}, {true, {"#", "Start"}}};
    for (const Case& c : cases) {
        visible_only = c.visible_only;
        simple->fill_columns_table(t, &ed.preset(), 0);
        EXPECT_EQ(knob_texts(t, 0), c.captions) << c.visible_only;
        EXPECT_EQ(t.get_value(n + 2, t.get_table_rows_count() - 1).ToString().str(), "TEXT")
            << "the simple editor does not mark a type that differs in some set";
    }
    simple->current_cell_changed(nullptr, 0, 0);
    EXPECT_TRUE(pending(properties).empty());
    EXPECT_TRUE(pending(templates).empty());
    // Nothing to show: the columns are built all the same.
    Column_preset_definition hidden;
    Column_definition only(1, column_preset_test::S("Hidden"), 1000, 1);
    only.set_visibility(false);
    hidden.add_column(only);
    simple->fill_columns_table(t, &hidden, 0);
    EXPECT_EQ(t.get_table_rows_count(), 0);
    EXPECT_EQ(t.get_table_columns_count(), n + 5);
}

TEST_F(Knobs, ARefreshCommandKeepsTheCurrentCellOnItsColumnAfterARowWasAdded) {
    iTable_spreadsheet& t = columns.data();
    columns_knob->fill_columns_table(t, &ed.preset(), 0);
    t.set_selected_cell(0, 1); // on "#", the numbering column
    // A column comes in front of it; the editor asks for a refill that keeps the position, one row on.
    ed.preset().columns().insert_at(Column_definition(9, column_preset_test::S("New"), 1000, 1), 0);
    auto command = std::make_unique<column_knobs::Refill_columns_command>();
    command->preset = &ed.preset();
    command->flags = 1;
    command->row_delta = 1;
    column_knobs::post(columns, std::move(command));
    std::unique_ptr<Update_content_commands> e = thread_update_requests()->take(&columns);
    ASSERT_NE(e, nullptr);
    columns.update_content(0, e.get());
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"New", "Code", "#", "Start"}));
    EXPECT_EQ(t.get_selected_row_index(), 2) << "still on the numbering column";
    EXPECT_EQ(t.get_selected_col_index(), 0);
    // A row added at the end, where the current row was beyond the rows: the first shown row follows.
    t.set_selected_cell(0, 3);
    ed.preset().add_column(Column_definition(10, column_preset_test::S("Last"), 1000, 1));
    command = std::make_unique<column_knobs::Refill_columns_command>();
    command->preset = &ed.preset();
    command->flags = 1;
    command->row_delta = 1;
    column_knobs::post(columns, std::move(command));
    e = thread_update_requests()->take(&columns);
    ASSERT_NE(e, nullptr);
    columns.update_content(0, e.get());
    EXPECT_EQ(t.get_selected_row_index(), 3) << "the new row is shown by scrolling, the current row stays";
}

TEST_F(Knobs, InTheTreeLayoutTheTemplatesTableListsTheMembersOfTheLevelsType) {
    qEngine_resources& types = qEngine_resources::instance();
    qType* level_type = types.get_qtype(std::string_view("KnobLevel"));
    if (!level_type)
        level_type = types.create_type(0x7A0003, "KnobLevel");
    ed.set_layout(2);
    ed.tree_levels().remove_all();
    for (int i = 0; i < 2; ++i) {
        Tree_preview_item level;
        level.caption = column_preset_test::S("allInstances : KnobLevel");
        level.expression_set = static_cast<std::uint16_t>(i);
        level.item_type = level_type;
        ed.tree_levels().insert_at(level);
    }
    iTable_spreadsheet& t = columns.data();
    columns_knob->fill_tree_table(t, &ed.preset(), 0);
    ASSERT_EQ(t.get_table_rows_count(), 3) << "the captions, then a row per level";
    EXPECT_EQ(t.get_value(0, 2).ToLong(), 2) << "levels are numbered from 1, as their parent links count";
    EXPECT_EQ(t.get_value(3, 1).ToString().str(), "self.Code");
    EXPECT_EQ(t.get_row(1)->get_icon(), 121) << "a level whose type has no items yet";
    const Expression_definition* code = ed.preset().get_column(0)->find_expression_def(0, 1);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->type_id, level_type->get_type_code()) << "the level's expression lists its type";
    EXPECT_EQ(column_flags(t, 4), (std::vector<std::uint32_t>{10, 9, 6, 6}));
    using C = column_knobs::List_members_command;
    // The members command posted to the templates table: its flags, or -1 for none.
    auto members_flags = [&](int column, int row) {
        columns_knob->current_cell_changed(nullptr, column, row);
        thread_update_requests()->take(&properties);
        std::unique_ptr<Update_content_commands> e = thread_update_requests()->take(&templates);
        const auto* c = e ? static_cast<const C*>(e->first_command()) : nullptr;
        EXPECT_TRUE(!c || c->type == (column == 1 && row == 0 ? nullptr : level_type));
        return c ? static_cast<int>(c->flags) : -1;
    };
    EXPECT_EQ(members_flags(3, 1), 2) << "a preset column's cell lists the level's attributes";
    content = column_knobs::content_attributes;
    EXPECT_EQ(members_flags(4, 1), -1) << "the same level's attributes are listed already";
    EXPECT_EQ(members_flags(4, 2), 2) << "another level lists its own";
    EXPECT_EQ(members_flags(1, 2), 4) << "the tree definition lists the associations";
    EXPECT_EQ(members_flags(1, 0), 4) << "the header's tree cell: the root's associations";
}

TEST_F(Knobs, DefaultSettingsListTheTenAlwaysShownRows) {
    // Every number 0 and no collector thread; neither saving the scroll position nor translating (the
    // settings keep these two by their "do not" names).
    ed.set_general_setting_by_name(column_preset_test::S("Time accumulator multiplier"), variant(0L));
    ed.set_general_setting_by_name(column_preset_test::S("Collector thread"), variant(-1L));
    ed.set_general_setting_by_name(column_preset_test::S("Do not save scroll position"), variant(1L));
    ed.set_general_setting_by_name(column_preset_test::S("Don't translate"), variant(1L));
    iTable_spreadsheet& t = properties.data();
    property_knob->list_general_settings(t, &ed.settings());
    std::vector<std::string> names = knob_texts(t, 0);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Hide grid lines", "Hide navigation lines", "Disable copy/cut/paste",
                                        "Do not save scroll position", "Don't translate", "Disable sorting",
                                        "Time accumulator start date", "Time accumulator end date",
                                        "Time accumulator interval", "Options item source"}));
    // Settings that are set join the list in their place; a collector thread of 0 is one.
    ed.set_general_setting_by_name(column_preset_test::S("Collector thread"), variant(0L));
    ed.set_general_setting_by_name(column_preset_test::S("Hide header"), variant(1L));
    ed.set_general_setting_by_name(column_preset_test::S("Histogram divisor"), variant(0L));
    property_knob->list_general_settings(t, &ed.settings());
    names = knob_texts(t, 0);
    EXPECT_EQ(names[6], "Collector thread");
    EXPECT_EQ(names[7], "Hide header");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Histogram divisor"), 0) << "0 is not set";
}

TEST_F(Knobs, SettingsAreListedByTheirOwnRules) {
    iTable_spreadsheet& t = properties.data();
    const auto listed = [&](const char* name) {
        property_knob->list_general_settings(t, &ed.settings());
        const std::vector<std::string> names = knob_texts(t, 0);
        const auto at = std::find(names.begin(), names.end(), std::string(name));
        return at == names.end() ? std::string("-")
                                 : t.get_value(1, int(at - names.begin())).ToString().str();
    };
    const auto& all = presentation_names::general_setting_names;
    const int font_size =
        int(std::find_if(all.begin(), all.end(),
                         [](const char* n) { return std::string(n) == "Default font size"; }) -
            all.begin());
    EXPECT_EQ(listed("Time accumulator interval"), "0") << "no definition: the number 0";
    EXPECT_EQ(listed("Default font size"), "-");
    // A setting of these lists its definition whatever it holds; another one only when it is set.
    ed.settings().add_expression_def_long(0, 0, font_size);
    EXPECT_EQ(listed("Default font size"), "0");
    ed.set_general_setting_by_name(column_preset_test::S("Histogram divisor"), variant(0L));
    EXPECT_EQ(listed("Histogram divisor"), "-");
    // Saving the scroll position (translating) on: the opposite row is not listed.
    ed.set_general_setting_by_name(column_preset_test::S("Do not save scroll position"), variant(0L));
    EXPECT_EQ(listed("Do not save scroll position"), "-");
    ed.set_general_setting_by_name(column_preset_test::S("Do not save scroll position"), variant(1L));
    EXPECT_NE(listed("Do not save scroll position"), "-");
}

TEST_F(Knobs, ThePropertiesTablesRowsChooseTheirCellsByTheirKind) {
    ed.preset().get_column(0)->set_visibility(false);
    iTable_spreadsheet& t = properties.data();
    property_knob->list_column_properties(t, ed.preset().get_column(0), -1);
    ASSERT_EQ(t.get_table_columns_count(), 2);
    EXPECT_EQ(t.get_column_flags(0), 9u);
    EXPECT_EQ(t.get_column_flags(1), 6u);
    Column_definition& values = *t.get_column_preset().get_column(1);
    Expression_definition check, choice;
    ASSERT_TRUE(values.get_expression_def(1, 1, check));
    ASSERT_TRUE(values.get_expression_def(2, 1, choice));
    EXPECT_EQ(check.cell_type, 3) << "a row of kind 1 shows a check box";
    EXPECT_EQ(choice.cell_type, 2) << "a row of kind 2 a choice";
    const std::vector<std::string> names = knob_texts(t, 0);
    const auto visible = std::find(names.begin(), names.end(), std::string("Visible"));
    ASSERT_NE(visible, names.end()) << "a hidden column lists \"Visible\"";
    const int row = int(visible - names.begin());
    EXPECT_EQ(t.get_row_entry(row)->row_kind, 1);
    EXPECT_EQ(t.get_value(1, row).ToLong(), 0);
    EXPECT_EQ(t.get_row_entry(0)->row_kind, 0) << "the caption is text";
    // The pane shows the value of a kind-1 row as a check box, that of a text row as the column says.
    EXPECT_EQ(properties.cell_type_of_row_kind(values, t.get_row_entry(row)), 3);
    EXPECT_EQ(properties.cell_type_of_row_kind(values, t.get_row_entry(0)), 0);
}

TEST_F(Knobs, TemplatesComeByCaptionAndMembersBySort) {
    ed.templates().columns().remove_all();
    for (const char* caption : {"b", "A", ""})
        ed.templates().columns().insert_at(Column_definition(1, column_preset_test::S(caption), 1000, 1));
    iTable_spreadsheet& t = templates.data();
    template_knob->fill_templates_table(t, &ed.templates(), 0);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"", "A", "b"}));
    EXPECT_EQ(sorted, (std::vector<int>{2, 1, 0})) << "a row leads to its template";
    EXPECT_EQ(content, column_knobs::content_templates);

    qEngine_resources& types = qEngine_resources::instance();
    qType* task = types.get_qtype(std::string_view("KnobTask"));
    if (!task)
        task = types.create_type(0x40487A01, "KnobTask");
    qType* crew = types.get_qtype(std::string_view("KnobCrew"));
    if (!crew)
        crew = types.create_type(0x40487A02, "KnobCrew");
    task->add_property("Name", variant::vt_string);
    task->add_property("Days", variant::vt_long);
    task->add_property("Crew", crew->get_type_code());
    task->add_collection("Steps", crew->get_type_code());
    template_knob->list_type_members(t, task, 2);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"Name", "Days", "Crew"}));
    EXPECT_EQ(knob_texts(t, 1), (std::vector<std::string>{"string", "long", "KnobCrew"}));
    EXPECT_EQ(content, column_knobs::content_attributes);
    template_knob->list_type_members(t, task, 4);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"Crew", "Steps"})) << "what leads to a type";
    EXPECT_EQ(content, column_knobs::content_associations);
    template_knob->list_type_members(t, crew, 2);
    EXPECT_EQ(t.get_table_rows_count(), 0);
    EXPECT_EQ(content, column_knobs::content_nothing);
}

// What a member's values lead to decides the lists it shows in and the name of its type; the lists keep
// or make their columns as the command asks.
TEST_F(Knobs, MembersListedByWhatTheirValuesLeadTo) {
    qEngine_resources& types = qEngine_resources::instance();
    qType* owner = types.get_qtype(std::string_view("KnobOwner"));
    if (!owner) {
        owner = types.create_type(0x40487A05, "KnobOwner");
        types.create_type(0x40487A06, "KnobPart");
        owner->add_property("Weight", variant::vt_number);
        owner->add_property("Due", variant::vt_date);
        owner->add_property("Done", variant::vt_bool);
        owner->add_property("Lag", variant::vt_span);
        owner->add_property("Cost", variant::vt_currency);
        owner->add_property("Part", 0x40487A06);
        owner->add_property("Ghost", 0x40487A07); // a reference to a type not registered
        owner->add_collection("Parts", 0x40487A06 | kernel::type_collection_bit);
    }
    iTable_spreadsheet& t = templates.data();
    template_knob->list_type_members(t, owner, 2);
    EXPECT_EQ(knob_texts(t, 0),
              (std::vector<std::string>{"Weight", "Due", "Done", "Lag", "Cost", "Part", "Ghost"}));
    EXPECT_EQ(knob_texts(t, 1), (std::vector<std::string>{"variant", "date", "boolean", "timespan",
                                                          "currency", "KnobPart", "item"}));
    ASSERT_EQ(t.get_table_columns_count(), 2);
    EXPECT_TRUE(t.get_column_preset().columns()[0].is_auto_isearch());

    // Without bit 2 the association list keeps the columns it finds.
    template_knob->list_type_members(t, owner, 0);
    EXPECT_EQ(knob_texts(t, 0), (std::vector<std::string>{"Part", "Ghost", "Parts"}));
    EXPECT_EQ(knob_texts(t, 1), (std::vector<std::string>{"KnobPart", "item", "KnobPart"}));
    EXPECT_GE(t.find_column("col_attr_name"), 0);
    template_knob->list_type_members(t, owner, 4);
    EXPECT_GE(t.find_column("col_assoc_name"), 0) << "bit 2 makes them again";
    EXPECT_EQ(content, column_knobs::content_associations);

    // A template list that keeps the position keeps the columns too.
    template_knob->fill_templates_table(t, &ed.templates(), 1);
    EXPECT_GE(t.find_column("col_assoc_name"), 0);
    template_knob->fill_templates_table(t, &ed.templates(), 0);
    EXPECT_GE(t.find_column("col_caption"), 0);
    EXPECT_EQ(t.get_table_columns_count(), 1);
}

} // namespace
