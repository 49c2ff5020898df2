// The editor's sorted name lists: collation order and the lower bound's tie-breaks.
#include "presentation/Named_entry_list.h"

#include "vqkernel/qType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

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

// Where a record goes among equal and neighbouring names: told apart by the data each record carries.
TEST(Named_entry_list, EqualNamesGoAfterALoneEntryAndBeforeTheFirstOfSeveral) {
    struct Case {
        const char* name;
        std::vector<const char*> names; // inserted in this order, each tagged by its position
        const char* added;
        int expected_index;
    } cases[] = {
        {"between two others", {"alfa", "gamma"}, "beta", 1},
        {"equal to the only entry", {"beta"}, "beta", 1},
        {"equal to entries of a longer list", {"alfa", "beta", "beta", "delta"}, "beta", 1},
        {"after all", {"alfa", "beta", "gamma"}, "zeta", 3},
        {"before all", {"beta", "gamma", "delta"}, "alfa", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vq_string> names;
        for (const char* n : c.names)
            names.emplace_back(n);
        vq_string added_name(c.added);
        std::vector<int> tags(names.size() + 1);
        std::vector<Named_entry> records(names.size() + 1);
        Named_entry_list list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            tags[i] = static_cast<int>(i);
            records[i] = Named_entry{&tags[i], &names[i]};
            list.insert_sorted(&records[i]);
        }
        tags.back() = -1;
        records.back() = Named_entry{&tags.back(), &added_name};
        EXPECT_EQ(list.insert_sorted(&records.back()), c.expected_index);
        EXPECT_EQ(*static_cast<int*>(list.get_at(c.expected_index)->data), -1);
        EXPECT_GE(list.find(&records.back()), 0);
        for (int i = 1; i < list.get_count(); ++i)
            EXPECT_LE(compare_entries_by_name(list.get_at(i - 1), list.get_at(i)), 0) << i;
    }
}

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

TEST(Sorted_lookups, AnArrayWithoutStorageHasNoElementAtAnyIndex) {
    dynamic_array<int> none(3);
    EXPECT_EQ(element_at(none, 0), nullptr);
    dynamic_array<int> some(3);
    some.insert_at(7);
    some.insert_at(9);
    ASSERT_NE(element_at(some, 1), nullptr);
    EXPECT_EQ(*element_at(some, 1), 9);
    EXPECT_EQ(element_at(some, 0), some.get_data());
}

TEST(Sorted_lookups, TheTypeLowerBoundTakesTheBisectionsTieBreaks) {
    // Codes [2, 4, 6]: a key past all answers the last index, whose code the caller finds different.
    std::vector<std::unique_ptr<qType>> owned;
    auto types_of = [&](std::vector<std::uint32_t> codes) {
        std::vector<qType*> types;
        for (std::uint32_t code : codes) {
            owned.push_back(std::make_unique<qType>(code, "T" + std::to_string(code)));
            types.push_back(owned.back().get());
        }
        return types;
    };
    const std::vector<qType*> none, one = types_of({5}), three = types_of({2, 4, 6});
    struct Case {
        const std::vector<qType*>* types;
        std::uint32_t key;
        int bound;
        bool found;
    } cases[] = {{&none, 1, -1, false}, {&one, 9, 0, false},   {&one, 5, 0, true},   {&three, 1, 0, false},
                 {&three, 4, 1, true},  {&three, 5, 2, false}, {&three, 6, 2, true}, {&three, 7, 2, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(type_array_lower_bound(*c.types, c.key), c.bound) << c.key;
        qType* found = find_sorted_type(*c.types, c.key);
        EXPECT_EQ(found != nullptr, c.found) << c.key;
        if (found) {
            EXPECT_EQ(found->get_type_code(), c.key);
        }
    }
}

} // namespace
