// The text buffer's two block pools: blocks taken as they run out, elements reused in the order they
// came back, the surplus return caught, the memory report, and the pools' life at the end.
#include "script_ide/etBuffer.h"
#include "script_ide/text_part_pools.h"

#include "qvm_os/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A pool of its own for each check, so that the process's pools stay as they are.
template <class Pool> struct Fresh {
    Pool* pool = new (heap_malloc(sizeof(Pool))) Pool;
    Fresh() = default;
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
    ~Fresh() {
        if (pool != nullptr)
            pool->DeleteCache();
    }
};

template <class Pool> std::size_t element_size() {
    SCacheMemoryInfo info;
    Fresh<Pool> f;
    f.pool->GetMemoryInfo(info);
    return info.element_size;
}

// The part pool takes its next block as soon as reading runs off the last node (the 100th record), the
// text pool only when its queue is empty (the 201st block); either way the element after a full block
// is the first of a second block.
template <class Pool> void check_blocks_as_they_run_out(int per_block, long blocks_after_full) {
    Fresh<Pool> f;
    std::vector<void*> taken;
    taken.reserve(static_cast<std::size_t>(per_block) + 1);
    for (int i = 0; i < per_block; ++i)
        taken.push_back(f.pool->GetNew());
    EXPECT_EQ(f.pool->GetBlocks(), blocks_after_full);
    taken.push_back(f.pool->GetNew());
    EXPECT_EQ(f.pool->GetBlocks(), 2);
    const char* first = static_cast<char*>(taken[0]);
    const char* next = static_cast<char*>(taken.back());
    EXPECT_TRUE(next < first || next >= first + per_block * element_size<Pool>()) << "not of the first block";
    EXPECT_EQ(f.pool->GetCapacity(), 2 * per_block);
    // The first block's elements come in address order.
    const std::size_t size = element_size<Pool>();
    for (int i = 1; i < per_block; ++i)
        ASSERT_EQ(static_cast<char*>(taken[i]), static_cast<char*>(taken[0]) + i * size) << i;
    for (void* p : taken)
        f.pool->Free(p);
    EXPECT_EQ(f.pool->in_use(), 0);
    EXPECT_EQ(f.pool->GetPeak(), per_block + 1);
    EXPECT_STREQ(f.pool->GetStatus(), "NO ERRORS DETECTED");
}

TEST(TextPartPools, TheElementAfterAFullBlockStartsASecondBlock) {
    check_blocks_as_they_run_out<SEditTextPart__MemoryCache>(100, 2);
    check_blocks_as_they_run_out<asciiedit_line_memblock__MemoryCache>(200, 1);
}

TEST(TextPartPools, AReturnedElementComesBackAfterTheOthersOfItsNode) {
    {
        Fresh<asciiedit_line_memblock__MemoryCache> f;
        char* first = static_cast<char*>(f.pool->GetNew());
        f.pool->Free(first);
        EXPECT_EQ(f.pool->GetNew(), first + 100) << "the next never handed out comes first";
        for (int i = 2; i < 200; ++i)
            ASSERT_EQ(f.pool->GetNew(), first + i * 100);
        // Reading wraps to the write node, where the returned one waits.
        EXPECT_EQ(f.pool->GetNew(), first);
        EXPECT_EQ(f.pool->GetBlocks(), 1);
        for (int i = 0; i < 200; ++i)
            f.pool->Free(first + i * 100);
    }
    {
        Fresh<SEditTextPart__MemoryCache> f;
        const std::size_t size = sizeof(SEditTextPart);
        char* first = static_cast<char*>(f.pool->GetNew());
        f.pool->Free(first);
        EXPECT_EQ(f.pool->GetNew(), first + size);
        std::vector<void*> taken{first + size};
        for (int i = 2; i < 100; ++i)
            taken.push_back(f.pool->GetNew());
        // The part pool reads on in a new block; the returned one waits until its node is written full.
        EXPECT_EQ(f.pool->GetBlocks(), 2);
        char* second = static_cast<char*>(f.pool->GetNew());
        EXPECT_NE(second, first);
        taken.push_back(second);
        for (void* p : taken)
            f.pool->Free(p);
        EXPECT_EQ(f.pool->in_use(), 0);
    }
}

