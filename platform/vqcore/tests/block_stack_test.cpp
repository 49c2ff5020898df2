#include "vqcore/block_stack.h"

#include "qvm_os/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Grants a chosen number of extra bytes, counts its blocks and refuses on demand.
class Test_allocator final : public Block_stack_allocator {
public:
    std::size_t extra = 0;
    bool refuse = false;
    int blocks = 0;
    void* allocate(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) override {
        if (refuse)
            return nullptr;
        granted = std::min(min_bytes + extra, max_bytes);
        ++blocks;
        return std::malloc(granted);
    }
    void release(void* block, std::size_t) noexcept override {
        --blocks;
        std::free(block);
    }
};

struct Record {
    std::uint32_t words[5];
};

TEST(BlockStack, PushesFillChunksInOrderAndReuseChainedOnes) {
    struct Case {
        const char* name;
        std::size_t per_chunk, extra_records, pushes;
        std::size_t chunks;
    };
    const Case cases[] = {
        {"first push makes one chunk", 4, 0, 1, 1},
        {"a full chunk is used to its end", 4, 0, 4, 1},
        {"the (n+1)-th push takes a second chunk", 4, 0, 5, 2},
        {"a larger grant raises the capacity", 4, 3, 7, 1},
        {"several chunks", 3, 0, 10, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Test_allocator allocator;
        allocator.extra = c.extra_records * sizeof(Record);
        {
            Block_stack<Record> stack(c.per_chunk, &allocator);
            std::vector<Record*> given;
            for (std::size_t i = 0; i < c.pushes; ++i) {
                Record* r = stack.push();
                r->words[0] = static_cast<std::uint32_t>(i);
                given.push_back(r);
            }
            EXPECT_EQ(stack.size(), c.pushes);
            EXPECT_EQ(stack.chunk_count(), c.chunks);
            for (std::size_t i = 0; i < c.pushes; ++i) {
                EXPECT_EQ(stack.at(i), given[i]);
                EXPECT_EQ(stack.at(i)->words[0], i);
            }
            EXPECT_EQ(stack.at(c.pushes), nullptr);
            EXPECT_EQ(stack.back(), given.back());

            // Popping back to empty and pushing again reuses the chained chunks: no new block.
            const int blocks = allocator.blocks;
            while (!stack.empty())
                stack.pop_back();
            EXPECT_EQ(stack.back(), nullptr);
            for (std::size_t i = 0; i < c.pushes; ++i)
                EXPECT_EQ(stack.push(), given[i]);
            EXPECT_EQ(allocator.blocks, blocks);
            stack.reset();
            EXPECT_EQ(stack.size(), 0u);
            EXPECT_EQ(stack.push(), given[0]);
        }
        EXPECT_EQ(allocator.blocks, 0) << "every chunk freed with the stack";
    }
}

TEST(BlockStack, PopAcrossAChunkBorderGivesUpThePreviousChunksLastSlot) {
    Block_stack<int> stack(2);
    int* a = stack.push(1);
    int* b = stack.push(2);
    stack.push(3);
    stack.pop_back();
    EXPECT_EQ(stack.back(), b);
    stack.pop_back();
    EXPECT_EQ(stack.back(), a);
    EXPECT_EQ(stack.push(7), b);
    EXPECT_EQ(*stack.at(1), 7);
}

TEST(BlockStack, DestructorsRunOnPopResetAndDestroy) {
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    Block_stack<Counted> stack(3);
    for (int i = 0; i < 8; ++i)
        stack.push();
    EXPECT_EQ(alive, 8);
    stack.pop_back();
    EXPECT_EQ(alive, 7);
    stack.reset();
    EXPECT_EQ(alive, 0);
    for (int i = 0; i < 4; ++i)
        stack.push();
    stack.destroy();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(stack.chunk_count(), 0u);
}

TEST(BlockStack, ARefusedChunkThrowsAndLeavesTheStackAsItWas) {
    Test_allocator allocator;
    Block_stack<Record> stack(2, &allocator);
    stack.push();
    stack.push();
    allocator.refuse = true;
    EXPECT_THROW(stack.push(), std::bad_alloc);
    EXPECT_EQ(stack.size(), 2u);
    allocator.refuse = false;
    EXPECT_NE(stack.push(), nullptr);
    EXPECT_EQ(stack.size(), 3u);

    Block_stack<Record> fresh(2, &allocator);
    allocator.refuse = true;
    EXPECT_THROW(fresh.push(), std::bad_alloc);
    EXPECT_EQ(fresh.size(), 0u);
}

// Chunks of a memory manager: the first by the manager's strategy, the later ones from its pool under
// strategy 8 and short-term from the C heap otherwise; every chunk takes all records its grant holds.
TEST(BlockStack, MemoryManagerChunksFollowTheManagersStrategy) {
    struct Case {
        const char* name;
        std::uint32_t strategy;
        bool own_manager;
    };
    const Case cases[] = {
        {"pooled, own manager", Memory_manager::strategy_pooled, true},
        {"short-term, own manager", 0, true},
        {"short-term, the thread's manager", 0, false},
    };
    constexpr std::size_t per_chunk = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory_manager own;
        Memory_manager& m = c.own_manager ? own : *thread_memory_manager();
        const std::uint32_t strategy = m.allocation_strategy();
        m.set_allocation_strategy(c.strategy);
        Memory_manager_chunks chunks(c.own_manager ? &own : nullptr);
        {
            Block_stack<Record> stack(per_chunk, &chunks);
            Record* first = stack.push();
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(stack.size(), 1u);
            const std::size_t capacity = stack.capacity();
            EXPECT_GE(capacity, per_chunk) << "a chunk holds every record its grant fits";
            for (std::size_t i = 1; i <= capacity; ++i)
                stack.push();
            EXPECT_EQ(stack.chunk_count(), 2u) << "the record past the first chunk's last opens a second";
            EXPECT_EQ(stack.at(0), first);
            const bool pooled = c.strategy == Memory_manager::strategy_pooled;
            EXPECT_EQ(m.memory_pool().blocks, pooled ? 2u : 0u);
        }
        // The chunks went back through the manager: a pooled one is kept for the next stack.
        EXPECT_EQ(m.memory_pool().blocks, 0u);
        if (c.strategy == Memory_manager::strategy_pooled) {
            EXPECT_EQ(m.free_blocks_list().count, 2u);
            Block_stack<Record> again(per_chunk, &chunks);
            again.push();
            EXPECT_EQ(m.free_blocks_list().count, 1u) << "a kept block serves the next first chunk";
        }
        m.set_allocation_strategy(strategy);
    }
}

