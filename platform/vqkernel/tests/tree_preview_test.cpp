// The levels of a collection's tree as the column editor edits them: built from collector instructions,
// compiled back into new ones, and compared.
#include "kernel_fixture.h"

#include "vqkernel/kernel_bytes.h"

#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/tree_preview.h"

#include <string>
#include <vector>

namespace {

class Tree_preview_test : public Kernel_fixture {
protected:
    // An activity's steps, sorted by name, grouped by kind, the finished ones left out, two levels open.
    Auto_collector_instructions steps_of_an_activity() {
        Auto_collector_instructions ins(4);
        Source_descriptor d;
        d.type_id = activity_code;
        d.attribute_index = static_cast<std::uint16_t>(steps);
        d.owner_flag = 1;
        ins.set_source_descriptor(d);
        ins.set_row_type_id(step_code);
        ins.sort_keys().push_back({"self.Name", Collector_sort_direction::descending});
        ins.sort_keys().push_back({"self.Start", Collector_sort_direction::ascending});
        ins.group_levels().push_back({"self.Kind", Collector_sort_direction::ascending, "self.Kind.Name"});
        ins.set_filter_expression("not self.Done");
        ins.set_expand_level(2);
        return ins;
    }
    static std::vector<std::string> captions(const Tree_preview& levels) {
        std::vector<std::string> out;
        for (const Tree_preview_item& t : levels)
            out.push_back(t.caption.c_str());
        return out;
    }
};

TEST_F(Tree_preview_test, InstructionsWithoutTreeGiveOneLevelOfTheRowTypeWithTheirOptions) {
    Tree_preview levels{3};
    Tree_preview_builder::build_tree_preview(steps_of_an_activity(), levels);
    ASSERT_EQ(levels.get_count(), 1);
    const Tree_preview_item& root = levels[0];
    EXPECT_STREQ(root.caption.c_str(), "Steps : Step") << "the owner's collection by its name";
    EXPECT_EQ(root.item_type, step);
    EXPECT_EQ(root.depth, 1);
    EXPECT_STREQ(root.order_by.c_str(), "self.Name");
    EXPECT_EQ(root.order_direction, -1);
    EXPECT_STREQ(root.group_by.c_str(), "self.Kind");
    EXPECT_STREQ(root.filter.c_str(), "not self.Done");
    EXPECT_EQ(root.display_to_level, 2);

    Auto_collector_instructions all(3);
    all.set_row_type_id(activity_code);
    Tree_preview_builder::build_tree_preview(all, levels);
    EXPECT_EQ(captions(levels), (std::vector<std::string>{"allInstances : Activity"}));
}

TEST_F(Tree_preview_test, CompiledLevelsAreReadBackAsTheyWereEdited) {
    const Auto_collector_instructions current = steps_of_an_activity();
    Tree_preview levels{3};
    Tree_preview_builder::build_tree_preview(current, levels);
    Tree_preview_item sub;
    sub.caption = "Steps.Activity : Activity";
    sub.depth = 2;
    sub.reference = 1;
    sub.expression_set = 1;
    sub.item_type = activity;
    sub.user_tag = 44;
    sub.set_flag(Tree_preview_item::flag_show_summary_lines, true);
    levels.insert_at(sub, -1);
    Tree_preview_builder::update_navigation_lines(levels);
    EXPECT_STREQ(levels[1].navigation.c_str(), "Steps.Steps.Activity");

    Tree_preview_compiler compiler;
    compiler.set_preview_items(&levels);
    const std::unique_ptr<Auto_collector_instructions> made =
        compiler.compile_tree_preview(current, "Options");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type_id, 4);
    EXPECT_EQ(made->get_options_item_name(), "Options");
    EXPECT_EQ(made->get_sort_keys(), current.get_sort_keys()) << "unchanged options keep what they stand for";
    EXPECT_EQ(made->get_group_levels(), current.get_group_levels());

    Tree_preview again{3};
    Tree_preview_builder::build_tree_preview(*made, again);
    EXPECT_EQ(captions(again), captions(levels));
    EXPECT_EQ(again[1].item_type, activity);
    EXPECT_EQ(again[1].user_tag, 44);
    EXPECT_TRUE(again[1].has_flag(Tree_preview_item::flag_show_summary_lines));
    EXPECT_TRUE(Tree_preview_compiler::compare_tree_definitions(levels, again));
    again[1].filter = "self.Cost > 0";
    EXPECT_FALSE(Tree_preview_compiler::compare_tree_definitions(levels, again));
    again.remove_at(1, 1);
    EXPECT_FALSE(Tree_preview_compiler::compare_tree_definitions(levels, again));

    // The instructions survive being stored.
    kernel::storage::Byte_writer w;
    made->write_payload(w);
    const std::vector<std::uint8_t> bytes = w.take();
    kernel::storage::Byte_reader r(bytes.data(), bytes.size(), "instructions");
    Auto_collector_instructions read(4);
    read.read_payload(r);
    EXPECT_TRUE(read.same_instructions(*made));
}

