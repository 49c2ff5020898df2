#include "vqcore/memory_cache.h"

#include "vqcore/cache_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Fifo_cache = Memory_cache<"test_fifo", 24, 4>;
using Gone_cache = Memory_cache<"test_gone", 16, 4>;
using Death_cache = Memory_cache<"test_death", 16, 4>;
using Shared_cache = Memory_cache<"test_shared", 32, 16>;
using Reported_cache = Memory_cache<"test_reported", 40, 8>;
using Started_cache = Memory_cache<"test_started", 24, 6>;
using Walked_cache = Memory_cache<"test_walked", 24, 5>;

// A pool made before anything is taken already holds its first block, which the report shows.
TEST(MemoryCache, APoolStartsWithOneBlockAndNoErrors) {
    Started_cache::init();
    SCacheMemoryInfo line;
    ASSERT_TRUE(cache_memory_info("test_started", line));
    EXPECT_EQ(line.block_count, 1);
    EXPECT_EQ(line.new_count, 0);
    EXPECT_EQ(line.bytes, 6u * 24u);
    EXPECT_EQ(Started_cache::instance()->elements(), 6u);
    EXPECT_STREQ(Started_cache::instance()->error_text(), "NO ERRORS DETECTED");
    // The seventh element at once takes a second block.
    std::vector<void*> taken;
    taken.reserve(7);
    for (int i = 0; i < 7; ++i)
        taken.push_back(Started_cache::GetNew());
    EXPECT_EQ(Started_cache::instance()->elements(), 12u);
    for (void* p : taken)
        Started_cache::Free(p);
}

// The walk over the elements handed out finds those only: not the slots of a block never handed out,
// nor those given back, and again those taken once more.
TEST(MemoryCache, TheWalkFindsTheElementsHandedOutOnly) {
    const auto walked = [] {
        std::vector<void*> out;
        std::size_t at = 0;
        for (void* p = Walked_cache::GetFirstCachedElement(at); p; p = Walked_cache::GetNextCachedElement(at))
            out.push_back(p);
        std::sort(out.begin(), out.end());
        return out;
    };
    Walked_cache::init();
    EXPECT_TRUE(walked().empty());
    std::vector<void*> taken;
    taken.reserve(7);
    for (int i = 0; i < 7; ++i) // the first block and part of a second
        taken.push_back(Walked_cache::GetNew());
    auto want = taken;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(walked(), want);
    Walked_cache::Free(taken[1]);
    Walked_cache::Free(taken[6]);
    want.erase(
        std::remove_if(want.begin(), want.end(), [&](void* p) { return p == taken[1] || p == taken[6]; }),
        want.end());
    EXPECT_EQ(walked(), want);
    for (void* p : taken)
        if (p != taken[1] && p != taken[6])
            Walked_cache::Free(p);
    EXPECT_TRUE(walked().empty());
    EXPECT_STREQ(Walked_cache::instance()->error_text(), "NO ERRORS DETECTED");
}

TEST(MemoryCache, CreatedOnFirstTakeAndReusesInReleaseOrder) {
    EXPECT_EQ(Fifo_cache::state(), cache_state_not_created);
    void* a = Fifo_cache::GetNew();
    ASSERT_EQ(Fifo_cache::state(), cache_state_ready);
    void* b = Fifo_cache::GetNew();
    void* c = Fifo_cache::GetNew();
    void* d = Fifo_cache::GetNew(); // the first block is used up
    void* e = Fifo_cache::GetNew(); // from a second block
    EXPECT_EQ(Fifo_cache::instance()->elements(), 8u);
    EXPECT_EQ(Fifo_cache::instance()->peak(), 5);
    std::memset(c, 0x5A, 24);
    Fifo_cache::Free(c);
    Fifo_cache::Free(a);
    // Three fresh elements of the second block come first, then the released ones in order.
    void* next[5];
    for (auto& p : next)
        p = Fifo_cache::GetNew();
    EXPECT_EQ(next[3], c);
    EXPECT_EQ(next[4], a);
    EXPECT_EQ(static_cast<unsigned char*>(c)[7], 0); // handed out cleared
    EXPECT_EQ(Fifo_cache::instance()->in_use(), 8);
    for (void* p : {b, d, e, next[0], next[1], next[2], next[3], next[4]})
        Fifo_cache::Free(p);
    EXPECT_EQ(Fifo_cache::instance()->in_use(), 0);
}

