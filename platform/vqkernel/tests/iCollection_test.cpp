#include "vqkernel/iCollection.h"

#include "qvm_os/memory_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Record {
    int id = 0;
    int bound = 0;
};

// Counts the destructor runs of an object made on the thread heap.
struct Counted : kernel::iKernel_object {
    static inline int destroyed = 0;
    int payload[6] = {};
    ~Counted() override { ++destroyed; }
};

std::vector<int> ids_of(const kernel::iCollection<Record>& c) {
    std::vector<int> out;
    for (const Record& r : c)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST(iKernel_object, ItsStorageComesFromTheThreadHeapAndGoesBackThereOnDelete) {
    Memory_manager* heap = thread_memory_manager();
    Counted::destroyed = 0;
    auto* first = new Counted();
    const std::size_t cached = heap->cached_blocks();
    // Deleting through the base runs the object's destructor and gives the block to the thread heap,
    // whose free list hands the very block to the next object of that size.
    std::unique_ptr<kernel::iKernel_object> owner(first);
    owner.reset();
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(heap->cached_blocks(), cached + 1);
    auto* second = new Counted();
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(heap->cached_blocks(), cached);
    delete second;
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(iCollection, KeepsRecordsInTheOrderAddedAndAnswersNullOutsideIt) {
    auto set = std::make_unique<kernel::iCollection<Record>>();
    EXPECT_TRUE(set->is_empty());
    EXPECT_EQ(set->get_last(), nullptr);
    EXPECT_EQ(set->get_element(0), nullptr);
    // Not sorted: a later, smaller record stays behind the larger ones.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(set->add_element({i, 100 - i}), i);
    EXPECT_EQ(set->get_elements_no(), 40);
    EXPECT_EQ(set->get_element(7)->bound, 93);
    EXPECT_EQ(set->get_last()->id, 39);
    EXPECT_EQ(set->get_element(-1), nullptr);
    EXPECT_EQ(set->get_element(40), nullptr);
    EXPECT_EQ(ids_of(*set).front(), 0);
    EXPECT_EQ(ids_of(*set).size(), 40u);
    set->remove_all();
    EXPECT_EQ(set->get_elements_no(), 0);
    EXPECT_EQ(set->begin(), set->end());
    set->add_element({5, 5});
    EXPECT_EQ(ids_of(*set), std::vector<int>{5});
}
