// The flat set of addresses the shape managers answer "do you hold this shape" from: it agrees with an
// ordered set through any run of insertions and erasures, also where the slots' runs wrap around and
// where an erasure must pull later entries back over the hole.
#include "figura/pointer_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(PointerSet, AgreesWithAnOrderedSetThroughInsertionsAndErasures) {
    // Objects side by side, as a drawing's shapes are made, and a few far apart.
    std::vector<long long> objects(4000);
    for (unsigned seed : {1u, 99u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Pointer_set<long long> set;
        std::set<const long long*> expected;
        for (int step = 0; step < 40000; ++step) {
            // A narrow pool at first keeps the table small and its runs long; then the whole range.
            const int pool = step < 5000 ? 40 : static_cast<int>(objects.size());
            const long long* p = &objects[std::uniform_int_distribution<int>(0, pool - 1)(rng)];
            switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
            case 0:
                ASSERT_EQ(set.insert(p), expected.insert(p).second) << "step " << step;
                break;
            case 1:
                ASSERT_EQ(set.erase(p), expected.erase(p) == 1) << "step " << step;
                break;
            default:
                ASSERT_EQ(set.contains(p), expected.count(p) == 1) << "step " << step;
            }
            ASSERT_EQ(set.size(), expected.size());
            if (step % 1000 == 0) {
                for (const long long& o : objects) {
                    ASSERT_EQ(set.contains(&o), expected.count(&o) == 1) << "step " << step;
                }
            }
        }
        // Emptied one by one, it holds nothing and takes everything back.
        for (const long long* p : expected) {
            ASSERT_TRUE(set.erase(p));
        }
        EXPECT_TRUE(set.empty());
        for (const long long& o : objects) {
            ASSERT_FALSE(set.contains(&o));
        }
        EXPECT_TRUE(set.insert(&objects[7]));
        EXPECT_TRUE(set.contains(&objects[7]));
    }
}

TEST(PointerSet, NullIsNeverHeldAndAClearedSetHoldsNothing) {
    Pointer_set<int> set;
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.erase(nullptr));
    int a = 0, b = 0;
    set.prefetch(&a); // an empty table: nothing to fetch
    EXPECT_TRUE(set.insert(&a));
    EXPECT_FALSE(set.insert(&a));
    EXPECT_TRUE(set.insert(&b));
    set.clear();
    EXPECT_FALSE(set.contains(&a));
    EXPECT_FALSE(set.contains(&b));
    EXPECT_EQ(set.size(), 0u);
}

} // namespace