TEST(MemoryCache, AfterShutDownTakingAnswersNullAndGivingBackDoesNothing) {
    void* p = Gone_cache::GetNew();
    ASSERT_NE(p, nullptr);
    Gone_cache::shut_down();
    EXPECT_EQ(Gone_cache::state(), cache_state_gone);
    EXPECT_EQ(Gone_cache::GetNew(), nullptr);
    Gone_cache::Free(p); // the pool and its blocks are gone: nothing is touched
}

TEST(MemoryCache, TheMemoryReportListsAPoolFromItsMakingToItsShutDown) {
    SCacheMemoryInfo line;
    EXPECT_FALSE(cache_memory_info("test_reported", line)) << "a pool nobody took from is not made";
    void* a = Reported_cache::GetNew();
    void* b = Reported_cache::GetNew();
    Reported_cache::Free(a);
    ASSERT_TRUE(cache_memory_info("test_reported", line));
    EXPECT_STREQ(line.name, "test_reported");
    EXPECT_EQ(line.element_size, 40u);
    EXPECT_EQ(line.block_elements, 8);
    EXPECT_EQ(line.new_count, 2);
    EXPECT_EQ(line.delete_count, 1);
    EXPECT_EQ(line.peak_in_use, 2);
    EXPECT_EQ(line.block_count, 1);
    EXPECT_EQ(line.bytes, 8u * 40u);
    const std::vector<SCacheMemoryInfo> report = cache_memory_report();
    EXPECT_EQ(
        std::count_if(report.begin(), report.end(),
                      [](const SCacheMemoryInfo& l) { return std::strcmp(l.name, "test_reported") == 0; }),
        1);
    Reported_cache::Free(b);
    Reported_cache::shut_down();
    EXPECT_FALSE(cache_memory_info("test_reported", line)) << "a pool shut down leaves the report";
}

TEST(MemoryCacheDeathTest, SurplusOrRepeatedReleaseIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*run)();
        const char* text;
    };
    const Case cases[] = {
        {"one more release than takes",
         [] {
             void* p = Death_cache::GetNew();
             Death_cache::Free(p);
             Death_cache::Free(p);
         },
         "APP ERROR: delete\\(ptr\\) called more times than ptr = new"},
        {"the same element twice while others are out",
         [] {
             void* p = Death_cache::GetNew();
             (void)Death_cache::GetNew();
             Death_cache::Free(p);
             Death_cache::Free(p);
         },
         "APP ERROR: delete\\(ptr\\) called more times than ptr = new"},
        {"an element of another cache",
         [] {
             (void)Death_cache::GetNew();
             Death_cache::Free(Shared_cache::GetNew());
         },
         "FATAL ERROR!: MEMORY DESTROYED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.text);
    }
}

TEST(MemoryCache, ThreadsTakingAndGivingBackLeaveNothingInUse) {
    constexpr int threads = 4, rounds = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([] {
            void* held[3];
            for (int i = 0; i < rounds; ++i) {
                for (auto& p : held)
                    p = Shared_cache::GetNew();
                for (auto* p : held)
                    Shared_cache::Free(p);
            }
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(Shared_cache::instance()->in_use(), 0);
    EXPECT_LE(Shared_cache::instance()->peak(), threads * 3);
    EXPECT_EQ(Shared_cache::instance()->releases(), long(threads) * rounds * 3);
}

} // namespace
