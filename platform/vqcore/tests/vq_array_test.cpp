#include "vqcore/vq_array.h"
#include "vqcore/vq_map_binary_tree.h"
#include "vqcore/vq_string.h"

#include "vqcore/string_collate.h"

#include "hyphen_collation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int values[8];

std::vector<int*> elements(const vq_array<int*>& a) {
    return {a.begin(), a.end()};
}

// Growth: the first storage is a whole number of steps; past it the step widens by the factor.
TEST(VqArray, GrowsByItsStepWidenedByTheFactor) {
    struct Case {
        std::int32_t step, factor, first, then;
        std::int32_t capacity_first, step_then, capacity_then;
    };
    const Case cases[] = {
        {200, 2, 1, 201, 200, 402, 402},
        {8, 2, 8, 9, 16, 8, 16}, // 8 elements take 16 slots: 9 fit
        {4, 3, 2, 10, 4, 30, 30},
    };
    for (const Case& c : cases) {
        vq_array<int*> a(c.step, 0, 0, static_cast<std::uint8_t>(c.factor));
        a.set_size(c.first);
        EXPECT_EQ(a.capacity(), c.capacity_first) << c.step << "/" << c.first;
        a.set_size(c.then);
        EXPECT_EQ(a.get_count(), c.then);
        if (c.then > c.capacity_first) {
            EXPECT_EQ(a.growth_step(), c.factor * c.then) << c.step << "/" << c.then;
            EXPECT_EQ(a.capacity(), a.growth_step() * (c.then / a.growth_step() + 1));
        } else {
            EXPECT_EQ(a.capacity(), c.capacity_first);
        }
        for (int* e : a)
            EXPECT_EQ(e, nullptr) << "new slots are zeroed";
    }
}

