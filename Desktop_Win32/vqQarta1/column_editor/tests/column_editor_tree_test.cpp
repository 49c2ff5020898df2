// The data levels of the column editor's tree layout over a presentation that collects a project's
// activities: the levels come from the presentation's collector instructions, the template pane offers
// the associations to reach further levels, and "OK" compiles the edited levels into the instructions.
#include "column_editor/Column_editor.h"
#include "column_preset_text.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using W = Column_editor;

std::vector<std::string> pane_texts(Editor_sheet& pane, int column) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(std::max(pane.data().get_table_rows_count(), 0)));
    for (int r = 0; r < pane.data().get_table_rows_count(); ++r)
        out.push_back(pane.data().get_value(column, r).ToString().c_str());
    return out;
}

class ColumnEditorTree : public ::testing::Test {
protected:
    void SetUp() override {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        activity = engine.create_type(0x40000012, "Activity");
        resource = engine.create_type(0x40000013, "Resource");
        project = engine.create_type(0x40080011, "Project");
        project->add_collection("Activities", activity->get_type_code());
        project->add_collection("Resources", resource->get_type_code());
        activity->add_property("Code");
        resource->add_collection("Activities", activity->get_type_code());

        auto* preset = new Column_preset_definition();
        Column_definition code(1, column_preset_test::S("Codice"), 1000, 1);
        code.add_expression_set(column_preset_test::S("self.Code"), 0, 1);
        preset->add_column(code);
        preset->set_orientation(2);
        header.put_component(preset);

        auto* ins = new Auto_collector_instructions(4);
        Source_descriptor d;
        d.type_id = project->get_type_code();
        d.attribute_index = static_cast<std::uint16_t>(project->get_member_no("Activities"));
        d.owner_flag = 1;
        ins->set_source_descriptor(d);
        ins->set_row_type_id(activity->get_type_code());
        ins->sort_keys().push_back({"self.Code", Collector_sort_direction::ascending});
        header.put_component(ins);
        instructions = ins;
        open_window();
    }
    void TearDown() override {
        window = nullptr;
        editor.reset();
        qEngine_resources::instance().unload(0, true);
    }
    void open_window() {
        window = nullptr;
        editor = std::make_unique<Column_editor>();
        ASSERT_TRUE(editor->open(&header, 4));
        ASSERT_EQ(editor->get_layout(), 2);
        window = editor.get();
        ASSERT_TRUE(window->create(nullptr));
    }
    Editor_sheet& columns() { return window->column_pane(); }
    Editor_sheet& templates() { return window->template_pane(); }
    // The template pane's row naming the member.
    int template_row(const char* member) {
        const std::vector<std::string> names = pane_texts(templates(), 0);
        for (std::size_t r = 0; r < names.size(); ++r)
            if (names[r] == member)
                return static_cast<int>(r);
        return -1;
    }
    void click(int id) { column_preset_test::click_control(*window, id); }

    Presentation_header header{Presentation_signature_id(4712), 0};
    Auto_collector_instructions* instructions = nullptr;
    std::unique_ptr<Column_editor> editor;
    W* window = nullptr;
    qType* project = nullptr;
    qType* activity = nullptr;
    qType* resource = nullptr;
};

TEST_F(ColumnEditorTree, TheLevelsComeFromTheInstructionsAndGoBackIntoThemWithOk) {
    EXPECT_EQ(pane_texts(columns(), 1), (std::vector<std::string>{"", "Activities : Activity"}));
    EXPECT_EQ(pane_texts(columns(), 3)[1], "self.Code");

    // The header cell: the template pane lists what a project reaches.
    columns().select_cell(1, 0, false);
    const int resources = template_row("Resources");
    ASSERT_GE(resources, 0) << "the project's associations are not listed";
    EXPECT_EQ(pane_texts(templates(), 1)[static_cast<std::size_t>(resources)], "Resource");
    templates().select_cell(0, resources, false);
    click(W::id_from_template);
    EXPECT_EQ(pane_texts(columns(), 1),
              (std::vector<std::string>{"", "Activities : Activity", "Resources : Resource"}));
    EXPECT_EQ(editor->get_expression_set_count(), 2);

    click(W::id_ok);
    EXPECT_EQ(window->result(), Column_editor::result_data);
    ASSERT_EQ(instructions->get_tree_levels().size(), 2u);
    EXPECT_EQ(instructions->get_tree_levels()[1].caption, "Resources : Resource");
    EXPECT_EQ(instructions->get_tree_levels()[1].type_id, resource->get_type_code());
    EXPECT_EQ(instructions->get_sort_keys().size(), 1u) << "the first level's order stays";

    // Opened again, the editor shows the levels saved.
    open_window();
    EXPECT_EQ(pane_texts(columns(), 1),
              (std::vector<std::string>{"", "Activities : Activity", "Resources : Resource"}));
    click(W::id_ok);
    EXPECT_EQ(window->result(), Column_editor::result_nothing) << "nothing changed the second time";
}

