#include "vqcore/vq_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VqMemory, BlocksAreCopiedByValue) {
    vq_memory a("abc", 3, vq_memory::type_bitmap);
    vq_memory b = a;
    b.GetData()[0] = 'X';
    EXPECT_EQ(std::memcmp(a.GetData(), "abc", 3), 0);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(b.GetType(), vq_memory::type_bitmap);
}

TEST(VqMemory, CreateZeroFilledAndEmpty) {
    vq_memory m;
    EXPECT_EQ(m.GetData(), nullptr);
    ASSERT_TRUE(m.CreateMemData(64, vq_memory::type_ole));
    EXPECT_EQ(m.GetSize(), 64u);
    EXPECT_EQ(m.GetType(), vq_memory::type_ole);
    for (std::size_t i = 0; i < m.GetSize(); ++i)
        ASSERT_EQ(m.GetData()[i], 0);
    EXPECT_FALSE(m.CreateMemData(static_cast<std::size_t>(-1))) << "an impossible size is refused";
    EXPECT_EQ(m.GetSize(), 64u) << "and the block is left as it was";
    m.SetData(nullptr, 10);
    EXPECT_TRUE(m.IsEmpty());
}

} // namespace
