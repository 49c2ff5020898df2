// The data levels of the column editor: removing, moving and adding levels keeps the levels, the
// expression-set count and every column's expressions consistent with one another.
#include "column_editor/Column_editor.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

vq_string S(const std::string& text) {
    return vq_string(text.c_str());
}

class ColumnEditorLevels : public ::testing::Test {
protected:
    // Levels (depth, set, type): Project 1/0, Activity 2/1 with Step 3/2 below it, Resource 2/3.
    // Every column holds "c<column>s<set>" in each set, plus a "Step" expression outside the sets.
    void SetUp() override {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        project = engine.create_type(0x40500001, "Project");
        activity = engine.create_type(0x40500002, "Activity");
        step = engine.create_type(0x40500003, "Step");
        resource = engine.create_type(0x40500004, "Resource");
        add_level("allInstances : Project", 1, project);
        add_level("Activities : Activity", 2, activity);
        add_level("Activities.Steps : Step", 3, step);
        add_level("Resources : Resource", 2, resource);
        editor.set_expression_set_count(4);
        for (int c = 0; c < 2; ++c) {
            Column_definition column(c + 1, S("Col" + std::to_string(c)), 100, 1);
            for (int set = 0; set < 4; ++set)
                column.add_expression_set(S(text(c, set)), set, 1);
            editor.preset().add_column(column);
        }
    }
    void TearDown() override { qEngine_resources::instance().unload(0, true); }

    void add_level(const char* caption, int depth, qType* type) {
        Tree_preview_item t;
        t.caption = S(caption);
        t.depth = static_cast<std::uint16_t>(depth);
        t.expression_set = static_cast<std::uint16_t>(editor.tree_levels().get_count());
        t.item_type = type;
        editor.tree_levels().insert_at(t, -1);
    }
    static std::string text(int column, int set) {
        return "c" + std::to_string(column) + "s" + std::to_string(set);
    }
    // "caption@set" per level.
    std::vector<std::string> levels() {
        std::vector<std::string> out;
        for (const Tree_preview_item& t : editor.tree_levels())
            out.push_back(std::string(t.caption.c_str()) + "@" + std::to_string(t.expression_set));
        return out;
    }
    // The text of each set of a column, in set order.
    std::vector<std::string> sets_of(int column) {
        std::vector<std::string> out;
        for (int set = 0; set < editor.get_expression_set_count(); ++set)
            out.push_back(editor.preset().get_column(column)->get_expression_def(set, 1).c_str());
        return out;
    }

    Column_editor editor;
    qType* project = nullptr;
    qType* activity = nullptr;
    qType* step = nullptr;
    qType* resource = nullptr;
};

TEST(TreeDefinitionText, CaptionAndParentLink) {
    struct Case {
        const char* text;
        const char* caption;
        int link;
    } cases[] = {
        {"  Activities : Activity --> 2 ", "Activities : Activity", 2},
        {"Resources : Resource", "Resources : Resource", 0},
        {"Odd -->", "Odd", 0},
        {"Odd --> x", "Odd", 0},
    };
    for (const Case& c : cases) {
        vq_string caption;
        int link = -1;
        parse_tree_definition_text(S(c.text), caption, link);
        EXPECT_STREQ(caption.c_str(), c.caption) << c.text;
        EXPECT_EQ(link, c.link) << c.text;
    }
}

TEST_F(ColumnEditorLevels, RemovingALevelTakesItsSubLevelsAndTheirSets) {
    editor.tree_levels()[3].reference = 3; // Resource names Step's row: that row goes
    editor.remove_level(1);
    EXPECT_EQ(levels(), (std::vector<std::string>{"allInstances : Project@0", "Resources : Resource@1"}));
    EXPECT_EQ(editor.get_expression_set_count(), 2);
    EXPECT_EQ(sets_of(0), (std::vector<std::string>{"c0s0", "c0s3"}));
    EXPECT_EQ(editor.preset().get_column(1)->get_expressions_no(), 2);
    EXPECT_EQ(editor.tree_levels()[1].reference, 0);
}

TEST_F(ColumnEditorLevels, MovingALevelCarriesItsBlockAndItsSets) {
    EXPECT_EQ(editor.move_level_up(1), 0) << "no earlier sibling under the same parent";
    EXPECT_EQ(editor.move_level_down(3), 0) << "the last level";
    EXPECT_EQ(editor.move_level_down(0), 0) << "the root stays";

    EXPECT_EQ(editor.move_level_down(1), 1);
    EXPECT_EQ(levels(), (std::vector<std::string>{"allInstances : Project@0", "Resources : Resource@1",
                                                  "Activities : Activity@2", "Activities.Steps : Step@3"}));
    EXPECT_EQ(sets_of(0), (std::vector<std::string>{"c0s0", "c0s3", "c0s1", "c0s2"}));

    EXPECT_EQ(editor.move_level_up(2), 1) << "back again";
    EXPECT_EQ(levels()[1], "Activities : Activity@1");
    EXPECT_EQ(sets_of(1), (std::vector<std::string>{"c1s0", "c1s1", "c1s2", "c1s3"}));
}

