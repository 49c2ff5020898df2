// Collection of kernel items into data sets: filtering, grouping, sorting, expansion state, sub-data of
// trees, accumulators, and the data set's handling of replaced and outdated index sets.
#include "kernel_fixture.h"
#include "linked_tasks.h"

#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/qEngine_resources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Dir = Collector_sort_direction;

// One row as text: level, "G"/"I", its text, and flag marks (c collapsed, p pending, n node).
std::string row_text(const Data_set_index& index, const Tree_data_item& row) {
    std::string s = std::to_string(row.level) + (row.row_kind == row_kind_group ? "G:" : "I:");
    s += data_set_row_text(index, row).c_str();
    if (row.flags & Tree_data_item::flag_has_children)
        s += "/n";
    if (row.flags & Tree_data_item::flag_collapsed)
        s += "c";
    if (row.flags & Tree_data_item::flag_pending_mark)
        s += "p";
    return s;
}

std::vector<std::string> rows_of(const Data_set_index& index) {
    std::vector<std::string> out;
    for (int r = 0; r < index.size(); ++r)
        out.push_back(row_text(index, *index.at_row(r)));
    return out;
}

class Collector_test : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        // Durations A 3, B 1, C 3, D 2; "Anything" set on A and D only.
        qItem* a = new_activity("A", 3);
        new_activity("B", 1);
        new_activity("C", 3);
        qItem* d = new_activity("D", 2);
        a->set_property(thread, any, variant("x"));
        d->set_property(thread, any, variant("y"));
        int cost_value = 10;
        for (int i = 0; i < activity->GetQAllItemCollection()->GetElementsNo(); ++i) {
            activity->GetQAllItemCollection()->GetAt(i)->set_property(thread, cost,
                                                                      variant(vq_number(cost_value)));
            cost_value += 10;
        }
    }

    Auto_collector_instructions instructions() const {
        Auto_collector_instructions code(source_kind_unowned_collection);
        code.set_code_number(Auto_collector_instructions::code_used_as_stored);
        return code;
    }

    // Collects the activities with the instructions into a new data set; the rows.
    std::vector<std::string> collect(const Auto_collector_instructions& code, int expand_level = 63,
                                     const CE_Lookup* expansion = nullptr,
                                     Auto_data_collector* use = nullptr) {
        ipointer<Auto_data_collector> collector(use ? use : new Auto_data_collector());
        ipointer<iData_set> set(new iData_set());
        collector->set_auto_code(code);
        collector->set_auto_expand_level(expand_level);
        collector->set_source_collection(activity->GetQAllItemCollection());
        EXPECT_EQ(collector->attach_to_set(set.get()), 1);
        Collector_context context;
        context.expansion = expansion;
        EXPECT_TRUE(collector->collect_data(thread, context));
        EXPECT_EQ(set->get_active_index()->check_invariants(), "");
        return rows_of(*set->get_active_index());
    }
};

