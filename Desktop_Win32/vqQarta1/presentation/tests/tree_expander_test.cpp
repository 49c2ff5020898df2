// Expanding and collapsing a presented tree: the walks change the rows, collect what was never
// collected, and leave their record in the presentation's lookup so a new collection shows the same.
#include "presentation_fixture.h"

#include "presentation/Presentation_resolver.h"
#include "presentation/Presentation_tree_expander.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_worker.h"

#include <string>

namespace {

class Tree_expander_test : public Collecting_presentation_fixture {
public:
    void SetUp() override {
        Collecting_presentation_fixture::SetUp();
        // Two groups by name, closed at the start (expand level 1 opens nothing).
        for (auto [code, name] : {std::pair{"A1", "X"}, {"A2", "Y"}, {"A3", "X"}})
            add_activity(code, name);
        code.group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""}};
        code.sort_keys() = {{"self.Code", Collector_sort_direction::ascending}};
        code.set_expand_level(1);
    }
    ipointer<Presentation_contract> contract() {
        ipointer<Presentation_contract> c = contract_over_activities();
        c->set_collector_instructions(&code);
        c->set_force_synchronous(true);
        return c;
    }
    // The rows as "G:<name>+" (open group), "G:<name>-" (closed group) and item codes.
    static std::string shape(Presentation_contract* c) { return presented_rows(c, "G:"); }

    Auto_collector_instructions code{source_kind_owned_collection};
};

} // namespace

TEST_F(Tree_expander_test, WalksOpenAndCloseTheTreeAndANewCollectionKeepsIt) {
    auto c = contract();
    ASSERT_EQ(shape(c.get()), "G:X- A1 A3 G:Y- A2");
    Presentation_tree_expander expander(c.get());

    expander.expand_tree();
    EXPECT_EQ(shape(c.get()), "G:X+ A1 A3 G:Y+ A2");
    EXPECT_EQ(shape(contract().get()), "G:X+ A1 A3 G:Y+ A2") << "a new collection reads the lookup";

    expander.collapse_tree();
    EXPECT_EQ(shape(c.get()), "G:X- A1 A3 G:Y- A2");
    EXPECT_EQ(shape(contract().get()), "G:X- A1 A3 G:Y- A2");

    expander.expand_tree_to_level(1);
    EXPECT_EQ(shape(c.get()), "G:X+ A1 A3 G:Y+ A2");
    expander.expand_tree_to_level(-3); // as 0: everything below the top rows closes
    EXPECT_EQ(shape(c.get()), "G:X- A1 A3 G:Y- A2");

    // From one row: only what lies below it.
    Presentation_resolver resolver(c.get());
    tIndex_entry y;
    resolver.get_active_set()->attach_position_at_row(3, y);
    expander.expand_to_level(y, 1);
    EXPECT_EQ(shape(c.get()), "G:X- A1 A3 G:Y+ A2");
}

TEST_F(Tree_expander_test, RowsThatStayAsTheyAreAndPresentationsWithoutRows) {
    auto c = contract();
    Presentation_resolver resolver(c.get());
    Tree_data_index_set* rows = resolver.get_active_set();
    ASSERT_NE(rows, nullptr);
    rows->at_row(0)->byte_b |= Tree_data_item::byte_b_never_collapsed;
    rows->at_row(0)->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
    rows->at_row(3)->byte_a |= Tree_data_item::byte_a_not_in_lookup;
    Presentation_tree_expander expander(c.get());
    expander.collapse_tree();
    EXPECT_EQ(shape(c.get()), "G:X+ A1 A3 G:Y- A2") << "a row never collapsed stays open";
    expander.expand_tree();
    EXPECT_EQ(shape(contract().get()), "G:X+ A1 A3 G:Y- A2")
        << "a row kept out of the lookup is not recorded";

    // A position of another index, and a presentation without rows, change nothing.
    Tree_data_index_set other;
    Tree_data_item row;
    other.insert_row(0, row);
    tIndex_entry stranger;
    other.attach_position_at_row(0, stranger);
    expander.collapse_all(stranger);
    EXPECT_EQ(shape(c.get()), "G:X+ A1 A3 G:Y+ A2");
    stranger.clear();
    other.clear();
    while (activities->GetElementsNo() > 0)
        activities->DeleteElement(thread, activities->GetAt(0));
    auto empty = contract();
    Presentation_tree_expander(empty.get()).expand_tree();
    EXPECT_EQ(shape(empty.get()), "");
    Presentation_tree_expander(nullptr).expand_tree();
}
