// The kernel's C-heap arrays: the resize rule's five cases, the step kept in 24 bits, elements made,
// moved and destroyed.
#include "vqkernel/kernel_heap_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Resize_case {
    const char* name;
    std::uint32_t step;
    std::int32_t factor;
    std::vector<std::int32_t> sizes; // set one after the other
    std::int32_t count, capacity;
    std::uint32_t final_step;
};

TEST(KernelHeapArray, SetSizeFollowsTheResizeRule) {
    const Resize_case cases[] = {
        {"first block", 4, 2, {5}, 5, 8, 4},
        {"first block of an exact multiple", 4, 2, {8}, 8, 12, 4},
        {"growing within the capacity", 4, 2, {5, 7}, 7, 8, 4},
        {"growing past it widens the step", 4, 2, {5, 9}, 9, 18, 18},
        {"factor 1", 3, 1, {2, 4}, 4, 8, 4},
        {"shrinking keeps the block", 4, 2, {9, 2}, 2, 12, 4},
        {"emptying frees it", 4, 2, {9, 0}, 0, 0, 4},
        {"a step of 0 is 1", 0, 0, {3}, 3, 4, 1},
        {"a negative size changes nothing", 4, 2, {5, -1}, 5, 8, 4},
    };
    for (const Resize_case& c : cases) {
        Pointer_array a(c.step, c.factor);
        for (std::int32_t n : c.sizes)
            a.set_size(n);
        EXPECT_EQ(a.get_count(), c.count) << c.name;
        EXPECT_EQ(a.get_capacity(), c.capacity) << c.name;
        EXPECT_EQ(a.step(), c.final_step) << c.name;
        EXPECT_EQ(a.get_data() == nullptr, c.capacity == 0) << c.name;
    }
}

TEST(KernelHeapArray, TheStepStaysInItsLowBitsAndTheOwnersByteIsLeftAlone) {
    Kernel_heap_array<std::uint8_t> a(2, 0x01000000);
    EXPECT_EQ(a.factor(), 0x01000000);
    a.set_owner_bits(0xAB);
    ASSERT_TRUE(a.set_size(1));
    // Past the capacity the step would be factor x 3 = 0x3000000: it is cut to the 24 bits it has.
    ASSERT_TRUE(a.set_size(3));
    EXPECT_EQ(a.step(), 0x00FFFFFFu);
    EXPECT_EQ(a.growth_word() >> 24, 0xABu);
    EXPECT_EQ(a.get_capacity(), 0x00FFFFFF);
}

TEST(KernelHeapArray, NewPointersAreNullAndAMoveKeepsThem) {
    int values[3] = {};
    Pointer_array a(2, 1);
    ASSERT_TRUE(a.set_size(3));
    for (void* p : a)
        EXPECT_EQ(p, nullptr);
    for (int i = 0; i < 3; ++i)
        a[i] = &values[i];
    ASSERT_TRUE(a.set_size(6)); // a block of its own
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], &values[i]);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(a[i], nullptr);
    Pointer_array b(4, 1);
    EXPECT_FALSE(b.set_size(0x7FFFFFFF)) << "a block of more than the array can count";
    EXPECT_EQ(b.get_count(), 0);
}

TEST(KernelHeapArray, RepositoryRecordsAreMadeEmptyMovedWholeAndDestroyed) {
    CLoadRepositoryStruct_array list(1, 1);
    ASSERT_TRUE(list.set_size(2));
    for (const CLoadRepositoryStruct& r : list) {
        EXPECT_TRUE(r.name.IsEmpty());
        EXPECT_EQ(r.date.GetData(), vq_date().GetData());
    }
    list[0].name = vq_string("Vorel20.qvr");
    list[1].name = vq_string(std::string(200, 'r').c_str());
    list[1].date = vq_date(2026, 12, 30);
    ASSERT_TRUE(list.set_size(5));
    EXPECT_EQ(list[0].name.str(), "Vorel20.qvr");
    EXPECT_EQ(list[1].name.str(), std::string(200, 'r'));
    EXPECT_EQ(list[1].date.GetData(), vq_date(2026, 12, 30).GetData());
    EXPECT_TRUE(list[4].name.IsEmpty());
    // The leak tracer sees the names of the records cut off, and of those left at the end, go.
    ASSERT_TRUE(list.set_size(1));
    EXPECT_EQ(list.get_count(), 1);
}

} // namespace