TEST_F(Tree_preview_test, TheFirstLevelsOptionsChangeHowTheRowsAreCollected) {
    const Auto_collector_instructions current = steps_of_an_activity();
    struct Case {
        const char* what;
        void (*edit)(Tree_preview_item&);
        void (*check)(const Auto_collector_instructions&);
    } cases[] = {
        {"order",
         [](Tree_preview_item& t) {
             t.order_by = "self.Cost";
             t.order_direction = 1;
         },
         [](const Auto_collector_instructions& m) {
             ASSERT_EQ(m.get_sort_keys().size(), 2u);
             EXPECT_EQ(m.get_sort_keys()[0].expression, "self.Cost");
             EXPECT_EQ(m.get_sort_keys()[0].direction, Collector_sort_direction::ascending);
             EXPECT_EQ(m.get_sort_keys()[1].expression, "self.Start");
         }},
        {"no order", [](Tree_preview_item& t) { t.order_by = ""; },
         [](const Auto_collector_instructions& m) {
             ASSERT_EQ(m.get_sort_keys().size(), 1u);
             EXPECT_EQ(m.get_sort_keys()[0].expression, "self.Start");
         }},
        {"group", [](Tree_preview_item& t) { t.group_by = "self.Owner"; },
         [](const Auto_collector_instructions& m) {
             ASSERT_EQ(m.get_group_levels().size(), 1u);
             EXPECT_EQ(m.get_group_levels()[0].group_expression, "self.Owner");
             EXPECT_EQ(m.get_group_levels()[0].display_expression, "");
         }},
        {"no group", [](Tree_preview_item& t) { t.group_by = ""; },
         [](const Auto_collector_instructions& m) { EXPECT_TRUE(m.get_group_levels().empty()); }},
        {"filter", [](Tree_preview_item& t) { t.filter = ""; },
         [](const Auto_collector_instructions& m) { EXPECT_EQ(m.get_filter_expression(), ""); }},
        {"expansion", [](Tree_preview_item& t) { t.display_to_level = 300; },
         [](const Auto_collector_instructions& m) { EXPECT_EQ(m.get_expand_level(), 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree_preview levels{3};
        Tree_preview_builder::build_tree_preview(current, levels);
        c.edit(levels[0]);
        Tree_preview_compiler compiler;
        compiler.set_preview_items(&levels);
        const std::unique_ptr<Auto_collector_instructions> made = compiler.compile_tree_preview(current, "");
        ASSERT_TRUE(made);
        c.check(*made);
    }
    Tree_preview_compiler empty;
    EXPECT_EQ(empty.compile_tree_preview(current, ""), nullptr) << "no levels, no instructions";
}

TEST_F(Tree_preview_test, BlocksStoredBeforeTreeLevelsReadWithNone) {
    Auto_collector_instructions old = steps_of_an_activity();
    kernel::storage::Byte_writer w;
    old.write_payload(w);
    std::vector<std::uint8_t> bytes = w.take();
    // The earlier format ends at the filter: no level count, no options item.
    bytes.resize(bytes.size() - 8);
    bytes[0] = 1;
    kernel::storage::Byte_reader r(bytes.data(), bytes.size(), "instructions");
    Auto_collector_instructions read(4);
    read.tree_levels().push_back({});
    read.read_payload(r);
    EXPECT_TRUE(read.get_tree_levels().empty());
    EXPECT_TRUE(read.same_instructions(old));

    bytes[0] = 3;
    kernel::storage::Byte_reader newer(bytes.data(), bytes.size(), "instructions");
    EXPECT_ANY_THROW(read.read_payload(newer)) << "a format this program does not know";
}

// A level the array makes (growing, or padding before an insertion past the end) is a top level of
// depth 1 without parent, caption or item: a level of depth 0 would rank above every top level.
TEST(Tree_preview_array, LevelsTheArrayMakesAreTopLevelsWithoutParentOrItem) {
    Tree_preview_item sub;
    sub.depth = 2;
    sub.reference = 1;
    sub.caption = "Steps : Step";
    struct Case {
        const char* name;
        int filled, insert_at, made_from, made_to;
    } cases[] = {
        {"grown by set_size", 0, -1, 0, 3},
        {"padded before an insertion past the end", 2, 5, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree_preview levels{3};
        if (c.filled == 0) {
            levels.set_size(c.made_to + 1);
        } else {
            for (int i = 0; i < c.filled; ++i)
                levels.insert_at(sub, -1);
            EXPECT_EQ(levels.insert_at(sub, c.insert_at), c.insert_at);
        }
        for (int i = c.made_from; i <= c.made_to; ++i) {
            EXPECT_EQ(levels[i].depth, 1) << i;
            EXPECT_EQ(levels[i].reference, 0) << i;
            EXPECT_TRUE(levels[i].caption.IsEmpty()) << i;
            EXPECT_EQ(levels[i].item, 0u) << i;
            EXPECT_EQ(levels[i].item_type, nullptr) << i;
        }
    }
}

} // namespace