TEST_F(Collector_test, InstructionsGiveTheRowsInOrder) {
    struct Case {
        const char* name;
        std::vector<Collector_group_level> levels;
        std::vector<Collector_sort_key> keys;
        const char* filter;
        bool others;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"no grouping keeps source order", {}, {}, "", false, {"1I:A", "1I:B", "1I:C", "1I:D"}},
        {"sort descending by name",
         {},
         {{"self.Name", Dir::descending}},
         "",
         false,
         {"1I:D", "1I:C", "1I:B", "1I:A"}},
        {"sort by a computed key",
         {},
         {{"self.Duration * 10 - self.Cost / 10", Dir::ascending}},
         "",
         false,
         {"1I:B", "1I:D", "1I:C", "1I:A"}},
        {"the item is the element too",
         {},
         {{"element.Name", Dir::descending}},
         "",
         false,
         {"1I:D", "1I:C", "1I:B", "1I:A"}},
        {"a computed key on the element",
         {},
         {{"element.Duration * 10 - element.Cost / 10", Dir::ascending}},
         "",
         false,
         {"1I:B", "1I:D", "1I:C", "1I:A"}},
        {"filter leaves items out", {}, {}, "self.Duration > 1", false, {"1I:A", "1I:C", "1I:D"}},
        {"group ascending, items by name",
         {{"self.Duration", Dir::ascending, ""}},
         {{"Name", Dir::descending}},
         "",
         false,
         {"1G:1/n", "2I:B", "1G:2/n", "2I:D", "1G:3/n", "2I:C", "2I:A"}},
        {"group descending",
         {{"self.Duration", Dir::descending, ""}},
         {},
         "",
         false,
         {"1G:3/n", "2I:A", "2I:C", "1G:2/n", "2I:D", "1G:1/n", "2I:B"}},
        {"display expression names the group",
         {{"self.Duration", Dir::ascending, "\"d\" & self.Duration"}},
         {},
         "self.Duration < 3",
         false,
         {"1G:d1/n", "2I:B", "1G:d2/n", "2I:D"}},
        {"items without a value go to the none group",
         {{"self.Anything", Dir::ascending, ""}},
         {},
         "",
         false,
         {"1G:x/n", "2I:A", "1G:y/n", "2I:D", "1G:none/n", "2I:B", "2I:C"}},
        {"an expression error goes to others when on",
         {{"self.NoSuchMember", Dir::ascending, ""}},
         {},
         "self.Duration = 1",
         true,
         {"1G:others/n", "2I:B"}},
        {"an expression error goes to none otherwise",
         {{"self.NoSuchMember", Dir::ascending, ""}},
         {},
         "self.Duration = 1",
         false,
         {"1G:none/n", "2I:B"}},
        {"two levels nest",
         {{"self.Duration > 1", Dir::descending, ""}, {"self.Duration", Dir::ascending, ""}},
         {},
         "",
         false,
         {"1G:True/n", "2G:2/n", "3I:D", "2G:3/n", "3I:A", "3I:C", "1G:False/n", "2G:1/n", "3I:B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Auto_collector_instructions code = instructions();
        code.group_levels() = c.levels;
        code.sort_keys() = c.keys;
        code.set_filter_expression(c.filter);
        code.set_others_group(c.others);
        EXPECT_EQ(collect(code), c.rows);
    }
}

class Sort_order_test : public Kernel_fixture {};

TEST_F(Sort_order_test, TextsSortAsTheCollationOrdersThem) {
    const char* names[] = {"abc",
                           "ABC",
                           "Abd",
                           "ab",
                           "\xC3\xA9",
                           "e",
                           "ea",
                           "\xC3\x89"
                           "a",
                           "zz",
                           "a b",
                           "a",
                           "abcdefghij",
                           "abcdefghiJ",
                           "abcdefgh",
                           "ABCDEFGHIJK",
                           "\xC3\x84"
                           "rger",
                           "arg",
                           "123",
                           "1",
                           "_x",
                           "abcdefgh\xC3\xA9",
                           "abcdefghe",
                           "Zz",
                           "zZ"};
    for (const char* n : names)
        new_activity(n, 1);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    Auto_collector_instructions code(source_kind_unowned_collection);
    code.sort_keys() = {{"self.Name", Dir::ascending}};
    collector->set_auto_code(code);
    collector->set_source_collection(activity->GetQAllItemCollection());
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    const Data_set_index& index = *set->get_active_index();
    ASSERT_EQ(index.size(), static_cast<int>(std::size(names)));
    for (int r = 1; r < index.size(); ++r) {
        const vq_string a = data_set_row_text(index, *index.at_row(r - 1));
        const vq_string b = data_set_row_text(index, *index.at_row(r));
        EXPECT_LE(string_collate_compare(a.c_str(), b.c_str()), 0) << a.c_str() << " before " << b.c_str();
    }
}

TEST_F(Collector_test, LevelsFromTheExpandLevelOnAreCollapsedUnlessTheLookupOpensThem) {
    Auto_collector_instructions code = instructions();
    code.group_levels() = {{"self.Duration > 1", Dir::descending, ""}, {"self.Duration", Dir::ascending, ""}};
    EXPECT_EQ(collect(code, 1), (std::vector<std::string>{"1G:True/nc", "2G:2/nc", "3I:D", "2G:3/nc", "3I:A",
                                                          "3I:C", "1G:False/nc", "2G:1/nc", "3I:B"}));
    EXPECT_EQ(collect(code, 2), (std::vector<std::string>{"1G:True/n", "2G:2/nc", "3I:D", "2G:3/nc", "3I:A",
                                                          "3I:C", "1G:False/n", "2G:1/nc", "3I:B"}));
    // The lookup opens a row below the level and closes one above it.
    CE_Lookup lookup;
    lookup.expand(CE_Lookup_key::for_group(2, vq_string("3")));
    lookup.collapse(CE_Lookup_key::for_group(1, vq_string("False")));
    EXPECT_EQ(collect(code, 2, &lookup),
              (std::vector<std::string>{"1G:True/n", "2G:2/nc", "3I:D", "2G:3/n", "3I:A", "3I:C",
                                        "1G:False/nc", "2G:1/nc", "3I:B"}));
}

TEST_F(Collector_test, PlacingAnItemFindsItsGroupAndSortPlace) {
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    Auto_collector_instructions code = instructions();
    code.group_levels() = {{"self.Duration", Dir::ascending, ""}};
    code.sort_keys() = {{"self.Name", Dir::ascending}};
    code.set_filter_expression("self.Duration < 9");
    collector->set_auto_code(code);
    collector->set_auto_expand_level(63);
    collector->set_source_type(activity);
    collector->set_source_collection(activity->GetQAllItemCollection());
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    Data_set_index& index = *set->get_active_index();
    // 1G:1, B, 2G:2, D, 3G:3, A, C
    struct Case {
        const char* name;
        const char* text;
        long days;
        bool placed;
        int row;
        int groups_added;
        std::uint16_t level;
    };
    const Case cases[] = {
        {"inside its group, by name", "AB", 3, true, 6, 0, 2},
        {"first of its group", "0", 2, true, 3, 0, 2},
        {"a new group between two", "Z", 0, true, 1, 1, 2},
        {"a new group at the end", "Z", 5, true, 12, 1, 2},
        {"filtered out", "Q", 9, false, -1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qItem* item = new_activity(c.text, c.days);
        Row_placement where;
        EXPECT_EQ(collector->place_item(index, item, where), c.placed);
        EXPECT_EQ(where.row, c.row);
        EXPECT_EQ(where.groups_added, c.groups_added);
        if (!c.placed)
            continue;
        EXPECT_EQ(where.entry.level, c.level);
        EXPECT_EQ(where.entry.item, item->get_handle());
        index.insert_row(where.row, where.entry);
        EXPECT_EQ(index.check_invariants(), "");
    }
    EXPECT_EQ(rows_of(index),
              (std::vector<std::string>{"1G:0/n", "2I:Z", "1G:1/n", "2I:B", "1G:2/n", "2I:0", "2I:D",
                                        "1G:3/n", "2I:A", "2I:AB", "2I:C", "1G:5/n", "2I:Z"}));
    Data_set_index stranger;
    Row_placement where;
    EXPECT_FALSE(collector->place_item(stranger, activity->GetQAllItemCollection()->GetAt(0), where))
        << "only the data set's own rows";
}

// Over one owner's collection, an item of the type that another owner holds is no row of it.
TEST_F(Collector_test, PlacingOverACollectionTakesOnlyItsOwnItems) {
    qItem* mine = new_activity("Mine", 1);
    qItem* theirs = new_activity("Theirs", 1);
    qCollection* my_steps = mine->get_collection("Steps");
    qItem* own = my_steps->CreateNewElement(thread);
    qItem* stranger = theirs->get_collection("Steps")->CreateNewElement(thread);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(stranger, nullptr);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    Auto_collector_instructions code(source_kind_owned_collection);
    code.sort_keys() = {{"self.Name", Dir::ascending}};
    collector->set_auto_code(code);
    collector->set_source_type(step);
    collector->set_source_collection(my_steps);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    Data_set_index& index = *set->get_active_index();
    Row_placement where;
    EXPECT_TRUE(collector->place_item(index, own, where));
    EXPECT_FALSE(collector->place_item(index, stranger, where)) << "another activity's step";
}

TEST_F(Collector_test, ExpandLevelIsClampedAndIdFilterLimitsTheItems) {
    ipointer<Auto_data_collector> c(new Auto_data_collector());
    c->set_auto_expand_level(0);
    EXPECT_EQ(c->get_auto_expand_level(), 1);
    c->set_auto_expand_level(200);
    EXPECT_EQ(c->get_auto_expand_level(), 63);
    qCollection* all = activity->GetQAllItemCollection();
    c->set_id_filter({all->GetAt(3)->GetId(), all->GetAt(1)->GetId()});
    EXPECT_EQ(collect(instructions(), 63, nullptr, c.get()), (std::vector<std::string>{"1I:B", "1I:D"}));
}

TEST(Collector_grouping_state, EachGroupLevelIsACriterionUpToTwelve) {
    struct Case {
        std::size_t levels;
        std::int32_t depth, last_criterion;
    };
    for (const Case c : {Case{0, 0, 0}, Case{2, 2, 2}, Case{14, 14, 12}}) {
        ipointer<Auto_data_collector> collector(new Auto_data_collector());
        EXPECT_EQ(collector->get_grouping_state(), Auto_data_collector::Grouping_state{})
            << "no instructions";
        Auto_collector_instructions code;
        code.group_levels().assign(c.levels, {"self.Duration", Dir::ascending, ""});
        collector->set_auto_code(code);
        const Auto_data_collector::Grouping_state state = collector->get_grouping_state();
        EXPECT_EQ(state[0], c.depth) << c.levels;
        for (std::int32_t n = 1; n <= 12; ++n)
            EXPECT_EQ(state[static_cast<std::size_t>(n)], n <= c.last_criterion ? n : 0)
                << c.levels << " " << n;
    }
}

TEST_F(Collector_test, AccumulatorsSumColumnValuesPerGroupOnTheWayUp) {
    auto definition = std::make_shared<Data_accumulator_definition>();
    definition->add_accumulator({5, 0, 500, Data_accumulator_definition::kind_sum, "self.Cost"});
    definition->add_accumulator({6, 0, 600, Data_accumulator_definition::kind_count, "1"});
    EXPECT_EQ(definition->get_acc_no(0x10005, 0), 0);
    EXPECT_EQ(definition->get_acc_no(6, 1), -1);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_accumulator(std::make_shared<iData_accumulator>(definition));
    Auto_collector_instructions code = instructions();
    code.group_levels() = {{"self.Duration > 1", Dir::descending, ""}, {"self.Duration", Dir::ascending, ""}};
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(code);
    collector->set_source_collection(activity->GetQAllItemCollection());
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    const Data_set_index& index = *set->get_active_index();
    ASSERT_TRUE(index.accumulated);
    // Costs A 10, B 20, C 30, D 40: True = A + C + D, its "3" group = A + C, False = B.
    struct Case {
        int row;
        double sum;
        int count;
    };
    for (const Case& c : {Case{0, 80, 3}, Case{1, 40, 1}, Case{3, 40, 2}, Case{6, 20, 1}, Case{7, 20, 1}}) {
        SCOPED_TRACE(c.row);
        const Tree_data_item& row = *index.at_row(c.row);
        EXPECT_DOUBLE_EQ(
            index.accumulated->get_accumulated_value(500, row.accumulator_key).GetNumber()->GetDouble(),
            c.sum);
        EXPECT_EQ(index.accumulated->get_accumulated_value(600, row.accumulator_key).GetLong(), c.count);
    }
    EXPECT_TRUE(index.accumulated->get_accumulated_value(999, 1).IsEmpty());
    EXPECT_TRUE(index.accumulated->get_accumulated_value(500, 999).IsEmpty());
}

// After edits applied through the change scan, every group row sums and counts what a new collection
// of the same items gives it. (Groups a change emptied stay, counting nothing, for the view to hide.)
TEST_F(Collector_test, GroupSumsFollowChangesAsARecollectionHasThem) {
    auto definition = std::make_shared<Data_accumulator_definition>();
    definition->add_accumulator({5, 0, 500, Data_accumulator_definition::kind_sum, "self.Cost"});
    definition->add_accumulator({6, 0, 600, Data_accumulator_definition::kind_count, "1"});
    Auto_collector_instructions code = instructions();
    code.group_levels() = {{"self.Duration > 1", Dir::descending, ""}, {"self.Duration", Dir::ascending, ""}};
    auto collected = [&](ipointer<Auto_data_collector>& collector, ipointer<iData_set>& set) {
        collector = new Auto_data_collector();
        set = new iData_set();
        collector->set_accumulator(std::make_shared<iData_accumulator>(definition));
        collector->set_auto_code(code);
        collector->set_source_collection(activity->GetQAllItemCollection());
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    };
    // Group path -> "sum/count".
    auto sums = [](const Data_set_index& index) {
        std::map<std::string, std::string> out;
        std::vector<std::string> path;
        for (int r = 0; r < index.size(); ++r) {
            const Tree_data_item& row = *index.at_row(r);
            if (row.row_kind != row_kind_group)
                continue;
            path.resize(row.level - 1u);
            path.push_back(data_set_row_text(index, row).str());
            const long count = index.accumulated->get_accumulated_value(600, row.accumulator_key).GetLong();
            if (count == 0)
                continue;
            std::string key;
            for (const auto& p : path)
                key += "/" + p;
            out[key] = std::to_string(static_cast<long>(
                           index.accumulated->get_accumulated_value(500, row.accumulator_key)
                               .GetNumber()
                               ->GetDouble())) +
                       "/" + std::to_string(count);
        }
        return out;
    };
    ipointer<Auto_data_collector> live;
    ipointer<iData_set> live_set;
    collected(live, live_set);
    Tree_data_container container;
    Container_info* info = container.register_auto_collector_container(0, activity, nullptr, activity,
                                                                       nullptr, live->get_monitored_fields());
    qCollection* all = activity->GetQAllItemCollection();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a summed field", [&] { all->GetAt(0)->set_property(thread, cost, variant(vq_number(15.0))); }},
        {"a move to another group", [&] { all->GetAt(1)->set_property(thread, duration, variant(5L)); }},
        {"a new item in a new group",
         [&] {
             qItem* e = new_activity("E", 7);
             e->set_property(thread, cost, variant(vq_number(7.0)));
         }},
        {"a deletion", [&] { qEngine_resources::instance().delete_item(thread, all->GetAt(2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::uint16_t no = thread->get_thread_number();
        Data_set_manipulator manipulator(thread, &container, 1);
        manipulator.set_row_placer(live.get());
        EXPECT_GT(manipulator.scan_index_changes(thread, *live_set->get_active_set(), info,
                                                 Item_move_messages::has_incomming_move_messages(info, no)),
                  0);
        Item_move_messages::forget_messages(info, no);
        ipointer<Auto_data_collector> fresh;
        ipointer<iData_set> fresh_set;
        collected(fresh, fresh_set);
        EXPECT_EQ(sums(*live_set->get_active_index()), sums(*fresh_set->get_active_index()));
    }
}

TEST_F(Collector_test, InstructionsFromATypeSortByItsOrderFieldAndAreUsedAsStored) {
    auto code =
        build_auto_collector_instructions(activity, source_kind_unowned_collection, Source_descriptor());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->get_code_number(), 10020u);
    EXPECT_TRUE(code->is_usable());
    EXPECT_TRUE(code->get_group_levels().empty());
    ASSERT_EQ(code->get_sort_keys().size(), 1u);
    EXPECT_EQ(code->get_sort_keys()[0].expression, "self.Name");
    EXPECT_EQ(build_auto_collector_instructions(nullptr, 3, Source_descriptor()), nullptr);
    // A type without an order field keeps the source order.
    auto plain = build_auto_collector_instructions(
        qEngine_resources::instance().create_type(0x40400230, "Bare"), 3, Source_descriptor());
    EXPECT_TRUE(plain->get_sort_keys().empty());
}

class Tree_collector_test : public Kernel_fixture {
public:
    static constexpr std::uint32_t node_code = 0x40400231;

    void SetUp() override {
        Kernel_fixture::SetUp();
        node = qEngine_resources::instance().create_type(node_code, "Node");
        node_name = node->add_property("Name", variant::vt_string);
        children = node->add_collection("Children", node_code);
        root = make("root", nullptr);
        qItem* a = make("a", root);
        make("a1", a);
        qItem* a2 = make("a2", a);
        make("a21", a2);
        make("b", root);
    }

    qItem* make(const char* text, qItem* parent) {
        qItem* item = parent ? parent->get_collection(children)->CreateNewElement(thread)
                             : qEngine_resources::instance().create_item(thread, node);
        item->set_property(thread, node_name, variant(text));
        return item;
    }

    qType* node = nullptr;
    qItem* root = nullptr;
    int node_name = -1, children = -1;
};

TEST_F(Tree_collector_test, RecursiveTreeCollectsToTheExpandLevelAndLaterLevelsOnDemand) {
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
    collector->set_auto_expand_level(2);
    EXPECT_EQ(collector->set_source_tree(root, children, true), source_kind_recursive_tree);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    Data_set_index& index = *set->get_active_index();
    EXPECT_EQ(rows_of(index), (std::vector<std::string>{"1I:a/n", "2I:a1", "2I:a2/ncp", "1I:b"}));

    // Expanding the pending entry collects its children after it.
    tIndex_entry entry;
    ASSERT_EQ(index.attach_position_at_row(2, entry), 2);
    EXPECT_TRUE(collector->set_entry_expansion(entry, iTree_data_collector::expansion_expand));
    EXPECT_EQ(rows_of(index), (std::vector<std::string>{"1I:a/n", "2I:a1", "2I:a2/n", "3I:a21", "1I:b"}));
    EXPECT_EQ(index.check_invariants(), "");
    // Collected children are not collected twice.
    EXPECT_EQ(collector->insert_subgroup(entry, 5), 0);
    EXPECT_TRUE(collector->set_entry_expansion(entry, iTree_data_collector::expansion_collapse));
    EXPECT_EQ(rows_of(index)[2], "2I:a2/nc");
    EXPECT_TRUE(collector->set_entry_expansion(entry, iTree_data_collector::expansion_expand));
    EXPECT_EQ(index.size(), 5);

    // Rows the lookup records expanded are collected open, however deep.
    CE_Lookup lookup;
    CE_Lookup_key a_key, a2_key;
    ASSERT_TRUE(ce_lookup_key_of(index, *index.at_row(0), a_key));
    ASSERT_TRUE(ce_lookup_key_of(index, *index.at_row(2), a2_key));
    EXPECT_EQ(a2_key,
              CE_Lookup_key::for_item(2, node_code, qItem::from_handle(index.at_row(2)->item)->get_id_lo()));
    collector->set_auto_expand_level(1);
    Collector_context context;
    context.expansion = &lookup;
    ASSERT_TRUE(collector->collect_data(thread, context));
    EXPECT_EQ(rows_of(*set->get_active_index()), (std::vector<std::string>{"1I:a/ncp", "1I:b"}));
    lookup.expand(a_key);
    lookup.expand(a2_key);
    ASSERT_TRUE(collector->collect_data(thread, context));
    EXPECT_EQ(rows_of(*set->get_active_index()),
              (std::vector<std::string>{"1I:a/n", "2I:a1", "2I:a2/n", "3I:a21", "1I:b"}));
}

// A parent row counts every item below it, however deep; the top rows sum into nothing.
TEST_F(Tree_collector_test, ParentRowsCountTheItemsBelowThem) {
    auto definition = std::make_shared<Data_accumulator_definition>();
    definition->add_accumulator({6, 0, 600, Data_accumulator_definition::kind_count, "1"});
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->set_accumulator(std::make_shared<iData_accumulator>(definition));
    collector->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
    collector->set_auto_expand_level(3);
    ASSERT_EQ(collector->set_source_tree(root, children, true), source_kind_recursive_tree);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    const Data_set_index& index = *set->get_active_index();
    ASSERT_EQ(rows_of(index), (std::vector<std::string>{"1I:a/n", "2I:a1", "2I:a2/n", "3I:a21", "1I:b"}));
    ASSERT_TRUE(index.accumulated);
    for (const auto& [row, count] : {std::pair{0, 3L}, std::pair{2, 1L}}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(index.accumulated->get_accumulated_value(600, index.at_row(row)->accumulator_key).GetLong(),
                  count);
    }
}

TEST_F(Tree_collector_test, OneLevelTreeShowsTheRootElementsOnly) {
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(Auto_collector_instructions(source_kind_tree));
    EXPECT_EQ(collector->set_source_tree(root, children, false), source_kind_tree);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    EXPECT_EQ(rows_of(*set->get_active_index()), (std::vector<std::string>{"1I:a", "1I:b"}));
}

// A deletion taken back reaches the sheet as new items: each row goes back between the siblings it had
// (the unsorted tree keeps its collections' order), and a row whose item has children shows its node.
TEST_F(Tree_collector_test, AnUndoneDeletionGivesTheRowBackInItsPlaceWithItsNode) {
    make("c", root);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
    collector->set_auto_expand_level(3);
    ASSERT_EQ(collector->set_source_tree(root, children, true), source_kind_recursive_tree);
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    const std::vector<std::string> before{"1I:a/n", "2I:a1", "2I:a2/n", "3I:a21", "1I:b", "1I:c"};
    ASSERT_EQ(rows_of(*set->get_active_index()), before);
    Tree_data_container container;
    Container_info* info = container.register_auto_collector_container(0, node, nullptr, node, nullptr);
    const std::uint16_t no = thread->get_thread_number();
    const auto scan = [&] {
        thread->commit_transaction();
        Data_set_manipulator manipulator(thread, &container, 1);
        manipulator.set_row_placer(collector.get());
        manipulator.scan_index_changes(thread, *set->get_active_set(), info,
                                       Item_move_messages::has_incomming_move_messages(info, no));
        Item_move_messages::forget_messages(info, no);
    };
    const auto named = [&](const char* text) {
        return node->GetQAllItemCollection()->find_item(
            [&](qItem* i) { return i->getQString("Name").str() == text; });
    };
    struct Case {
        const char* deleted;
        std::vector<std::string> after_undo;
    };
    const Case cases[] = {
        {"b", before},
        {"a1", before},
        // Its children come back with it, behind its closed node.
        {"a2", {"1I:a/n", "2I:a1", "2I:a2/ncp", "1I:b", "1I:c"}},
        {"a", {"1I:a/ncp", "1I:b", "1I:c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        ASSERT_EQ(rows_of(*set->get_active_index()), before);
        thread->commit_transaction();
        qItem* doomed = named(c.deleted);
        ASSERT_NE(doomed, nullptr);
        qEngine_resources::instance().delete_item(thread, doomed);
        scan();
        EXPECT_LT(rows_of(*set->get_active_index()).size(), before.size()) << "the deletion took no row";
        ASSERT_TRUE(thread->undo());
        scan();
        EXPECT_EQ(rows_of(*set->get_active_index()), c.after_undo);
        EXPECT_EQ(set->get_active_index()->check_invariants(), "");
    }
}

TEST_F(Collector_test, DataSetFreesReplacedSetsNoReaderHoldsAndRefusesOutdatedResults) {
    ipointer<iData_set> set(new iData_set());
    ASSERT_NE(set->get_active_set(), nullptr);
    EXPECT_EQ(set->get_active_set()->size(), 0);
    const auto one_row = [] {
        auto rows = std::make_shared<Data_set_index>();
        Tree_data_item row;
        row.level = 1;
        rows->insert_row(0, row);
        return rows;
    };
    const auto install = [&](std::shared_ptr<Data_set_index> rows) {
        return set->install_collection(set->begin_collection(), std::move(rows));
    };

    std::weak_ptr<Data_set_index> empty = set->share_active_set();
    const auto g1 = set->begin_collection();
    ASSERT_TRUE(set->install_collection(g1, one_row()));
    std::weak_ptr<Data_set_index> first = set->share_active_set();
    tIndex_entry held;
    ASSERT_EQ(set->get_active_set()->attach_position_at_row(0, held), 0);

    // A second collection replaces the first, which is kept for one more collection: a bare reader
    // of it has that long to move on; a position into it stays on its row meanwhile.
    const auto g2 = set->begin_collection();
    EXPECT_FALSE(set->install_collection(g1, std::make_shared<Data_set_index>())) << "an older generation";
    ASSERT_TRUE(set->install_collection(g2, one_row()));
    EXPECT_TRUE(empty.expired()) << "replaced before the last, and nobody holds it";
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(set->get_inactive_count(), 1u);
    EXPECT_EQ(held.get_row_number(), 0);
    set->remove_all_except_acitve();
    EXPECT_TRUE(first.expired()) << "its readers moved on";
    EXPECT_EQ(held.entry(), nullptr) << "a registered position lets go of a freed set";
    EXPECT_EQ(set->get_inactive_count(), 0u);

    // A set a reader shares stays, however often the rows are collected, until the reader lets go;
    // the unshared ones never pile up.
    std::shared_ptr<Data_set_index> reader = set->share_active_set();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(install(one_row()));
        ASSERT_LE(set->get_inactive_count(), 2u) << "collection " << i;
    }
    EXPECT_EQ(reader->size(), 1) << "still readable";
    set->remove_all_except_acitve();
    EXPECT_EQ(set->get_inactive_count(), 1u);
    std::weak_ptr<Data_set_index> shared = reader;
    reader.reset();
    EXPECT_FALSE(shared.expired()) << "kept until the data set is told";
    set->remove_all_except_acitve();
    EXPECT_TRUE(shared.expired());
    EXPECT_EQ(set->get_inactive_count(), 0u);

    auto kept = one_row();
    // Emptied or closed, later results change nothing.
    const auto g3 = set->begin_collection();
    set->remove_all();
    EXPECT_FALSE(set->install_collection(g3, kept));
    const auto g4 = set->begin_collection();
    set->close();
    EXPECT_FALSE(set->install_collection(g4, kept));
    EXPECT_EQ(set->get_active_set()->size(), 0);
    EXPECT_NE(set->get_link_index(), nullptr);
}

TEST_F(Collector_test, AttachToSetAsksForACollectionOnlyWhenOneIsDue) {
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(instructions());
    collector->set_source_collection(activity->GetQAllItemCollection());
    EXPECT_EQ(collector->attach_to_set(nullptr), 0);
    EXPECT_EQ(collector->attach_to_set(set.get()), 1);
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    EXPECT_EQ(collector->attach_to_set(set.get()), 0);
    collector->set_auto_code(instructions());
    EXPECT_EQ(collector->attach_to_set(set.get()), 1);
    EXPECT_EQ(set->get_collector(), collector.get());
}

TEST(Tree_data_collector_switch, RestoresThePreviousValue) {
    EXPECT_FALSE(get_tree_data_collector);
    {
        Tree_data_collector_switch on;
        EXPECT_TRUE(get_tree_data_collector);
        {
            Tree_data_collector_switch off(false);
            EXPECT_FALSE(get_tree_data_collector);
        }
        EXPECT_TRUE(get_tree_data_collector);
    }
    EXPECT_FALSE(get_tree_data_collector);
}

TEST_F(Collector_test, ItemCollectorsAreFoundOnlyForTheirLiveItem) {
    qItem* a = activity->GetQAllItemCollection()->GetAt(0);
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    register_item_collector(a, collector.get());
    EXPECT_EQ(find_item_collector(a), collector.get());
    EXPECT_EQ(find_item_collector(activity->GetQAllItemCollection()->GetAt(1)), nullptr);
    unregister_item_collector(a);
    EXPECT_EQ(find_item_collector(a), nullptr);
}

// Values kept per period: each activity's cost lies over [Duration, Duration + 1] along periods of 2
// from 0 (A 10 at 3, B 20 at 1, C 30 at 3, D 40 at 2); a collection totals them in a last row, its
// groups per period too, and a recount of the rows gives the same.
TEST_F(Collector_test, ValuesKeptPerPeriodAreTotalledInALastRow) {
    auto definition = std::make_shared<Data_accumulator_definition>();
    definition->set_location_periods(0, 2, 3);
    definition->add_accumulator({5, 0, 500, Data_accumulator_definition::kind_sum, "self.Cost",
                                 "self.Duration", "self.Duration + 1"});
    definition->add_accumulator({6, 0, 600, Data_accumulator_definition::kind_period_index, "self.Cost",
                                 "self.Duration", "self.Duration + 1"});
    definition->add_accumulator({7, 0, 700, Data_accumulator_definition::kind_count, "1"});
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_accumulator(std::make_shared<iData_accumulator>(definition));
    Auto_collector_instructions code = instructions();
    code.group_levels() = {{"self.Duration > 1", Dir::descending, ""}};
    ipointer<iData_set> set(new iData_set());
    collector->set_auto_code(code);
    collector->set_source_collection(activity->GetQAllItemCollection());
    collector->attach_to_set(set.get());
    ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
    Data_set_index& index = *set->get_active_index();
    ASSERT_TRUE(index.accumulated);
    const iData_accumulator& acc = *index.accumulated;
    const Tree_data_item& last = *index.at_row(index.size() - 1);
    EXPECT_EQ(row_text(index, last), "1G:Totale");
    EXPECT_EQ(acc.total_key(), last.accumulator_key);
    const auto periods = [&](const Tree_data_item& row) {
        std::vector<double> out;
        if (const std::vector<variant>* m = acc.get_time_loc_accumulated_memory(0, row.accumulator_key))
            for (const variant& v : *m)
                out.push_back(v.GetNumber()->GetDouble());
        return out;
    };
    EXPECT_EQ(periods(last), (std::vector<double>{20, 80, 0}));
    EXPECT_EQ(periods(*index.at_row(0)), (std::vector<double>{0, 80, 0})) << "the True group: A, C, D";
    EXPECT_EQ(acc.get_accumulated_value(700, last.accumulator_key).GetLong(), 4) << "a count keeps one value";
    // The period index of the last row, by the handle its memory holds.
    const std::vector<variant>* handle = acc.get_time_loc_accumulated_memory(1, last.accumulator_key);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(handle->size(), 1u);
    Acc_period_index* periods_index = acc.find_period_index(handle->front());
    ASSERT_NE(periods_index, nullptr);
    EXPECT_EQ(periods_index->get_periods_no(), 4);
    // No integer that the accumulator never gave names an index.
    variant undefined(static_cast<long>(1));
    undefined.SetFlag(variant::flag_invalid);
    for (const variant& v :
         {variant(), variant(0), variant(-1), variant(static_cast<long>(acc.period_index_count() + 1)),
          undefined, variant("1")})
        EXPECT_EQ(acc.find_period_index(v), nullptr);
    collector->refresh_accumulators(index);
    EXPECT_EQ(periods(*index.at_row(index.size() - 1)), (std::vector<double>{20, 80, 0})) << "recounted";
}

// A row's value over the periods its span crosses, in proportion to the part in each.
TEST(Accumulator_periods, AValueIsSpreadOverThePeriodsItsSpanCrosses) {
    constexpr double day = 24 * 60;
    struct Case {
        const char* name;
        double from, to, value;
        std::vector<double> periods;
    };
    const Case cases[] = {
        {"within a day", day / 4, day / 2, 8, {8, 0, 0}},
        {"half and half", day / 2, 3 * day / 2, 8, {4, 4, 0}},
        {"over all three and beyond", -day, 4 * day, 10, {2, 2, 2}},
        {"an instant at a boundary goes to the later day", day, day, 5, {0, 5, 0}},
        {"an instant at the end goes to the last day", 3 * day, 3 * day, 5, {0, 0, 5}},
        {"outside", 5 * day, 6 * day, 5, {0, 0, 0}},
        {"reversed", 2 * day, day, 5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto definition = std::make_shared<Data_accumulator_definition>();
        ASSERT_TRUE(definition->set_time_periods(0, static_cast<std::int64_t>(3 * day) - 1,
                                                 Data_accumulator_definition::unit_day, 1));
        definition->add_accumulator({1, 0, 1, Data_accumulator_definition::kind_sum, "x", "a", "b"});
        definition->add_accumulator({2, 0, 2, Data_accumulator_definition::kind_sum, "x"});
        iData_accumulator acc(definition);
        const std::uint32_t key = acc.new_key();
        acc.add_span(key, 0, c.from, c.to, c.value);
        acc.add_span(key, 1, c.from, c.to, c.value); // not phased: no part
        acc.add(key, {99, 7});                       // a phased accumulator takes no plain value
        const std::vector<variant>& m = *acc.get_time_loc_accumulated_memory(0, key);
        ASSERT_EQ(m.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(m[i].GetNumber()->GetDouble(), c.periods[i], 0.01) << i;
        EXPECT_DOUBLE_EQ(acc.get_accumulated_value(2, key).GetNumber()->GetDouble(), 7);
    }
}

// A load is held on the days of its span rather than spread across it: each day the span covers (on
// a calendar, each of its working days) adds the load to the period holding that day; along the site,
// a period the span crosses takes the load whole. Day 0 is a Monday.
TEST(Accumulator_periods, ALoadIsHeldOnEachDayOfItsSpan) {
    constexpr double day = 24 * 60;
    using D = Data_accumulator_definition;
    CCalendarCalculator weekdays(false);
    weekdays.Init(Calendar_definition{});
    struct Case {
        const char* name;
        D::Unit unit;
        int periods;
        const CCalendarCalculator* calendar;
        double from, to; // as the rows give them: the days of the first and the last
        std::vector<double> loads;
    };
    const Case cases[] = {
        {"every day, both ends counted", D::unit_day, 4, nullptr, 0, 2 * day, {2, 2, 2, 0}},
        {"one day at noon", D::unit_day, 4, nullptr, 1.5 * day, 1.5 * day, {0, 2, 0, 0}},
        {"Thursday to Monday on weekdays",
         D::unit_day,
         8,
         &weekdays,
         3 * day,
         7 * day,
         {0, 0, 0, 2, 2, 0, 0, 2}},
        {"weeks count the working days in each", D::unit_week, 2, &weekdays, 0, 9 * day, {10, 6}},
        {"a weekend only", D::unit_day, 7, &weekdays, 5 * day, 6 * day, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto definition = std::make_shared<D>();
        const std::int64_t per =
            c.unit == D::unit_week ? 7 * static_cast<std::int64_t>(day) : static_cast<std::int64_t>(day);
        ASSERT_TRUE(definition->set_time_periods(0, per * c.periods, c.unit, 1));
        definition->add_accumulator({1, 0, 1, D::kind_phased_load, "x", "a", "b", "c"});
        iData_accumulator acc(definition);
        const std::uint32_t key = acc.new_key();
        double from = c.from, to = c.to;
        definition->span_of(0, from, to);
        acc.add_span(key, 0, from, to, 2, c.calendar);
        const std::vector<variant>& m = *acc.get_time_loc_accumulated_memory(0, key);
        ASSERT_EQ(m.size(), c.loads.size());
        for (std::size_t i = 0; i < m.size(); ++i)
            EXPECT_DOUBLE_EQ(m[i].GetNumber()->GetDouble(), c.loads[i]) << i;
    }

    auto site = std::make_shared<D>();
    site->set_location_periods(0, 100, 3);
    site->add_accumulator({1, 0, 1, D::kind_phased_load, "x", "a", "b"});
    iData_accumulator along(site);
    const std::uint32_t key = along.new_key();
    along.add_span(key, 0, 50, 150, 3);
    along.add_span(key, 0, 250, 250, 1);
    const std::vector<variant>& m = *along.get_time_loc_accumulated_memory(0, key);
    EXPECT_EQ((std::vector<double>{m[0].GetNumber()->GetDouble(), m[1].GetNumber()->GetDouble(),
                                   m[2].GetNumber()->GetDouble()}),
              (std::vector<double>{3, 3, 1}))
        << "whole in each period crossed";
}

// Periods cut from the rows' own span where the definition gives none, and a report date.
TEST(Accumulator_periods, PhasedDefinitionsTakeTheirPeriodsFromTheRows) {
    constexpr std::int64_t day = 24 * 60;
    auto weeks = std::make_shared<Data_accumulator_definition>();
    ASSERT_TRUE(weeks->set_time_phasing(Data_accumulator_definition::unit_week, 1));
    EXPECT_FALSE(weeks->set_time_phasing(static_cast<Data_accumulator_definition::Unit>(3), 1));
    weeks->add_accumulator({1, 0, 1, Data_accumulator_definition::kind_sum, "x", "a", "b"});
    auto cut = weeks->for_collection(weeks, 3 * day, 9 * day, 42);
    EXPECT_EQ(cut->get_period_boundaries(), (std::vector<std::int64_t>{0, 7 * day, 14 * day}));
    EXPECT_EQ(cut->get_report_date(), 42) << "today, where none is given";
    EXPECT_EQ(weeks->get_time_periods_no(), 0) << "the definition itself is not changed";
    EXPECT_EQ(weeks->for_collection(weeks, NAN, NAN, 42)->get_time_periods_no(), 0) << "no row has a span";

    auto site = std::make_shared<Data_accumulator_definition>();
    site->set_location_phasing(0);
    site->set_report_date(7);
    site->add_accumulator({1, 0, 1, Data_accumulator_definition::kind_sum, "x", "a", "b"});
    auto along = site->for_collection(site, 130, 870, 42);
    EXPECT_EQ(along->get_start_location(), 100);
    EXPECT_EQ(along->get_location_period_length(), 50) << "the 1-2-5 length for at most 20 periods";
    EXPECT_EQ(along->get_loc_periods_no(), 16);
    EXPECT_EQ(along->get_report_date(), 7);
}

TEST(Accumulator_periods, BoundariesFollowTheUnit) {
    // 1 January 1900 is a Monday; dates count minutes.
    constexpr std::int64_t day = 24 * 60;
    struct Case {
        const char* name;
        Data_accumulator_definition::Unit unit;
        int per;
        std::int64_t start, end;
        std::vector<std::int64_t> bounds;
    };
    const Case cases[] = {
        {"days", Data_accumulator_definition::unit_day, 1, day + 30, 3 * day, {day, 2 * day, 3 * day}},
        {"two days a period", Data_accumulator_definition::unit_day, 2, 0, 3 * day, {0, 2 * day, 4 * day}},
        {"weeks start on Monday",
         Data_accumulator_definition::unit_week,
         1,
         3 * day,
         8 * day,
         {0, 7 * day, 14 * day}},
        {"months have their lengths",
         Data_accumulator_definition::unit_month,
         1,
         40 * day,
         60 * day,
         {31 * day, 59 * day, 90 * day}},
        {"hours", Data_accumulator_definition::unit_hour, 1, 61, 120, {60, 120}},
        {"a single instant still has one period",
         Data_accumulator_definition::unit_day,
         1,
         day,
         day,
         {day, 2 * day}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Data_accumulator_definition d;
        ASSERT_TRUE(d.set_time_periods(c.start, c.end, c.unit, c.per));
        EXPECT_EQ(d.get_period_boundaries(), c.bounds);
        EXPECT_EQ(d.get_time_periods_no(), static_cast<int>(c.bounds.size()) - 1);
    }
    Data_accumulator_definition d;
    EXPECT_FALSE(d.set_time_periods(10, 5, Data_accumulator_definition::unit_day, 1));
    EXPECT_FALSE(d.set_time_periods(0, 5, Data_accumulator_definition::unit_day, 0));
    EXPECT_FALSE(d.set_time_periods(0, 5, static_cast<Data_accumulator_definition::Unit>(3), 1));
    EXPECT_EQ(d.get_time_periods_no(), 0);
}

TEST(Accumulator_periods, MergeTurnsOverlapsIntoAStepFunction) {
    Acc_period_index index;
    index.insert_period(nullptr, 0, 2.0, 10);
    index.insert_period(nullptr, 5, 1.0, 15);
    index.insert_period(nullptr, 15, 3.0, 20);
    index.insert_period(nullptr, 20, 3.0, 25); // joins its equal neighbour
    index.insert_period(nullptr, 30, 1.0, 20); // end before start: ignored
    {
        Acc_period_index_guard guard(nullptr, &index, 2);
        index.merge_periods(nullptr);
    }
    struct Expect {
        std::int64_t start, end;
        double load;
    };
    const Expect expected[] = {{0, 5, 2.0}, {5, 10, 3.0}, {10, 15, 1.0}, {15, 25, 3.0}};
    Acc_period_index_guard guard(nullptr, &index, 1);
    ASSERT_EQ(index.get_periods_no(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto* p = index.get_period_entry_at_pos(0, i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->start, expected[i].start);
        EXPECT_EQ(p->end, expected[i].end);
        EXPECT_DOUBLE_EQ(p->load, expected[i].load);
    }
    EXPECT_EQ(index.get_period_entry_at_pos(0, 4), nullptr);
    EXPECT_EQ(index.get_period_entry_at_pos(0, -1), nullptr);
}

} // namespace

// A project's tasks with the project's links shown as rows under the tasks they join: a link's row
// under its predecessor (kind 100, the successor at its other end) and under its successor (kind 200);
// a task with links opens only where the lookup opened it; links to items the collection leaves out,
// from a task to itself, or with an end deleted give no rows; a change of the links is noticed.
class Link_rows_test : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        project.emplace(thread, activity_code, name, std::initializer_list<const char*>{"A", "B", "C"});
        owner = project->owner;
        tasks = project->tasks;
    }
    qItem* add_link(qItem* from, qItem* to) { return project->add_link(from, to); }
    // The rows: level, kind, the task's name or, for a link's row, "link>" and the other end's name.
    std::vector<std::string> collect(const CE_Lookup* expansion = nullptr) {
        collector = new Auto_data_collector();
        set = new iData_set();
        project->set_up(*collector.get(), activity);
        collector->attach_to_set(set.get());
        Collector_context context;
        context.expansion = expansion;
        EXPECT_TRUE(collector->collect_data(thread, context));
        const Data_set_index& index = *set->get_active_index();
        EXPECT_EQ(index.check_invariants(), "");
        std::vector<std::string> out;
        for (int r = 0; r < index.size(); ++r) {
            const Tree_data_item& row = *index.at_row(r);
            std::string s = std::to_string(row.level) + ":" + std::to_string(row.row_kind) + ":";
            if (row.row_kind >= Tree_data_item::row_kind_link) {
                qItem* other = qItem::from_handle(row.linked_entries[0]);
                s += "link>" + std::string(other ? other->getQString("Name").str() : "?");
                EXPECT_NE(qItem::from_handle(row.item), nullptr);
            } else {
                const std::string text = row_text(index, row);
                s += text.substr(text.find(':') + 1);
            }
            out.push_back(s);
        }
        return out;
    }
    // The data set's link index: per record the link's number among those made, the row's kind, the
    // task it lies under and the one at the other end ("L0:100:A>C"), sorted.
    std::vector<std::string> link_index() const {
        std::vector<std::string> out;
        for (const Tree_link_info& r : set->get_link_index()->records()) {
            const std::vector<qItem*>& made = project->links;
            const auto at = std::find_if(made.begin(), made.end(),
                                         [&](qItem* l) { return l->get_handle() == r.key; });
            const auto name = [](kernel::handle_t h) {
                qItem* t = qItem::from_handle(h);
                return std::string(t ? t->getQString("Name").str() : "?");
            };
            EXPECT_EQ(r.item, r.key);
            out.push_back("L" + std::to_string(at - made.begin()) + ":" + std::to_string(r.row_kind) + ":" +
                          name(r.task) + ">" + name(r.other));
        }
        // Filed by handle: the order of making is not the handles' order.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::optional<Linked_tasks> project;
    qItem* owner = nullptr;
    std::vector<qItem*> tasks;
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
};

TEST_F(Link_rows_test, EachLinkIsARowUnderBothOfItsTasks) {
    add_link(tasks[0], tasks[2]); // A -> C
    add_link(tasks[1], tasks[0]); // B -> A
    add_link(tasks[0], tasks[0]); // no link: A to itself
    qItem* stranger = new_activity("X", 1);
    add_link(tasks[1], stranger); // X is no row of the project's tasks
    CE_Lookup open;
    open.set_item_expanded(tasks[0]->get_type_code(), tasks[0]->get_id_lo(), true);
    open.set_item_expanded(tasks[2]->get_type_code(), tasks[2]->get_id_lo(), true);
    const std::vector<std::string> want = {
        "1:0:A/n",  "2:100:link>C", "2:200:link>B", // A opened: its links from it, then into it
        "1:0:B/nc", "2:100:link>A",                 // B closed: its row hidden under it
        "1:0:C/n",  "2:200:link>A",
    };
    EXPECT_EQ(collect(&open), want);
    EXPECT_FALSE(collector->links_changed());
    // Every link between two rows has its two rows in the index, folded away or not; the others none.
    EXPECT_EQ(link_index(),
              (std::vector<std::string>{"L0:100:A>C", "L0:200:C>A", "L1:100:B>A", "L1:200:A>B"}));
    const Tree_link_index& index = *set->get_link_index();
    const Tree_link_info* end = index.find(project->links[1]->get_handle(), Tree_data_item::row_kind_200);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->task, tasks[0]->get_handle());
    EXPECT_EQ(index.find(project->links[2]->get_handle(), Tree_data_item::row_kind_link), nullptr) << "A to itself";
    EXPECT_TRUE(index.records_of(project->links[3]->get_handle()).empty()) << "to an item not shown";
}

// The index files a link's records by key, start side first, a record of the same key and kind
// replaced; taking a link out takes both its records.
TEST(Tree_link_index, RecordsAreFiledByLinkAndSide) {
    Tree_link_index index;
    const struct {
        std::uint32_t key;
        std::uint8_t kind;
        kernel::handle_t task;
    } in[] = {{7, 200, 2}, {3, 100, 1}, {7, 100, 1}, {3, 200, 4}, {7, 200, 5}};
    for (const auto& r : in)
        index.insert_to_tree_link_index({r.key, r.kind, r.key, r.task, 0});
    std::vector<std::string> filed;
    for (const Tree_link_info& r : index.records())
        filed.push_back(std::to_string(r.key) + ":" + std::to_string(r.row_kind) + ":" +
                        std::to_string(r.task));
    EXPECT_EQ(filed, (std::vector<std::string>{"3:100:1", "3:200:4", "7:100:1", "7:200:5"}));
    EXPECT_EQ(index.records_of(7).size(), 2u);
    EXPECT_EQ(index.records_of(5).size(), 0u);
    EXPECT_EQ(index.find(3, 200)->task, 4u);
    EXPECT_EQ(index.find(4, 100), nullptr);
    EXPECT_TRUE(index.erase(3));
    EXPECT_FALSE(index.erase(3));
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.records().front().key, 7u);
}

TEST_F(Link_rows_test, AChangeOfTheLinksIsNoticedAndACollectionFollowsIt) {
    qItem* ab = add_link(tasks[0], tasks[1]);
    EXPECT_EQ(collect(),
              (std::vector<std::string>{"1:0:A/nc", "2:100:link>B", "1:0:B/nc", "2:200:link>A", "1:0:C"}));
    EXPECT_FALSE(collector->links_changed());
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> rows;
    } cases[] = {
        {"end moved",
         [&] { ab->SetProperty(thread, "Successor", variant(tasks[2])); },
         {"1:0:A/nc", "2:100:link>C", "1:0:B", "1:0:C/nc", "2:200:link>A"}},
        {"link made",
         [&] { add_link(tasks[1], tasks[2]); },
         {"1:0:A/nc", "2:100:link>C", "1:0:B/nc", "2:100:link>C", "1:0:C/nc", "2:200:link>A",
          "2:200:link>B"}},
        {"link deleted",
         [&] { owner->get_collection("Links")->DeleteElement(thread, ab); },
         {"1:0:A", "1:0:B/nc", "2:100:link>C", "1:0:C/nc", "2:200:link>B"}},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(collector->links_changed()) << c.what;
        EXPECT_EQ(collect(), c.rows) << c.what;
        std::size_t link_rows = 0;
        for (const std::string& row : c.rows)
            link_rows += row.find("link>") != std::string::npos;
        EXPECT_EQ(set->get_link_index()->size(), link_rows) << c.what << ": a record per link row";
        EXPECT_FALSE(collector->links_changed()) << c.what;
    }
}