TEST(TextPartPoolsDeathTest, ReturningMoreThanWasTakenIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto surplus = [] {
        Fresh<SEditTextPart__MemoryCache> f;
        void* p = f.pool->GetNew();
        f.pool->Free(p);
        f.pool->Free(p);
    };
    EXPECT_DEATH(surplus(),
                 "SEditTextPart pool: APP ERROR: delete\\(ptr\\) called more times than ptr = new");
    const auto surplus_block = [] {
        Fresh<asciiedit_line_memblock__MemoryCache> f;
        f.pool->Free(f.pool->GetNew());
        char stray[100];
        f.pool->Free(stray);
    };
    EXPECT_DEATH(surplus_block(), "asciiedit_line_memblock pool: APP ERROR");
}

TEST(TextPartPools, TheMemoryReportOfEachPool) {
    struct Case {
        const char* name;
        int takes;
        SCacheMemoryInfo expect;
    };
    SCacheMemoryInfo parts{};
    parts.element_size = sizeof(SEditTextPart);
    parts.new_count = 150;
    parts.block_count = 2;
    parts.block_elements = 100;
    parts.peak_in_use = 150;
    parts.bytes = 200 * sizeof(SEditTextPart);
    SCacheMemoryInfo blocks{};
    blocks.element_size = 100;
    blocks.new_count = 3;
    blocks.block_count = 1;
    blocks.block_elements = 200;
    blocks.peak_in_use = 3;
    blocks.bytes = 100;
    Fresh<SEditTextPart__MemoryCache> p;
    Fresh<asciiedit_line_memblock__MemoryCache> b;
    const Case cases[] = {{"SEditTextPart", 150, parts}, {"asciiedit_line_memblock", 3, blocks}};
    for (const Case& c : cases) {
        std::vector<void*> taken;
        taken.reserve(static_cast<std::size_t>(c.takes));
        const bool part = std::string(c.name) == "SEditTextPart";
        for (int i = 0; i < c.takes; ++i)
            taken.push_back(part ? p.pool->GetNew() : b.pool->GetNew());
        SCacheMemoryInfo info;
        if (part)
            p.pool->GetMemoryInfo(info);
        else
            b.pool->GetMemoryInfo(info);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.element_size, c.expect.element_size) << c.name;
        EXPECT_EQ(info.new_count, c.expect.new_count) << c.name;
        EXPECT_EQ(info.delete_count, 0) << c.name;
        EXPECT_EQ(info.block_count, c.expect.block_count) << c.name;
        EXPECT_EQ(info.block_elements, c.expect.block_elements) << c.name;
        EXPECT_EQ(info.peak_in_use, c.expect.peak_in_use) << c.name;
        EXPECT_EQ(info.bytes, c.expect.bytes) << c.name;
        for (void* e : taken) {
            if (part)
                p.pool->Free(e);
            else
                b.pool->Free(e);
        }
    }
}

// Whatever the order of takes and returns, no element is handed out twice and the queue stays whole.
template <class Pool> void check_random_use(unsigned seed) {
    Fresh<Pool> f;
    std::mt19937 random(seed);
    std::vector<void*> held;
    std::set<void*> in_use;
    for (int step = 0; step < 20000; ++step) {
        const bool take = held.empty() || random() % 100 < (step < 10000 ? 55u : 45u);
        if (take) {
            void* p = f.pool->GetNew();
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(in_use.insert(p).second) << "handed out twice at step " << step;
            held.push_back(p);
        } else {
            const std::size_t i = random() % held.size();
            in_use.erase(held[i]);
            f.pool->Free(held[i]);
            held[i] = held.back();
            held.pop_back();
        }
        ASSERT_EQ(f.pool->in_use(), static_cast<long>(in_use.size()));
    }
    EXPECT_STREQ(f.pool->GetStatus(), "NO ERRORS DETECTED");
    for (void* p : held)
        f.pool->Free(p);
    // Every element is back: one more return is the surplus one, which the queue would refuse.
    EXPECT_EQ(f.pool->in_use(), 0);
    EXPECT_LE(f.pool->GetCapacity(), 2 * (f.pool->GetPeak() + 200)) << "blocks are reused, not piled up";
}

