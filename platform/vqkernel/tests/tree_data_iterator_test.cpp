#include "vqkernel/dataset/tree_data_iterator.h"

#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Item = Tree_data_item;

// ---- acceptance modes --------------------------------------------------------------------------------

TEST(IteratorModes, EachCellOfTheModeTable) {
    enum Row { item_row, group_row, group_with_item };
    struct Case {
        const char* name;
        int mode;
        Row row;
        std::uint16_t flags;
        bool accepted;
        std::uint16_t flags_after; // mode 1 changes the pending bits
    };
    const Case cases[] = {
        {"0: item row", 0, item_row, 0, true, 0},
        {"0: item row with a pending mark", 0, item_row, 0x40, false, 0x40},
        {"0: group row", 0, group_row, 0, false, 0},
        {"0: group with an item and bit 11", 0, group_with_item, 0x800, true, 0x800},
        {"0: group with an item and bit 12", 0, group_with_item, 0x1000, true, 0x1000},
        {"0: group without an item, bit 11", 0, group_row, 0x800, false, 0x800},
        {"1: item row", 1, item_row, 0, true, 0},
        {"1: hidden item row fails the group test", 1, item_row, 0x1, false, 0x1},
        {"1: plain group row", 1, group_row, 0, false, 0},
        {"1: group carrying its value", 1, group_row, 0x800, true, 0x800},
        {"1: group shown by override 2+14", 1, group_row, 0x4004, true, 0x4004},
        {"1: group shown by override 2+12", 1, group_row, 0x1004, true, 0x1004},
        {"1: pending expansion taken off", 1, item_row, 0x200, true, 0},
        {"1: pending mark consumed, refused", 1, item_row, 0x40, false, 0x440},
        {"2: item row", 2, item_row, 0, true, 0},
        {"2: pending consumed", 2, item_row, 0x400, false, 0x400},
        {"2: hidden", 2, item_row, 0x1, false, 0x1},
        {"2: plain group", 2, group_row, 0, false, 0},
        {"2: group carrying its value", 2, group_row, 0x800, true, 0x800},
        {"3: item row", 3, item_row, 0, true, 0},
        {"3: item row pending", 3, item_row, 0x40, false, 0x40},
        {"3: plain group", 3, group_row, 0, false, 0},
        {"3: group with bit 11", 3, group_row, 0x800, true, 0x800},
        {"3: group with bit 12", 3, group_row, 0x1000, true, 0x1000},
        {"3: hidden item row still counts", 3, item_row, 0x1, true, 0x1},
        {"8: item row", 8, item_row, 0, true, 0},
        {"8: item row pending", 8, item_row, 0x40, false, 0x40},
        {"8: group with its own value", 8, group_row, 0x800, true, 0x800},
        {"8: group with bit 12 only", 8, group_row, 0x1000, false, 0x1000},
        {"15: item row, even hidden", 15, item_row, 0x41, true, 0x41},
        {"15: group row", 15, group_row, 0x800, false, 0x800},
        {"255: any row", 255, group_row, 0x41, true, 0x41},
        {"other mode: never", 7, item_row, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item e;
        e.row_kind = c.row == item_row ? Item::row_kind_item : Item::row_kind_group;
        e.item = c.row == group_row ? 0 : 42;
        e.flags = c.flags;
        EXPECT_EQ(tree_data_entry_accepted(e, c.mode), c.accepted);
        EXPECT_EQ(e.flags, c.flags_after);
    }
}

// ---- walks -------------------------------------------------------------------------------------------

struct Row_spec {
    const char* label;
    std::uint16_t level;
    bool group;
    std::uint16_t flags;
};

class Walks : public ::testing::Test {
public:
    void build(const std::vector<Row_spec>& rows) {
        index.clear();
        labels.clear();
        for (const Row_spec& r : rows) {
            Item e;
            e.level = r.level;
            e.row_kind = r.group ? Item::row_kind_group : Item::row_kind_item;
            e.item = r.group ? 0 : static_cast<kernel::handle_t>(labels.size() + 1);
            e.flags = r.flags;
            e.group_keys[0] = static_cast<std::uint32_t>(labels.size());
            labels.push_back(r.label);
            index.insert_row(index.size(), e);
        }
    }
    void SetUp() override {
        build({{"G1", 1, true, 0x820},
               {"A", 2, false, 0x20},
               {"A1", 3, false, 0},
               {"B", 2, false, 0x1},
               {"C", 2, false, 0},
               {"G2", 1, true, 0x800},
               {"G3", 1, true, 0x820},
               {"D", 2, false, 0x40},
               {"E", 2, false, 0}});
    }
    std::string label(const Item* e) const { return e ? labels[e->group_keys[0]] : "-"; }
    tIndex_entry at(int row) {
        tIndex_entry p(false);
        index.attach_position_at_row(row, p);
        return p;
    }
    // Labels reached by repeating a step until it finds nothing.
    template <class Step> std::string walk(Tree_data_iterator& it, Step step) {
        std::string out;
        while (Item* e = (it.*step)())
            out += (out.empty() ? "" : " ") + label(e);
        return out;
    }

    Tree_data_index_set index;
    std::vector<std::string> labels;
    Tree_data_iterator_instructions instructions;
};

TEST_F(Walks, StepsByKind) {
    using Step = Tree_data_item* (Tree_data_iterator::*)();
    struct Case {
        const char* name;
        int start;
        std::uint16_t mode;
        std::uint32_t options;
        std::uint32_t word;
        Step step;
        const char* reached;
    };
    const Case cases[] = {
        {"next: every accepted row", 0, 3, 0, 0, &Tree_data_iterator::next_entry, "A A1 B C G2 G3 E"},
        {"valid: hidden rows passed over", 0, 3, 0, 0, &Tree_data_iterator::get_next_valid_entry,
         "A A1 C G2 G3 E"},
        {"valid: empty groups hidden on request", 0, 3,
         Tree_data_iterator_instructions::option_hide_empty_groups, 0,
         &Tree_data_iterator::get_next_valid_entry, "A A1 C G3 E"},
        {"prev valid from the end", 8, 3, 0, 0, &Tree_data_iterator::get_prev_valid_entry, "G3 G2 C A1 A G1"},
        {"same level: the level ends at a shallower row", 1, 3, 0, 0,
         &Tree_data_iterator::get_next_entry_at_the_same_level, "B C"},
        {"same level with the climb word: into the next group", 1, 3, 0, Tree_data_iterator::word_climb,
         &Tree_data_iterator::get_next_entry_at_the_same_level, "B C G2 G3"},
        {"previous at the same level", 4, 3, 0, 0, &Tree_data_iterator::get_prev_entry_at_the_same_level,
         "B A"},
        {"mode from the instructions (15: no groups; init passes G1)", 0,
         Tree_data_iterator::mode_from_instructions, 0, 0, &Tree_data_iterator::next_entry, "A1 B C D E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instructions.mode = 15;
        instructions.options = c.options;
        Tree_data_iterator it(at(c.start), &instructions, c.mode, c.word);
        ASSERT_NE(it.init(), nullptr);
        EXPECT_EQ(walk(it, c.step), c.reached);
        EXPECT_NE(it.get_state() & Tree_data_iterator::state_no_entry, 0u);
        EXPECT_NE(it.current_entry(), nullptr); // it stays on the last row reached
    }
}

TEST_F(Walks, InitTakesTheNearestAcceptedRow) {
    struct Case {
        const char* name;
        int row; // -1: an empty position
        std::uint16_t mode;
        const char* stands_on;
        int row_number;
    };
    const Case cases[] = {
        {"accepted: stays", 4, 3, "C", 4},
        {"pending row: the next one", 7, 3, "E", 8},
        {"nothing accepted after it: the one before", 8, 2, "D", 7},
        {"nothing accepted anywhere", 0, 7, "-", -1},
        {"empty position", -1, 3, "-", -1},
    };
    index.at_row(8)->flags = Item::flag_pending_consumed; // E: refused by mode 2, taken by mode 3
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tIndex_entry start(false);
        if (c.row >= 0)
            start = at(c.row);
        Tree_data_iterator it(start, &instructions, c.mode);
        EXPECT_EQ(label(it.init()), c.stands_on);
        EXPECT_EQ(it.get_row_number(), c.row_number);
        EXPECT_EQ(it.get_state() == Tree_data_iterator::state_no_entry, c.row_number < 0);
    }
}

TEST_F(Walks, SubIteratorStaysBelowItsRow) {
    struct Case {
        int parent;
        const char* reached; // init's row, then every valid step
    };
    const Case cases[] = {{0, "A A1 C"}, {1, "A1"}, {5, ""}, {2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(labels[static_cast<std::size_t>(c.parent)]);
        Tree_sub_data_iterator it(at(c.parent), &instructions, 3);
        std::string out = label(it.init(at(c.parent)));
        if (out == "-") {
            EXPECT_EQ(it.get_state(), Tree_data_iterator::state_no_entry);
            out.clear();
        }
        const std::string rest = walk(it, &Tree_data_iterator::get_next_valid_entry);
        if (!rest.empty())
            out += " " + rest;
        EXPECT_EQ(out, c.reached);
    }
}

TEST_F(Walks, ProtectedEntryFollowsInsertionsUntilUnverified) {
    Tree_data_iterator it(at(4), &instructions, 3);
    ASSERT_EQ(label(it.init()), "C");
    {
        Tree_data_iterator_entry_protector protect(it);
        Item filler;
        filler.group_keys[0] = 0;
        for (int i = 0; i < 600; ++i) // enough to split the leaf under it
            index.insert_row(0, filler);
        EXPECT_EQ(label(it.current_entry()), "C");
        EXPECT_EQ(it.get_row_number(), 604);
        EXPECT_EQ(label(it.get_next_valid_entry()), "G2");
    }
    EXPECT_FALSE(it.current_position().is_registering());
    EXPECT_EQ(label(it.current_entry()), "G2");
    EXPECT_EQ(index.check_invariants(), "");
}

// ---- memos -------------------------------------------------------------------------------------------

TEST(Memos, RowsNameTheirMemoByACheckedHandle) {
    Tree_data_memos memos, other;
    Item row, stranger;
    auto* memo =
        static_cast<Tree_graphic_item_memo*>(memos.attach(row, std::make_unique<Tree_graphic_item_memo>()));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memos.get(row), memo);
    EXPECT_FALSE(memo->do_we_know_how_many_groups_are_above_this_entry());
    memo->set_info_about_how_many_groups_are_above_this_entry(2);
    EXPECT_EQ(memo->get_info_about_how_many_groups_are_above_this_entry(), 2);
    EXPECT_EQ(other.get(row), nullptr); // another set's handle
    stranger.memo = row.memo + 1;       // forged
    EXPECT_EQ(memos.get(stranger), nullptr);
    const kernel::handle_t old = row.memo;
    memos.drop(row);
    EXPECT_EQ(row.memo, 0u);
    row.memo = old; // stale
    EXPECT_EQ(memos.get(row), nullptr);
    EXPECT_EQ(memos.size(), 0u);
}

// ---- expansion ---------------------------------------------------------------------------------------

struct Recording_hooks : Tree_expansion_hooks {
    bool insert_subgroup(Tree_data_index_set& index, tIndex_entry& entry, int depth) override {
        depths.push_back(depth);
        Item* parent = entry.get<Item>();
        parent->flags = static_cast<std::uint16_t>((parent->flags | Item::flag_children_collected) &
                                                   ~Item::flag_collapsed);
        Item child;
        child.level = static_cast<std::uint16_t>(parent->level + 1);
        child.group_keys[0] = 99;
        index.insert_after(child, entry);
        return true;
    }
    void set_node_expanded(const Tree_data_item& entry, bool expanded) override {
        recorded.push_back((expanded ? "+" : "-") + std::to_string(entry.group_keys[0]));
    }
    bool passes(const Tree_data_item& entry) override {
        return std::find(refused.begin(), refused.end(), entry.group_keys[0]) == refused.end();
    }
    std::vector<std::uint32_t> refused; // rows the filter turns away, by their label's number
    std::vector<int> depths;
    std::vector<std::string> recorded;
};

class Expansion : public Walks {
public:
    std::string flags_of(std::uint16_t bit) {
        std::string out;
        for (int r = 0; r < index.size(); ++r)
            if (index.at_row(r)->flags & bit)
                out += (out.empty() ? "" : " ") + (index.at_row(r)->group_keys[0] == 99
                                                       ? std::string("new")
                                                       : labels[index.at_row(r)->group_keys[0]]);
        return out;
    }
};

TEST_F(Expansion, WalksExpandAndCollapseByLevel) {
    enum Op { collapse_tree, collapse_below, expand_tree, to_level };
    struct Case {
        const char* name;
        std::vector<Row_spec> rows;
        Op op;
        int start, levels;
        const char* collapsed_after;
        std::vector<std::string> recorded;
        std::vector<int> depths;
    };
    const Case cases[] = {
        {"collapse all: every node, never-collapsed ones kept",
         {{"G1", 1, true, 0x8a0}, {"A", 2, false, 0x20}, {"A1", 3, false, 0}, {"G2", 1, true, 0x8a0}},
         collapse_tree,
         0,
         0,
         "G1 A",
         {"-0", "-1"},
         {}},
        {"an already collapsed row keeps its children as they are",
         {{"G1", 1, true, 0x9a0}, {"A", 2, false, 0x20}, {"A1", 3, false, 0}},
         collapse_tree,
         0,
         0,
         "G1",
         {},
         {}},
        {"collapse below a row stops at its level",
         {{"G1", 1, true, 0x8a0}, {"A", 2, false, 0x20}, {"A1", 3, false, 0}, {"G2", 1, true, 0x8a0}},
         collapse_below,
         0,
         0,
         "G1 A",
         {"-0", "-1"},
         {}},
        {"expand collects rows never collected",
         {{"G1", 1, true, 0x120}, {"G2", 1, true, 0x9a0}, {"B", 2, false, 0}},
         expand_tree,
         0,
         0,
         "",
         {"+0", "+99", "+1", "+2"},
         {64}},
        {"expand to a negative level collapses everything below",
         {{"G1", 1, true, 0x8a0}, {"A", 2, false, 0x20}, {"A1", 3, false, 0}},
         to_level,
         0,
         -3,
         "G1 A",
         {"-0", "-1"},
         {}},
        {"expand to one level: the row open, deeper rows collapsed",
         {{"G1", 1, true, 0x9a0}, {"A", 2, false, 0x1a0}, {"A1", 3, false, 0}},
         to_level,
         0,
         1,
         "A",
         {"+0"},
         {}},
        {"rows at level 65 are never expanded",
         {{"deep", 65, false, 0x1a0}, {"deeper", 66, false, 0}},
         expand_tree,
         0,
         0,
         "deep",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.rows);
        if (std::string(c.name).rfind("collapse all", 0) == 0)
            index.at_row(3)->byte_b |= Item::byte_b_never_collapsed;
        Recording_hooks hooks;
        switch (c.op) {
        case collapse_tree:
            collapse_subtree(index, at(c.start), false, hooks);
            break;
        case collapse_below:
            collapse_subtree(index, at(c.start), true, hooks);
            break;
        case expand_tree:
            expand_subtree(index, at(c.start), false, hooks);
            break;
        case to_level:
            expand_subtree_to_level(index, at(c.start), c.levels, hooks);
            break;
        }
        EXPECT_EQ(flags_of(Item::flag_collapsed), c.collapsed_after);
        EXPECT_EQ(hooks.recorded, c.recorded);
        EXPECT_EQ(hooks.depths, c.depths);
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST_F(Expansion, FiltersAndSingleLevelsChangeOnlyTheirNodes) {
    enum Op { collapse_tree, collapse_level_1, collapse_level_2, collapse_level_40, expand_to_64 };
    const std::vector<Row_spec> open_tree = {{"G1", 1, true, 0x8a0}, {"A", 2, false, 0x8a0},
                                             {"A1", 3, false, 0},    {"G2", 1, true, 0x8a0},
                                             {"B", 2, false, 0x8a0}, {"B1", 3, false, 0}};
    struct Case {
        const char* name;
        std::vector<Row_spec> rows;
        Op op;
        std::vector<std::uint32_t> refused;
        const char* collapsed_after;
        std::vector<std::string> recorded;
    };
    const Case cases[] = {
        {"collapse all: a node the filter refuses stays open, the walk goes on below it",
         open_tree,
         collapse_tree,
         {0},
         "A G2 B",
         {"-1", "-3", "-4"}},
        {"collapse the top level only", open_tree, collapse_level_1, {}, "G1 G2", {"-0", "-3"}},
        {"collapse the second level only", open_tree, collapse_level_2, {}, "A B", {"-1", "-4"}},
        {"collapse one level: below a collapsed node nothing changes",
         {{"G1", 1, true, 0x8a0},
          {"A", 2, false, 0x8a0},
          {"A1", 3, false, 0},
          {"G2", 1, true, 0x9a0},
          {"B", 2, false, 0x8a0},
          {"B1", 3, false, 0}},
         collapse_level_2,
         {},
         "A G2",
         {"-1"}},
        {"collapse one level: the filter is asked", open_tree, collapse_level_2, {4}, "A", {"-1"}},
        {"levels beyond 32 are walked like any other",
         {{"d39", 39, false, 0x8a0}, {"d40", 40, false, 0x8a0}, {"d41", 41, false, 0}},
         collapse_level_40,
         {},
         "d40",
         {"-1"}},
        {"expand: a refused node stays collapsed and unrecorded",
         {{"G1", 1, true, 0x9a0}, {"A", 2, false, 0x9a0}, {"A1", 3, false, 0}},
         expand_to_64,
         {1},
         "A",
         {"+0", "+2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.rows);
        Recording_hooks hooks;
        hooks.refused = c.refused;
        switch (c.op) {
        case collapse_tree:
            collapse_subtree(index, at(0), false, hooks);
            break;
        case collapse_level_1:
            collapse_level(at(0), 1, hooks);
            break;
        case collapse_level_2:
            collapse_level(at(0), 2, hooks);
            break;
        case collapse_level_40:
            collapse_level(at(0), 40, hooks);
            break;
        case expand_to_64:
            expand_subtree_to_level(index, at(0), 64, hooks);
            break;
        }
        EXPECT_EQ(flags_of(Item::flag_collapsed), c.collapsed_after);
        EXPECT_EQ(hooks.recorded, c.recorded);
    }
}

TEST_F(Expansion, UntouchableAndPendingRowsAreLeftAlone) {
    build({{"G1", 1, true, 0x8a0}, {"G2", 1, true, 0x8e0}, {"G3", 1, true, 0xaa0}});
    index.at_row(0)->byte_a |= Item::byte_a_not_touched;
    index.at_row(2)->byte_a |= Item::byte_a_not_in_lookup;
    Recording_hooks hooks;
    collapse_subtree(index, at(0), false, hooks);
    EXPECT_EQ(flags_of(Item::flag_collapsed), "G3"); // G1 untouchable, G2's pending mark consumed
    EXPECT_EQ(flags_of(Item::flag_pending_consumed), "G2");
    EXPECT_EQ(flags_of(Item::flag_pending_expand), ""); // G3's pending expansion taken
    EXPECT_TRUE(hooks.recorded.empty());                // G3 is not recorded in the lookup
}

// A row that keeps the walks' mark in its own flags shows whether the last walk collapsed it.
TEST_F(Expansion, ARowKeepingTheMarkFollowsTheLastWalk) {
    build({{"G1", 1, true, 0x820}, {"A", 2, false, 0}, {"G2", 1, true, 0x820}, {"B", 2, false, 0}});
    index.at_row(0)->byte_a |= Item::byte_a_collapsed_below;
    Recording_hooks hooks;
    const auto marked = [&] {
        std::string out;
        for (int r = 0; r < index.size(); ++r)
            if (index.at_row(r)->flags2 & Item::flag2_collapsed_below)
                out += (out.empty() ? "" : " ") + labels[index.at_row(r)->group_keys[0]];
        return out;
    };
    collapse_subtree(index, at(0), false, hooks);
    EXPECT_EQ(flags_of(Item::flag_collapsed), "G1 G2");
    EXPECT_EQ(marked(), "G1") << "only the row that keeps the mark";
    expand_subtree(index, at(0), false, hooks);
    EXPECT_EQ(flags_of(Item::flag_collapsed), "");
    EXPECT_EQ(marked(), "");
}

using Linked_rows = Kernel_fixture;

// A row that joins an item being deleted is left as it is; a stale or empty link changes nothing.
TEST_F(Linked_rows, ARowJoiningAnItemBeingDeletedIsLeftAlone) {
    qItem* kept = new_activity("Kept", 1);
    qItem* going = new_activity("Going", 1);
    EXPECT_EQ(as_item_entry(0), nullptr);
    EXPECT_EQ(as_item_entry(kept->get_handle()), kept);
    Tree_data_index_set index;
    const kernel::handle_t links[] = {0, kept->get_handle(), going->get_handle()};
    for (int i = 0; i < 3; ++i) {
        Item e;
        e.level = 1;
        e.row_kind = Item::row_kind_group;
        e.flags = Item::flag_has_children | Item::flag_group_own_value;
        e.linked_entries[i % 2] = links[i];
        index.insert_row(index.size(), e);
    }
    going->set_state(qItem::state_deleted, true);
    Recording_hooks hooks;
    tIndex_entry first(false);
    index.attach_position_at_row(0, first);
    collapse_subtree(index, first, false, hooks);
    going->set_state(qItem::state_deleted, false);
    const bool collapsed[] = {true, true, false};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ((index.at_row(r)->flags & Item::flag_collapsed) != 0, collapsed[r]) << r;
}

} // namespace
