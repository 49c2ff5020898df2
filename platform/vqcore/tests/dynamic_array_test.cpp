#include "vqcore/dynamic_array.h"

#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<int> items(const dynamic_array<int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

dynamic_array<int> make(std::uint8_t growth_class, std::initializer_list<int> values) {
    dynamic_array<int> a(growth_class);
    for (int v : values)
        a.insert_at(v, -1);
    return a;
}

TEST(DynamicArray, GrowthFollowsTheStepOfItsClass) {
    struct Case {
        const char* name;
        std::uint8_t growth_class;
        std::vector<std::pair<int, int>> resizes; // (count, extra)
        int capacity;
    };
    const Case cases[] = {
        {"empty sized to 8 gets exactly 8", 2, {{8, 0}}, 8},
        {"then to 9 gets 16", 2, {{8, 0}, {9, 0}}, 16},
        {"8 of 8 sized to 16 gets 24", 2, {{8, 0}, {16, 0}}, 24},
        {"empty with extra reserve", 2, {{3, 5}}, 8},
        {"class 0: 4 grown to 5 gets 6", 0, {{4, 0}, {5, 0}}, 6},
        {"class 0: 3 grown past 2 gets 4", 0, {{2, 0}, {3, 0}}, 4},
        {"class 3 step 16", 3, {{16, 0}, {17, 0}}, 32},
        {"extra is ignored when growing", 0, {{2, 0}, {3, 100}}, 4},
        {"shrinking keeps the block", 0, {{10, 0}, {3, 0}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dynamic_array<int> a(c.growth_class);
        for (auto [n, extra] : c.resizes)
            a.set_size(n, extra);
        EXPECT_EQ(a.get_count(), c.resizes.back().first);
        EXPECT_EQ(a.get_capacity(), c.capacity);
        EXPECT_EQ(a.growth_class(), c.growth_class);
        EXPECT_TRUE(a.header()->flags & dynamic_array_own_block);
    }
}

TEST(DynamicArray, AppendingToAFullArrayGrowsByTheStep) {
    dynamic_array<int> a(0);
    a.insert_at(1, -1);
    EXPECT_EQ(a.get_capacity(), 1); // an array without storage gets exactly one slot
    a.set_size(4);
    a.insert_at(5, -1);
    EXPECT_EQ(a.get_capacity(), 6);
    EXPECT_EQ(a.get_reserve(), 1);

    dynamic_array<int> b(3);
    b.set_size(16);
    b.insert_at(17, -1);
    EXPECT_EQ(b.get_capacity(), 32);
}

TEST(DynamicArray, MadeWithACountTheBlockIsExact) {
    const dynamic_array<int> a(3, 5);
    EXPECT_EQ(items(a), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(a.get_capacity(), 5) << "no spare room until the array grows";
    EXPECT_EQ(a.growth_class(), 3);
    const dynamic_array<int> none(3, 0);
    EXPECT_EQ(none.header(), &realloc_factors[3]);
}

TEST(DynamicArray, EmptyingReturnsToTheSharedHeaderOfItsClass) {
    dynamic_array<int> a(2);
    a.set_size(0, 0);
    EXPECT_EQ(a.header(), &realloc_factors[2]); // an empty array with no extra stays untouched
    a.set_size(5);
    EXPECT_NE(a.get_data(), nullptr);
    a.set_size(0, 0);
    EXPECT_EQ(a.header(), &realloc_factors[2]);
    EXPECT_EQ(a.get_data(), nullptr);
    EXPECT_EQ(a.get_capacity(), 0);
    a.set_size(0, 4); // a reserve without elements
    EXPECT_EQ(a.get_count(), 0);
    EXPECT_EQ(a.get_capacity(), 4);
    EXPECT_NE(a.get_data(), nullptr);
    a.set_size(0, 0);
    EXPECT_EQ(a.header(), &realloc_factors[2]) << "a block of spare room only is freed too";
    a.set_size(0, 4);
    a.set_size(0, 2);
    EXPECT_EQ(a.get_capacity(), 2) << "the reserve asked, in a new block";
    for (const auto& h : realloc_factors) {
        EXPECT_EQ(h.count, 0u);
        EXPECT_EQ(h.reserve, 0);
        EXPECT_EQ(h.flags, 0);
    }
}

TEST(DynamicArray, NewSlotsAreZero) {
    // Storage is reused and recycled: fill it with garbage first, so a slot left unset shows.
    dynamic_array<int> a(0);
    a.set_size(10);
    std::memset(a.get_data(), 0xEE, 10 * sizeof(int));
    a.set_size(2);
    a.set_size(10); // slots 2..9 come back
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(a[i], 0) << i;
    a.insert_at(7, 14); // past the count
    EXPECT_EQ(a.get_count(), 15);
    for (int i = 10; i < 14; ++i)
        EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(a[14], 7);
}

TEST(DynamicArray, InsertAt) {
    struct Case {
        const char* name;
        std::vector<int> before;
        int value, index;
        std::vector<int> after;
        int answer;
    };
    const Case cases[] = {
        {"front of two", {10, 20}, 5, 0, {5, 10, 20}, 2},
        {"middle", {10, 20, 30}, 15, 1, {10, 15, 20, 30}, 3},
        {"-1 appends", {10}, 20, -1, {10, 20}, 1},
        {"below -1 appends", {10}, 20, -7, {10, 20}, 1},
        {"the count appends", {10}, 20, 1, {10, 20}, 1},
        {"past the count", {10}, 40, 3, {10, 0, 0, 40}, 3},
        {"into an empty array", {}, 1, 0, {1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dynamic_array<int> a(1);
        for (int v : c.before)
            a.insert_at(v, -1);
        EXPECT_EQ(a.insert_at(c.value, c.index), c.answer);
        EXPECT_EQ(items(a), c.after);
    }
}

TEST(DynamicArray, InsertingAnElementOfTheArrayItself) {
    dynamic_array<int> a = make(0, {1, 2});
    a.insert_at(a[0], -1); // full: the storage moves while the value is read
    a.insert_at(a[2], 0);
    EXPECT_EQ(items(a), (std::vector<int>{1, 1, 2, 1}));
}

TEST(DynamicArray, SortedInsertionAndLowerBound) {
    struct Insert {
        const char* name;
        std::vector<int> before;
        int value;
        int answer;
        std::vector<int> after;
    };
    const Insert inserts[] = {
        {"empty", {}, 4, 0, {4}},
        {"before one", {5}, 3, 0, {3, 5}},
        {"equal to one goes after it", {5}, 5, 1, {5, 5}},
        {"equal values: in front of the first", {1, 2, 2, 3}, 2, 1, {1, 2, 2, 2, 3}},
        {"below all", {1, 3, 5}, -4, 0, {-4, 1, 3, 5}},
        {"above all", {1, 3, 5}, 9, 3, {1, 3, 5, 9}},
        {"between", {1, 3, 5, 7}, 6, 3, {1, 3, 5, 6, 7}},
    };
    for (const auto& c : inserts) {
        SCOPED_TRACE(c.name);
        dynamic_array<int> a(0);
        for (int v : c.before)
            a.insert_at(v, -1);
        EXPECT_EQ(a.insert_sorted(c.value), c.answer);
        EXPECT_EQ(items(a), c.after);
    }

    struct Bound {
        std::vector<int> values;
        int key, answer;
    };
    const Bound bounds[] = {
        {{1, 4, 7}, 9, 2}, // all below: the last index
        {{1, 4, 7}, 0, 0}, {{1, 4, 7}, 4, 1}, {{1, 4, 7}, 5, 2}, {{3}, 8, 0}, {{}, 1, -1},
    };
    for (const auto& c : bounds) {
        dynamic_array<int> a(0);
        for (int v : c.values)
            a.insert_at(v, -1);
        EXPECT_EQ(a.lower_bound(c.key), c.answer) << c.key;
    }
}

TEST(DynamicArray, KeyedOperationsOrderPointersByTheirObjectsKey) {
    struct Histogram {
        int key;
    };
    Histogram h[] = {{30}, {10}, {20}, {10}};
    auto key_of = [](Histogram* p) { return p->key; };
    dynamic_array<Histogram*> a(0);
    for (auto& x : h)
        a.insert_sorted_by_key(&x, key_of);
    ASSERT_EQ(a.get_count(), 4);
    EXPECT_EQ(a[0], &h[3]); // equal keys: the later one in front
    EXPECT_EQ(a[1], &h[1]);
    EXPECT_EQ(a[2], &h[2]);
    EXPECT_EQ(a[3], &h[0]);
    EXPECT_EQ(a.lower_bound_by_key(20, key_of), 2);
}

TEST(DynamicArray, RemoveAtClampsTheRunAndKeepsTheBlockAndItsReserve) {
    struct Case {
        const char* name;
        int index, count;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"one from the middle", 1, 1, {1, 3, 4}},
        {"a run past the end", 1, 10, {1}},
        {"none", 2, 0, {1, 2, 3, 4}},
        {"an index past the end", 4, 1, {1, 2, 3, 4}},
        {"a negative index", -1, 2, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dynamic_array<int> a = make(0, {1, 2, 3, 4});
        const dynamic_array_header* block = a.header();
        const int reserve = a.get_reserve();
        a.remove_at(c.index, c.count);
        EXPECT_EQ(items(a), c.after);
        EXPECT_EQ(a.header(), block) << "the block stays";
        EXPECT_EQ(a.get_reserve(), reserve) << "the removed slots are not offered again";
    }
}

TEST(DynamicArray, CopiesAreIndependentAndStorageMayBeFreedOnAnotherThread) {
    auto* a = new dynamic_array<int>(make(2, {1, 2, 3}));
    dynamic_array<int> b(2);
    b.set_size(0, 5); // a block without elements, with room for the copy
    const dynamic_array_header* room = b.header();
    b = *a;
    EXPECT_EQ(b.header(), room) << "a block with room enough is kept";
    EXPECT_EQ(b.get_reserve(), 2);
    b[0] = 99;
    EXPECT_EQ((*a)[0], 1);
    EXPECT_EQ(b.growth_class(), 2);
    std::thread([a] { delete a; }).join();
    EXPECT_EQ(items(b), (std::vector<int>{99, 2, 3}));
}

TEST(DynamicArray, RecordsOfOtherSizes) {
    struct Key9 {
        char bytes[9];
    };
    dynamic_array<Key9> a(1);
    a.set_size(3);
    EXPECT_EQ(a.get_capacity(), 3);
    a.set_size(5);
    EXPECT_EQ(a.get_capacity(), 8);
    for (int i = 0; i < 5; ++i)
        for (char ch : a[i].bytes)
            EXPECT_EQ(ch, 0);
}

TEST(DynamicArray, TextElementsStartEmptyAndAreReleased) {
    vq_string keep("shared text");
    auto refs = [&] { return keep.GetData()->count.load(); };
    dynamic_array<vq_string> a(0);
    a.set_size(3);
    for (const auto& s : a)
        EXPECT_TRUE(s.IsEmpty());
    for (auto& s : a)
        s = keep;
    EXPECT_EQ(refs(), 4);
    a.set_size(1); // the texts beyond the new size let go of the buffer
    EXPECT_EQ(refs(), 2);
    a.insert_at(keep, 5); // grows and moves: no reference gained or lost on the way
    EXPECT_EQ(refs(), 3);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(a[i].IsEmpty()) << i;
    a.insert_at(vq_string("front"), 0);
    EXPECT_EQ(a.get_count(), 7);
    EXPECT_EQ(a[0].view(), "front");
    EXPECT_EQ(a[6].view(), "shared text");
    a.remove_at(1, 1);
    EXPECT_EQ(refs(), 2);
    dynamic_array<vq_string> copy = a;
    EXPECT_EQ(refs(), 3);
    a.remove_all();
    copy.set_size(0);
    EXPECT_EQ(refs(), 1);
}

} // namespace
