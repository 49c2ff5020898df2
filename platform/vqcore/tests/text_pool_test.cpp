#include "vqcore/text_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Blocks of every class are 8-byte aligned, hold their bytes, and no two blocks in use overlap; a block
// given back is the next one its class hands out on the same thread.
TEST(TextPool, BlocksOfEachClassAreDistinctAndComeBackFirst) {
    std::thread([] {
        for (std::size_t bytes = 1; bytes <= vq_text_pool::largest_block; ++bytes) {
            const std::size_t size = vq_text_pool::block_bytes(bytes);
            EXPECT_EQ(size % 8, 0u);
            EXPECT_GE(size, bytes);
            std::vector<unsigned char*> blocks;
            blocks.reserve(100);
            for (int i = 0; i < 100; ++i) {
                auto* b = static_cast<unsigned char*>(vq_text_pool::take(bytes));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
                std::memset(b, i, size);
                blocks.push_back(b);
            }
            std::set<std::uintptr_t> starts;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                for (std::size_t k = 0; k < size; ++k)
                    ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i)) << bytes;
                starts.insert(reinterpret_cast<std::uintptr_t>(blocks[i]));
            }
            std::uintptr_t last = 0;
            for (const std::uintptr_t at : starts) {
                EXPECT_TRUE(last == 0 || at - last >= size) << bytes;
                last = at;
            }
            unsigned char* const given = blocks.back();
            blocks.pop_back();
            vq_text_pool::give(given, bytes);
            EXPECT_EQ(vq_text_pool::take(bytes), given);
            blocks.push_back(given);
            for (unsigned char* b : blocks)
                vq_text_pool::give(b, bytes);
        }
    }).join();
}

// A block taken for a larger class may be given back for a smaller one (a text shortened in place): the
// smaller class hands it out again whole.
TEST(TextPool, ABlockServesASmallerClass) {
    std::thread([] {
        void* const large = vq_text_pool::take(40);
        vq_text_pool::give(large, 20);
        void* const again = vq_text_pool::take(20);
        EXPECT_EQ(again, large);
        std::memset(again, 1, vq_text_pool::block_bytes(20));
        vq_text_pool::give(again, 20);
    }).join();
}

// Blocks taken on one thread and given back on another, by many threads at once, and the blocks a
// thread held when it ended, go back to the shared store: the pool does not grow with each round.
TEST(TextPool, BlocksMoveBetweenThreadsAndComeBackWhenAThreadEnds) {
    constexpr int threads = 4, per_thread = 5000;
    auto round = [&] {
        std::vector<std::vector<void*>> taken(threads);
        std::vector<std::thread> makers;
        makers.reserve(threads);
        for (int t = 0; t < threads; ++t)
            makers.emplace_back([&, t] {
                taken[static_cast<std::size_t>(t)].reserve(per_thread);
                for (int i = 0; i < per_thread; ++i) {
                    void* b = vq_text_pool::take(24);
                    std::memset(b, t, 24);
                    taken[static_cast<std::size_t>(t)].push_back(b);
                }
            });
        for (auto& m : makers)
            m.join();
        std::vector<std::thread> givers;
        givers.reserve(threads);
        for (int t = 0; t < threads; ++t)
            givers.emplace_back([&, t] {
                // Each thread gives back the blocks another took.
                for (void* b : taken[static_cast<std::size_t>((t + 1) % threads)]) {
                    EXPECT_EQ(*static_cast<unsigned char*>(b), static_cast<unsigned char>((t + 1) % threads));
                    vq_text_pool::give(b, 24);
                }
            });
        for (auto& g : givers)
            g.join();
    };
    round();
    const std::size_t after_one = vq_text_pool::chunk_bytes();
    for (int i = 0; i < 5; ++i)
        round();
    EXPECT_EQ(vq_text_pool::chunk_bytes(), after_one);
}

} // namespace