TEST_F(ColumnEditorLevels, LevelsWithoutTypeStayWhereTheyAre) {
    editor.tree_levels()[3].item_type = nullptr;
    EXPECT_EQ(editor.move_level_up(3), 0);
    EXPECT_EQ(levels()[3], "Resources : Resource@3");
}

TEST_F(ColumnEditorLevels, AddingALevelOpensAnExpressionSetBehindItsParent) {
    Expression_definition for_steps;
    for_steps.set = 90;
    for_steps.id = 1;
    for_steps.type_id = step->get_type_code();
    for_steps.text = S("self.Name");
    put_expression(editor.preset().get_column(0)->expressions(), for_steps);
    editor.tree_levels()[3].reference = 3; // Resource names Step's row, which moves one down
    ASSERT_TRUE(editor.add_navigation_level(1, S("Steps"), S("Step")));
    // The new level evaluates the set of the level that lists its type already, which moved up with the
    // other sets behind the parent.
    EXPECT_EQ(levels(), (std::vector<std::string>{"allInstances : Project@0", "Activities : Activity@1",
                                                  "Steps : Step@3", "Activities.Steps : Step@3",
                                                  "Resources : Resource@4"}));
    EXPECT_EQ(editor.tree_levels()[2].depth, 3);
    EXPECT_EQ(editor.tree_levels()[2].reference, 0);
    EXPECT_EQ(editor.tree_levels()[2].item_type, step);
    EXPECT_EQ(editor.tree_levels()[4].reference, 4);
    EXPECT_EQ(editor.get_expression_set_count(), 5);
    EXPECT_EQ(sets_of(1), (std::vector<std::string>{"c1s0", "c1s1", "", "c1s2", "c1s3"}));
    EXPECT_STREQ(editor.preset().get_column(0)->get_expression_def(2, 1).c_str(), "self.Name")
        << "the new set gets the column's expression written for its type";
    EXPECT_STREQ(editor.tree_levels()[2].navigation.c_str(), "allInstances.Activities.Steps");

    ASSERT_TRUE(editor.add_navigation_level(-1, S("allInstances"), S("Calendar")));
    EXPECT_EQ(levels().back(), "allInstances : Calendar@0") << "no level lists its type";
    EXPECT_EQ(editor.tree_levels()[5].depth, 1);
    EXPECT_EQ(editor.tree_levels()[5].item_type, nullptr) << "a type the kernel does not know";
    EXPECT_EQ(editor.get_expression_set_count(), 6);
    EXPECT_FALSE(editor.add_navigation_level(6, S("x"), S("Step"))) << "no such parent";
}

TEST_F(ColumnEditorLevels, DeletingRefusesTheRootAndLevelsWithoutType) {
    editor.tree_levels()[3].item_type = nullptr;
    EXPECT_FALSE(editor.delete_level(0));
    EXPECT_FALSE(editor.delete_level(3));
    EXPECT_EQ(editor.tree_levels().get_count(), 4);
    EXPECT_TRUE(editor.delete_level(1));
    EXPECT_EQ(levels(), (std::vector<std::string>{"allInstances : Project@0", "Resources : Resource@1"}));
    EXPECT_EQ(editor.get_expression_set_count(), 2);
}

TEST_F(ColumnEditorLevels, RetargetingKeepsTheAssociationPath) {
    editor.retarget_level(0, S("x"), S("Resource"));
    EXPECT_STREQ(editor.tree_levels()[0].caption.c_str(), "allInstances : Resource");
    EXPECT_EQ(editor.tree_levels()[0].item_type, resource);
    editor.retarget_level(2, S("Predecessors"), S("Activity"));
    EXPECT_STREQ(editor.tree_levels()[2].caption.c_str(), "Activities.Steps.Predecessors : Activity");
}

TEST_F(ColumnEditorLevels, AnInsertedTemplateTakesTheExpressionOfEachLevelsType) {
    // Written for a Project in every set, and for an Activity in a set of its own far out.
    Column_definition t(9, S("Tmpl"), 100, 1);
    for (int set = 0; set < 4; ++set) {
        t.add_expression_set(S("project" + std::to_string(set)), set, 1);
        t.find_expression_def(set, 1)->type_id = project->get_type_code();
    }
    t.add_expression_set(S("activity"), 200, 1);
    t.find_expression_def(200, 1)->type_id = activity->get_type_code();
    editor.templates().columns().insert_at(t, -1);

    editor.insert_template_column(1, 0);
    const Column_definition& inserted = *editor.preset().get_column(2);
    EXPECT_STREQ(inserted.get_expression_def(0, 1).c_str(), "project0");
    EXPECT_STREQ(inserted.get_expression_def(1, 1).c_str(), "activity") << "the Activity level";
    EXPECT_STREQ(inserted.get_expression_def(3, 1).c_str(), "project3") << "no Resource expression to take";
    EXPECT_EQ(inserted.get_max_expression_index(), 200) << "only the template's own sets";
    for (const Expression_definition& e : inserted.get_expressions())
        EXPECT_TRUE(e.set < 4 || e.set == 200) << "an expression parked in set " << int(e.set);
}

} // namespace
