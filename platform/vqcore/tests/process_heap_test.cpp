// The process heap's set-up: large blocks from the heap, its room eligible for large pages.
#include "vqcore/process_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Mapping {
    std::uintptr_t from = 0, to = 0;
    bool large_pages = false; // "THPeligible: 1"
};

// The mapping of /proc/self/smaps that holds `at`.
Mapping mapping_of(const void* at) {
    const auto a = reinterpret_cast<std::uintptr_t>(at);
    std::ifstream in("/proc/self/smaps");
    std::string line;
    Mapping m;
    bool found = false;
    while (std::getline(in, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find('-') != std::string::npos && (head >> std::hex >> from >> dash >> to) && dash == '-' &&
            line.find(':') > line.find(' ')) {
            if (found)
                break;
            if (a >= from && a < to) {
                found = true;
                m.from = from;
                m.to = to;
            }
        } else if (found && line.rfind("THPeligible:", 0) == 0) {
            m.large_pages = line.find('1') != std::string::npos;
        }
    }
    return m;
}

std::string thp_mode() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

TEST(ProcessHeap, LargeBlocksComeFromTheHeapWhoseRoomTakesLargePages) {
    const vq_heap::Tuning t = vq_heap::tune_process_heap();
    if (!t.applied)
        GTEST_SKIP() << "this allocator (or a sanitizer's) takes no tuning";
    // A 4 MB block, which the allocator would map on its own, comes from the heap, beside small ones.
    void* small = std::malloc(64);
    void* big = std::malloc(std::size_t(4) << 20);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    const Mapping heap = mapping_of(small);
    const Mapping block = mapping_of(static_cast<char*>(big) + (std::size_t(4) << 20) - 1);
    EXPECT_NE(heap.to, 0u);
    // A system without large pages on request leaves the heap as it was.
    const std::string mode = thp_mode();
    if (!mode.empty()) {
        EXPECT_GE(t.large_pages, std::size_t(32) << 20) << "the heap grew by its new room";
        if (mode.find("[never]") == std::string::npos) {
            EXPECT_TRUE(block.large_pages) << "the heap's room is eligible for large pages";
            // What the heap makes after the set-up comes from large pages, not from the 4 KB pages
            // below the first of them.
            EXPECT_TRUE(mapping_of(big).large_pages) << "the block starts in the large-page room";
        }
    }
    // Freed, the block goes back to the heap: a second one of the same size takes its place.
    std::free(big);
    void* again = std::malloc(std::size_t(4) << 20);
    EXPECT_EQ(again, big);
    std::free(again);
    std::free(small);
}

TEST(ProcessHeap, AThreadsOwnHeapTakesLargePages) {
    if (!vq_heap::tune_process_heap().applied)
        GTEST_SKIP() << "this allocator (or a sanitizer's) takes no tuning";
    if (thp_mode().empty() || thp_mode().find("[never]") != std::string::npos)
        GTEST_SKIP() << "no large pages on request here";
    bool tuned = false;
    Mapping block;
    std::thread worker([&] {
        tuned = vq_heap::tune_thread_heap();
        void* big = std::malloc(std::size_t(4) << 20);
        block = mapping_of(big);
        std::free(big);
    });
    worker.join();
    if (!tuned)
        GTEST_SKIP() << "the thread was given a heap another thread had used";
    EXPECT_TRUE(block.large_pages) << "a block of the thread's heap is eligible for large pages";
}

