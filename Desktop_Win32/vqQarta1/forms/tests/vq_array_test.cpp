// The growable array of 32-bit values: its storage rule, zeroed growth, shrinking, and sizes that a
// 24-bit grow-by count or a zero factor could not hold.
#include "forms/vq_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Array = vq_array<std::int32_t>;

TEST(VqArray, StorageFollowsTheGrowByRule) {
    struct Case {
        const char* name;
        std::int32_t first;
        std::int32_t capacity;
    } const cases[] = {
        {"five of eight", 5, 8},
        {"a multiple of eight takes one more step", 8, 16},
        {"one", 1, 8},
    };
    for (const auto& c : cases) {
        Array a;
        a.set_size(c.first);
        EXPECT_EQ(a.get_capacity(), c.capacity) << c.name;
        EXPECT_EQ(a.get_size(), c.first) << c.name;
        for (std::int32_t i = 0; i < c.first; ++i)
            EXPECT_EQ(a[i], 0) << c.name;
    }
}

TEST(VqArray, GrowingPastTheCapacityKeepsValuesAndZeroesTheRest) {
    Array a(8, 1, 0xA5);
    a.set_size(8);
    for (std::int32_t i = 0; i < 8; ++i)
        a[i] = i + 100;
    a.set_size(16);
    a[15] = 7;
    a.set_size(17);
    EXPECT_EQ(a.get_grow_by(), 17);
    EXPECT_EQ(a.get_capacity(), 34);
    EXPECT_EQ(a.get_flags(), 0xA5);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], i + 100);
    EXPECT_EQ(a[15], 7);
    EXPECT_EQ(a[16], 0);
}

TEST(VqArray, ShrinkingKeepsStorageAndRegrowingZeroes) {
    Array a;
    a.set_size(6);
    a[4] = 9;
    a[5] = 9;
    const std::int32_t* data = a.get_data();
    a.set_size(3);
    EXPECT_EQ(a.get_size(), 3);
    EXPECT_EQ(a.get_data(), data);
    a.set_size(6);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(a[5], 0);
    a.set_size(0);
    EXPECT_EQ(a.get_data(), nullptr);
    EXPECT_EQ(a.get_capacity(), 0);
}

TEST(VqArray, GrowByCountsBeyondTwentyFourBitsAndZeroesDoNotBreakGrowth) {
    // Factor x n beyond 24 bits would wrap to a grow-by of 0 (a division by zero) or to a small
    // count; kept whole, it asks for more than an array can hold and is refused.
    Array wide(8, 0x10000000);
    wide.set_size(16);
    wide[15] = 5;
    EXPECT_THROW(wide.set_size(25), std::length_error);
    EXPECT_EQ(wide.get_grow_by(), 8);
    EXPECT_EQ(wide.get_size(), 16);
    EXPECT_EQ(wide[15], 5);

    Array zero_grow(0, 0);
    zero_grow.set_size(3);
    EXPECT_EQ(zero_grow.get_capacity(), 4);
    zero_grow.set_size(5);
    EXPECT_GE(zero_grow.get_capacity(), 5);
    EXPECT_EQ(zero_grow.get_size(), 5);
}

TEST(VqArray, ASizeTheArrayCannotHoldIsRefusedAndChangesNothing) {
    Array a(8, 4);
    a.set_size(10);
    a[9] = 3;
    EXPECT_THROW(a.set_size(0x7FFFFFF0), std::length_error);
    EXPECT_EQ(a.get_size(), 10);
    EXPECT_EQ(a[9], 3);
    EXPECT_THROW(a.set_size(-1), std::length_error);
    EXPECT_EQ(a.get_size(), 10);
}

} // namespace