TEST(VqArray, InsertsByIndexFromItsLowerBound) {
    vq_array<int*> a(8, 1); // indexes from 1
    EXPECT_EQ(a.insert_at(&values[0], -1), 1);
    EXPECT_EQ(a.insert_at(&values[1], 0), 2) << "before the lower bound: appended";
    EXPECT_EQ(a.insert_at(&values[2], 1), 3) << "at the first: before it";
    EXPECT_EQ(elements(a), (std::vector<int*>{&values[2], &values[0], &values[1]}));
    EXPECT_EQ(a.get_at(1), &values[2]);
    EXPECT_EQ(a.get_at(0), nullptr);
    // Past the end: the gap is zeroed.
    EXPECT_EQ(a.insert_at(&values[3], 6), 6);
    EXPECT_EQ(elements(a),
              (std::vector<int*>{&values[2], &values[0], &values[1], nullptr, nullptr, &values[3]}));
    a.set_at(&values[4], 9);
    EXPECT_EQ(a.get_count(), 9);
    EXPECT_EQ(a.get_at(8), nullptr);
    EXPECT_EQ(a.get_at(9), &values[4]);
    // Taking one out moves the later ones down; an index outside changes nothing.
    a.remove_at(0);
    a.remove_at(10);
    EXPECT_EQ(a.get_count(), 9);
    a.remove_at(2);
    EXPECT_EQ(a.get_count(), 8);
    EXPECT_EQ(a.get_at(2), &values[1]);
    EXPECT_EQ(a.get_at(8), &values[4]);
    // A smaller size only counts less; 0 frees.
    a.set_size(2);
    EXPECT_EQ(a.get_count(), 2);
    EXPECT_GT(a.capacity(), 2);
    a.set_size(0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_TRUE(a.empty());
}

TEST(VqMapBinaryTree, FindsReplacesAndRemovesByKeyInItsBuckets) {
    vq_map_binary_tree<std::uint32_t, int*> m(7);
    m.set_at(3, &values[0]);
    EXPECT_EQ(m.size(), 0) << "no bucket array built: ignored";
    EXPECT_EQ(m.find(3), nullptr);
    m.init_hash_table();
    // 3, 10 and 0xFFFFFFFD (hash -3) share a bucket; each is its own key.
    for (std::uint32_t k : {3u, 10u, 0xFFFFFFFDu})
        EXPECT_EQ(m.bucket_of(k), 3) << k;
    m.set_at(3, &values[0]);
    m.set_at(10, &values[1]);
    m.set_at(0xFFFFFFFDu, &values[2]);
    m.set_at(3, &values[3]);
    EXPECT_EQ(m.size(), 3) << "a key set again keeps the size";
    EXPECT_EQ(m.find(3), &values[3]);
    EXPECT_EQ(m.find(0xFFFFFFFDu), &values[2]);
    int* v = nullptr;
    EXPECT_FALSE(m.lookup(17, v));
    EXPECT_TRUE(m.remove_key(10));
    EXPECT_FALSE(m.remove_key(10));
    EXPECT_EQ(m.size(), 2);
    int seen = 0;
    m.for_each([&](std::uint32_t, int*) { ++seen; });
    EXPECT_EQ(seen, 2);
    m.remove_all();
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(m.has_buckets());
}

// Text keys: the hash runs from both ends over signed bytes; texts of one hash and one length but
// other characters, and texts the collation holds equal but of other lengths, are all keys of their own.
TEST(VqMapBinaryTree, TextKeysHashFromBothEndsAndCompareByLengthAndCollation) {
    using Map = vq_map_binary_tree<vq_string, int*>;
    struct Case {
        const char* text;
        std::int32_t hash;
    };
    const Case hashes[] = {
        {"", 0},
        {"a", 27 * 97 + 97},
        {"ab", 27 * 97 + 98},
        {"abc", (27 * 97 + 99) * 729 + 27 * 98 + 98},
        {"\xC3\xA9", 27 * -61 + -87}, // signed bytes
    };
    for (const Case& c : hashes)
        EXPECT_EQ(Map::hash_of(vq_string(c.text)), c.hash) << c.text;

    const collation_test::Scoped_collation hyphens_ignored;
    Map m(7);
    m.set_at(vq_string("ab"), &values[0]);
    EXPECT_EQ(m.size(), 0) << "no bucket array built: ignored";
    m.init_hash_table();
    ASSERT_EQ(Map::hash_of(vq_string("bG")), Map::hash_of(vq_string("ab")));
    m.set_at(vq_string("ab"), &values[0]);
    m.set_at(vq_string("bG"), &values[1]); // the same hash and length, other text
    // One hash (28 x 45), and equal by the collation, but of two lengths.
    ASSERT_EQ(Map::hash_of(vq_string("-")), Map::hash_of(vq_string("--")));
    m.set_at(vq_string("-"), &values[2]);
    m.set_at(vq_string("--"), &values[3]);
    m.set_at(vq_string("ab"), &values[4]);
    EXPECT_EQ(m.size(), 4) << "a key set again keeps the size";
    EXPECT_EQ(m.find(vq_string("ab")), &values[4]);
    EXPECT_EQ(m.find(vq_string("bG")), &values[1]);
    EXPECT_EQ(m.find(vq_string("-")), &values[2]);
    EXPECT_EQ(m.find(vq_string("--")), &values[3]);
    EXPECT_EQ(m.find(vq_string("a-b")), nullptr);
    EXPECT_TRUE(m.remove_key(vq_string("bG")));
    EXPECT_FALSE(m.remove_key(vq_string("bG")));
    EXPECT_EQ(m.find(vq_string("ab")), &values[4]);

    // A collation that holds every two texts of one length equal: "bG" replaces the node of "ab", and
    // its key is the one set last.
    Map by_length(7);
    by_length.init_hash_table();
    string_collate_fun = [](const char* a, const char* b) {
        return static_cast<int>(std::strlen(a)) - static_cast<int>(std::strlen(b));
    };
    by_length.set_at(vq_string("ab"), &values[0]);
    by_length.set_at(vq_string("bG"), &values[1]);
    EXPECT_EQ(by_length.size(), 1);
    std::vector<std::string> keys;
    by_length.for_each([&](const vq_string& k, int* v) {
        keys.push_back(k.str());
        EXPECT_EQ(v, &values[1]);
    });
    EXPECT_EQ(keys, std::vector<std::string>{"bG"});
}

TEST(VqMapBinaryTree, TheSignedTreeOrdersByKeyThenValueBothSigned) {
    using Tree = vq_map_binary_tree<std::int32_t, std::int32_t>;
    struct Case {
        Tree::Node a, b;
        int expected;
    };
    const Case cases[] = {
        {{1, 0}, {2, 0}, -1},
        {{2, 0}, {1, 0}, 1},
        {{-1, 0}, {1, 0}, -1},
        {{5, -3}, {5, 2}, -1},
        {{5, 2}, {5, -3}, 1},
        {{-7, -7}, {-7, -7}, 0},
        {{INT32_MIN, 9}, {INT32_MAX, -9}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tree::compare(c.a, c.b), c.expected)
            << c.a.key << "," << c.a.value << " against " << c.b.key << "," << c.b.value;

    Tree tree;
    EXPECT_TRUE(tree.empty());
    for (auto [k, v] : {std::pair{3, 1}, {-2, 8}, {3, -4}, {-2, 8}, {0, 0}})
        tree.insert(k, v);
    EXPECT_EQ(tree.size(), 4) << "an equal pair is held once";
    std::vector<std::pair<int, int>> order;
    tree.for_each([&](std::int32_t k, std::int32_t v) { order.emplace_back(k, v); });
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{-2, 8}, {0, 0}, {3, -4}, {3, 1}}));
    std::int32_t value = 0;
    ASSERT_TRUE(tree.lookup(3, value));
    EXPECT_EQ(value, -4);
    EXPECT_FALSE(tree.lookup(1, value));
    EXPECT_TRUE(tree.remove(3, -4));
    EXPECT_FALSE(tree.contains(3, -4));
    ASSERT_TRUE(tree.lookup(3, value));
    EXPECT_EQ(value, 1);
}

} // namespace
