// Grid items: the library allocator and the exact class names.
#include "figura/grid_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

TEST(Grid_item, TheAllocatorReusesFreedBlocksAndCountsLiveItems) {
    const std::size_t live = CVQGridItem::GetLiveItemCount();
    auto* first = new CVQXYGridItem(nullptr, RECT{1, 2, 3, 4}, 5, 6);
    auto* second = new CVQXYGridItem(nullptr, RECT{0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live + 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
    void* freed = second;
    delete second;
    auto* again = new CVQXYGridItem(nullptr, RECT{0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(static_cast<void*>(again), freed) << "a block of the same size comes back";
    EXPECT_EQ(first->GetRect().right, 3);
    EXPECT_EQ(first->GetSecondWord(), 6);
    delete again;
    delete first;
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live);
    EXPECT_EQ(CVQGridItem::operator new(SIZE_MAX, std::nothrow), nullptr);
    EXPECT_THROW((void)CVQGridItem::operator new(SIZE_MAX), std::bad_alloc);
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live);
}

TEST(Grid_item, EachClassNamesItselfExactly) {
    const RECT none{0, 0, 0, 0};
    std::unique_ptr<CVQGridItem> items[] = {std::make_unique<CVQGridItem>(nullptr, none),
                                            std::make_unique<CVQXYGridItem>(nullptr, none, 1, 2),
                                            std::make_unique<Spreadsheet_xy_cell>(nullptr, none, 1, 2),
                                            std::make_unique<Histogram_xy_cell>(nullptr, none, 1, 2)};
    const char* names[] = {"CVQGridItem", "CVQXYGridItem", "Spreadsheet_xy_cell", "Histogram_xy_cell"};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(items[i]->IsExactly(names[j]), i == j) << names[i] << " / " << names[j];
    EXPECT_FALSE(items[0]->IsExactly(nullptr));
}

} // namespace