TEST(TextPartPools, RandomUseNeverHandsOutAnElementTwice) {
    for (unsigned seed : {1u, 7u, 42u}) {
        check_random_use<SEditTextPart__MemoryCache>(seed);
        check_random_use<asciiedit_line_memblock__MemoryCache>(seed);
    }
}

TEST(TextPartPools, TextBlocksStartZeroFilled) {
    Fresh<asciiedit_line_memblock__MemoryCache> f;
    const auto* block = static_cast<const unsigned char*>(f.pool->GetNew());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0) << i;
    f.pool->Free(const_cast<unsigned char*>(block));
}

TEST(TextPartPools, TheProcessPoolsAreRegisteredUnderTheirKinds) {
    Edit_text_buffer buffer;
    buffer.insert_text("Durata", 6, 0, 0, 0); // a short line: both pools exist from now on
    SEditTextPart__MemoryCache* parts = SEditTextPart__MemoryCache::instance();
    asciiedit_line_memblock__MemoryCache* blocks = asciiedit_line_memblock__MemoryCache::instance();
    ASSERT_NE(parts, nullptr) << "made at start-up";
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(SEditTextPart__MemoryCache::state(), text_pool_live);
    EXPECT_EQ(CreateCacheManager()->GetCacheKind(parts->m_nCacheId), 10);
    EXPECT_EQ(CreateCacheManager()->GetCacheKind(blocks->m_nCacheId), 9);
    EXPECT_EQ(SEditTextPart__MemoryCache::Create(), 1) << "making it again changes nothing";
    EXPECT_EQ(SEditTextPart__MemoryCache::instance(), parts);
    SCacheMemoryInfo info;
    ASSERT_TRUE(cache_memory_info("SEditTextPart", info));
    EXPECT_EQ(info.block_elements, 100);
    // A pool that goes leaves the manager.
    int id = 0;
    {
        Fresh<asciiedit_line_memblock__MemoryCache> f;
        id = f.pool->m_nCacheId;
        EXPECT_EQ(CreateCacheManager()->GetCacheKind(id), 9);
    }
    EXPECT_EQ(CreateCacheManager()->GetCacheKind(id), -1);
}

TEST(TextPartPools, AGoingPartPoolGivesBackTheTextsOfLinesStillInUse) {
    asciiedit_line_memblock__MemoryCache* blocks = asciiedit_line_memblock__MemoryCache::Get();
    ASSERT_NE(blocks, nullptr);
    const long before = blocks->in_use();
    auto* f = new (heap_malloc(sizeof(SEditTextPart__MemoryCache))) SEditTextPart__MemoryCache;
    for (int i = 0; i < 3; ++i)
        ::new (f->GetNew()) SEditTextPart("Risorsa", 7, 3, 0);
    EXPECT_EQ(blocks->in_use(), before + 3);
    f->DeleteCache();
    EXPECT_EQ(blocks->in_use(), before);
}

TEST(TextPartPoolsDeathTest, AfterThePoolsHaveGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto gone = [] {
        SEditTextPart__MemoryCache::Get()->DeleteCache();
        if (SEditTextPart__MemoryCache::state() != text_pool_destroyed || SEditTextPart__MemoryCache::Get())
            std::exit(1);
        SEditTextPart__MemoryCache::Create();
        if (SEditTextPart__MemoryCache::instance() != nullptr)
            std::exit(2); // not made again
        asciiedit_line_memblock__MemoryCache::Get()->DeleteCache();
        if (asciiedit_line_memblock__MemoryCache::Get() != nullptr)
            std::exit(3);
        // A line built with a short text makes the text pool anew; a record is no longer to be had.
        if (asciiedit_line_memblock__MemoryCache::GetForNewLine() == nullptr ||
            asciiedit_line_memblock__MemoryCache::state() != text_pool_live)
            std::exit(4);
        try {
            Edit_text_buffer buffer;
            buffer.insert_text("x", 1, 0, 0, 0);
            std::exit(5);
        } catch (const std::bad_alloc&) {
        }
        std::exit(0);
    };
    EXPECT_EXIT(gone(), testing::ExitedWithCode(0), "");
}

} // namespace
