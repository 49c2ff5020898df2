// The lists of longs and their table: records and nodes from the memory caches, given back when the
// table goes, and a table made after the cache is gone holds no lists.
#include "vqcore/single_linked_longlist.h"

#include <gtest/gtest.h>

namespace {

long lists_in_use() {
    const auto* cache = single_linked_longlist_MemoryCache::instance();
    return cache ? cache->in_use() : 0;
}

TEST(SingleLinkedLonglist, KeepsOrderAndGivesItsNodesBack) {
    single_linked_longlist list;
    EXPECT_TRUE(list.AddTail(2));
    EXPECT_TRUE(list.AddTail(3));
    EXPECT_TRUE(list.AddHead(1));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.Find(3));
    EXPECT_FALSE(list.Find(4));
    long v = 0;
    for (long expected : {1L, 2L, 3L}) {
        ASSERT_TRUE(list.RemoveHead(v));
        EXPECT_EQ(v, expected);
    }
    EXPECT_FALSE(list.RemoveHead(v));
    EXPECT_TRUE(list.AddTail(7)) << "a list emptied by RemoveHead takes values again";
    EXPECT_EQ(list.first()->value, 7);
    const long nodes = single_linked_longlist_node_MemoryCache::instance()->in_use();
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(single_linked_longlist_node_MemoryCache::instance()->in_use(), nodes - 1);
}

// One test, because the cache's shutdown is for the rest of the process.
TEST(SingleLinkedLonglistTable, ListsComeFromTheCacheAndGoBackToIt) {
    const long before = lists_in_use();
    {
        single_linked_longlist_table table(40);
        EXPECT_EQ(table.get_count(), 40);
        EXPECT_EQ(lists_in_use(), before + 40);
        for (int i = 0; i < 40; ++i) {
            ASSERT_NE(table.list(i), nullptr);
            EXPECT_TRUE(table.list(i)->IsEmpty()) << i;
            EXPECT_EQ(table.counter(i), 0) << i;
        }
        EXPECT_EQ(table.list(40), nullptr);
        EXPECT_EQ(table.list(-1), nullptr);

        // The load of a list is its counter over its length.
        table.list(3)->AddTail(10);
        table.list(3)->AddTail(11);
        table.set_counter(3, 5);
        struct Case {
            int index;
            double load;
        } const cases[] = {{3, 2.5}, {4, 0.0}, {40, 0.0}, {-1, 0.0}};
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(table.load(c.index), c.load) << c.index;
        table.set_counter(41, 9); // outside: nothing changes
        EXPECT_EQ(table.counter(41), 0);
    }
    EXPECT_EQ(lists_in_use(), before) << "the table gives every list back";

    single_linked_longlist_MemoryCache::shut_down();
    EXPECT_EQ(new single_linked_longlist, nullptr);
    single_linked_longlist_table gone(3);
    EXPECT_EQ(gone.get_count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gone.list(i), nullptr) << "a table made after the cache is gone holds no list";
    EXPECT_DOUBLE_EQ(gone.load(0), 0.0);
}

} // namespace
