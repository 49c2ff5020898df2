// Grid items: the library allocator.
#include "figura/grid_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

TEST(Grid_item, TheAllocatorReusesFreedBlocksAndCountsLiveItems) {
    const std::size_t live = CVQGridItem::GetLiveItemCount();
    auto* first = new CVQGridItem(nullptr, RECT{1, 2, 3, 4});
    auto* second = new CVQGridItem(nullptr, RECT{0, 0, 0, 0});
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live + 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
    void* freed = second;
    delete second;
    auto* again = new CVQGridItem(nullptr, RECT{0, 0, 0, 0});
    EXPECT_EQ(static_cast<void*>(again), freed) << "a block of the same size comes back";
    EXPECT_EQ(first->GetRect().right, 3);
    delete again;
    delete first;
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live);
    EXPECT_EQ(CVQGridItem::operator new(SIZE_MAX, std::nothrow), nullptr);
    EXPECT_THROW((void)CVQGridItem::operator new(SIZE_MAX), std::bad_alloc);
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live);
}

} // namespace