TEST(ProcessHeap, RoomLeftAfterAnOpenTakesSmallPagesUntilTheNextOpen) {
    if (!vq_heap::tune_process_heap().applied)
        GTEST_SKIP() << "this allocator (or a sanitizer's) takes no tuning";
    if (thp_mode().empty() || thp_mode().find("[never]") != std::string::npos)
        GTEST_SKIP() << "no large pages on request here";
    // Each block is held to the end: one freed would leave the heap's room where it started.
    constexpr std::size_t size = std::size_t(4) << 20;
    const auto last_byte = [&](void* block) { return static_cast<char*>(block) + size - 1; };
    void* in_use = std::malloc(size);
    ASSERT_GT(vq_heap::expect_heap_growth(vq_heap::Heap_growth::gradual), 0u);
    void* edit = std::malloc(size);
    EXPECT_TRUE(mapping_of(last_byte(in_use)).large_pages) << "the large pages in use stay";
    EXPECT_FALSE(mapping_of(last_byte(edit)).large_pages) << "edits grow the heap on small pages";
    ASSERT_GT(vq_heap::expect_heap_growth(vq_heap::Heap_growth::bulk), 0u);
    void* open = std::malloc(size);
    EXPECT_TRUE(mapping_of(last_byte(open)).large_pages) << "the next open fills large pages again";
    for (void* block : {in_use, edit, open})
        std::free(block);
}

TEST(ProcessHeap, AHeapTunedForGradualGrowthTakesLargePagesOnlyOnceAnOpenAsks) {
    const vq_heap::Tuning t = vq_heap::tune_process_heap(vq_heap::Heap_growth::gradual);
    if (!t.applied)
        GTEST_SKIP() << "this allocator (or a sanitizer's) takes no tuning";
    if (thp_mode().empty() || thp_mode().find("[never]") != std::string::npos)
        GTEST_SKIP() << "no large pages on request here";
    EXPECT_EQ(t.large_pages, 0u);
    // Larger than any block the heap holds free, so that it comes from the room.
    constexpr std::size_t size = std::size_t(16) << 20;
    const auto last_byte = [&](void* block) { return static_cast<char*>(block) + size - 1; };
    void* start = std::malloc(size);
    EXPECT_FALSE(mapping_of(last_byte(start)).large_pages) << "the start's blocks come from small pages";
    ASSERT_GT(vq_heap::expect_heap_growth(vq_heap::Heap_growth::bulk), 0u);
    void* open = std::malloc(size);
    EXPECT_TRUE(mapping_of(last_byte(open)).large_pages) << "an open fills large pages";
    std::free(open);
    std::free(start);
}

TEST(ProcessHeap, FreedBlocksInsideTheHeapGiveTheirPagesBack) {
    if (!vq_heap::tune_process_heap().applied)
        GTEST_SKIP() << "this allocator (or a sanitizer's) takes no tuning";
    // A load's copy, written whole, then freed while what was made after it stays.
    constexpr std::size_t size = std::size_t(8) << 20;
    auto* copy = static_cast<char*>(std::malloc(size));
    auto* kept = static_cast<char*>(std::malloc(size));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(kept, nullptr);
    std::memset(copy, 1, size);
    std::memset(kept, 1, size);
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto resident_pages = [&](char* block) {
        // The whole pages inside the block.
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const auto from = (at + 4 * page - 1) / page * page;
        const auto to = (at + size - 4 * page) / page * page;
        std::vector<unsigned char> in((to - from) / page);
        EXPECT_EQ(::mincore(block + (from - at), to - from, in.data()), 0);
        std::size_t n = 0;
        for (unsigned char c : in)
            n += c & 1;
        return std::pair(n, in.size());
    };
    std::free(copy);
    ASSERT_EQ(resident_pages(copy).first, resident_pages(copy).second) << "freeing keeps the pages";
    EXPECT_FALSE(vq_heap::give_back_free_pages(std::size_t(1) << 40)) << "less free than asked";
    EXPECT_EQ(resident_pages(copy).first, resident_pages(copy).second) << "kept while too little is free";
    EXPECT_TRUE(vq_heap::give_back_free_pages(size / 2));
    EXPECT_EQ(resident_pages(copy).first, 0u) << "the freed block's pages went back";
    const auto [in_use, all] = resident_pages(kept);
    EXPECT_EQ(in_use, all) << "the block in use keeps its pages";
    std::free(kept);
}