TEST_F(ColumnEditorTree, LevelButtonsWorkOnTheSelectedLevelOnly) {
    columns().select_cell(1, 0, false);
    templates().select_cell(0, template_row("Resources"), false);
    click(W::id_from_template);
    columns().select_cell(1, 0, false);
    templates().select_cell(0, template_row("Activities"), false);
    click(W::id_from_template);
    ASSERT_EQ(pane_texts(columns(), 1).size(), 4u);

    // "Up" on the last level: it changes places with the one above, and the selection follows it.
    columns().select_cell(1, 3, false);
    click(W::id_up);
    EXPECT_EQ(pane_texts(columns(), 1),
              (std::vector<std::string>{"", "Activities : Activity", "Activities : Activity",
                                        "Resources : Resource"}));
    EXPECT_EQ(columns().selected_row(), 2);

    // ">>" on a level: it lists another type through the association.
    columns().select_cell(1, 3, false);
    const int to = template_row("Activities");
    ASSERT_GE(to, 0) << "no associations listed for the level";
    templates().select_cell(0, to, false);
    click(W::id_all_from_templates);
    EXPECT_EQ(pane_texts(columns(), 1)[3], "Resources.Activities : Activity");

    // "Delete" refuses the root and takes a level.
    columns().select_cell(1, 1, false);
    click(W::id_delete);
    EXPECT_EQ(pane_texts(columns(), 1).size(), 4u);
    columns().select_cell(1, 3, false);
    click(W::id_delete);
    EXPECT_EQ(pane_texts(columns(), 1),
              (std::vector<std::string>{"", "Activities : Activity", "Activities : Activity"}));
    EXPECT_EQ(editor->get_expression_set_count(), 2);
}

TEST_F(ColumnEditorTree, APresetSavedKeepsTheLevelsAsEdited) {
    columns().select_cell(1, 0, false);
    templates().select_cell(0, template_row("Resources"), false);
    click(W::id_from_template);
    window->prompts().name_preset = [](vq_string& name) {
        name = column_preset_test::S("Piano");
        return IDOK;
    };
    click(W::id_save_as);
    const Auto_collector_instructions* saved = nullptr;
    const Component_content_array& base = header.get_base_content_array();
    for (int i = 0; i < base.get_count(); ++i)
        if (auto* c = dynamic_cast<const Auto_collector_instructions*>(base.get_at(i));
            c && c != instructions && std::string(c->preset_name.c_str()) == "Piano")
            saved = c;
    ASSERT_NE(saved, nullptr) << "no instructions saved with the preset";
    ASSERT_EQ(saved->get_tree_levels().size(), 2u);
    EXPECT_EQ(saved->get_tree_levels()[1].caption, "Resources : Resource");
    EXPECT_TRUE(instructions->get_tree_levels().empty()) << "the instructions in use change only with OK";

    // Chosen again, the preset brings its levels; "Anuluj" puts the instructions back.
    open_window();
    window->prompts().choose_preset = [](const std::vector<vq_string>& names, POINT) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (std::string(names[i].c_str()) == "Piano")
                return static_cast<int>(i);
        return -1;
    };
    click(W::id_preset_combo);
    EXPECT_EQ(pane_texts(columns(), 1),
              (std::vector<std::string>{"", "Activities : Activity", "Resources : Resource"}));
    click(W::id_cancel);
    EXPECT_TRUE(instructions->get_tree_levels().empty()) << "Annulla left the preset's instructions in use";
}

TEST_F(ColumnEditorTree, TheSourceTypeIsTheOwnersWhileItsRowsAreTyped) {
    editor->DestroyWindow();
    EXPECT_EQ(editor->get_source_item_type(), project);
    Source_descriptor d = instructions->get_source_descriptor();
    d.flags |= Source_descriptor::flag_untyped_rows;
    instructions->set_source_descriptor(d);
    EXPECT_EQ(editor->get_source_item_type(), nullptr) << "untyped rows";
    d.flags = 0;
    d.type_id = 0x400C0011; // a script type's class
    instructions->set_source_descriptor(d);
    EXPECT_EQ(editor->get_source_item_type(), nullptr);
    Column_editor other;
    ASSERT_TRUE(other.open(&header, 3)) << "a presentation collects as its sheets do";
    EXPECT_EQ(other.get_source_item_type(), nullptr) << "a source kind without owner";
    Presentation_header bare{Presentation_signature_id(4713), 0};
    bare.put_component(new Column_preset_definition());
    ASSERT_TRUE(other.open(&bare, 4)) << "a presentation without instructions is edited all the same";
    EXPECT_EQ(other.get_collector_instructions(), nullptr);
    other.ensure_tree_preview();
    EXPECT_EQ(other.tree_levels().get_count(), 0) << "no levels without instructions";
}

} // namespace