TEST(BlockStack, SlabChunksHoldALargeStackAndTheirHugeSlabsServeTheNextAllocator) {
    struct Big {
        std::uint64_t words[8];
    };
    constexpr std::size_t records = 60000; // about 3.7 MB: small slabs first, then huge-page ones
    Block_stack_slab_allocator::release_pooled();
    std::size_t slabs = 0;
    {
        Block_stack_slab_allocator allocator;
        Block_stack<Big> stack(512, &allocator);
        std::vector<Big*> given;
        for (std::size_t i = 0; i < records; ++i) {
            Big* b = stack.push_default();
            b->words[0] = i;
            given.push_back(b);
        }
        for (std::size_t i : {std::size_t{0}, std::size_t{511}, std::size_t{512}, records / 2, records - 1}) {
            ASSERT_EQ(stack.at(i), given[i]) << i;
            EXPECT_EQ(stack.at(i)->words[0], i);
        }
        EXPECT_EQ(stack.back(), given.back());
        stack.pop_back();
        EXPECT_EQ(stack.back(), given[records - 2]);
        slabs = allocator.slab_bytes();
        EXPECT_GE(slabs, records * sizeof(Big));
        EXPECT_LE(slabs, 2 * records * sizeof(Big) + (std::size_t{4} << 20));
    }
    const std::size_t pooled = Block_stack_slab_allocator::pooled_bytes();
    EXPECT_GE(pooled, std::size_t{2} << 20) << "the huge slabs stay for the next allocator";
    {
        Block_stack_slab_allocator allocator;
        Block_stack<Big> stack(512, &allocator);
        for (std::size_t i = 0; i < records; ++i)
            stack.push_default();
        EXPECT_LT(Block_stack_slab_allocator::pooled_bytes(), pooled) << "taken again";
    }
    EXPECT_EQ(Block_stack_slab_allocator::release_pooled(), pooled);
    EXPECT_EQ(Block_stack_slab_allocator::pooled_bytes(), 0u);
}

} // namespace
