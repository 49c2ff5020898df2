#include "vqkernel/small_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Counts the elements alive, so that a list that drops or doubles one on its way between the element
// in place and a block of its own is caught.
struct Tracked {
    static inline int alive = 0;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
};

std::vector<int> values_of(const kernel::Small_list<std::unique_ptr<Tracked>>& list) {
    std::vector<int> out;
    for (const auto& p : list)
        out.push_back(p->value);
    return out;
}

} // namespace

TEST(Small_list, FollowsAVectorThroughInsertsAndErasesAcrossTheElementInPlace) {
    std::mt19937 random(51);
    {
        kernel::Small_list<std::unique_ptr<Tracked>> list;
        std::vector<int> model;
        for (int step = 0; step < 4000; ++step) {
            const auto size = model.size();
            // Lists stay short most of the time, so that they pass between one element and more often.
            const bool grow = size == 0 || (random() % 3 != 0 && size < 12);
            if (grow) {
                const auto at = random() % (size + 1);
                const auto* where = list.insert(list.begin() + at, std::make_unique<Tracked>(step));
                ASSERT_EQ(where, list.begin() + at);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), step);
            } else if (random() % 4 == 0 && size > 1) {
                const auto a = random() % size, b = a + random() % (size - a + 1);
                list.erase(list.begin() + a, list.begin() + b);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(a),
                            model.begin() + static_cast<std::ptrdiff_t>(b));
            } else {
                const auto at = random() % size;
                list.erase(list.begin() + at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            ASSERT_EQ(values_of(list), model) << "step " << step;
            ASSERT_EQ(Tracked::alive, static_cast<int>(model.size()));
        }
        list.erase_if([](const auto& p) { return p->value % 2 == 0; });
        std::erase_if(model, [](int v) { return v % 2 == 0; });
        EXPECT_EQ(values_of(list), model);
        EXPECT_EQ(Tracked::alive, static_cast<int>(model.size()));
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Small_list, KeepsOneElementInPlaceAndReservesAhead) {
    kernel::Small_list<int*> list;
    int a = 1, b = 2;
    EXPECT_EQ(sizeof(list), 16u);
    EXPECT_TRUE(list.empty());
    list.push_back(&a);
    EXPECT_EQ(list.capacity(), 1u);
    EXPECT_EQ(list.front(), &a);
    list.reserve(1000);
    EXPECT_EQ(list.capacity(), 1000u);
    const auto* kept = list.data();
    for (int i = 1; i < 1000; ++i)
        list.push_back(&b);
    EXPECT_EQ(list.data(), kept) << "a reserved list does not move";
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[999], &b);
    list.clear();
    EXPECT_TRUE(list.empty());
}
