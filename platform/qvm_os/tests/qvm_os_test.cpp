#include "qvm_os/app_state.h"
#include "qvm_os/conditional_variable.h"
#include "qvm_os/memory_debug.h"
#include "qvm_os/memory_manager.h"
#include "qvm_os/process_point.h"
#include "qvm_os/qvm_tss.h"
#include "qvm_os/thread_heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

template <class F> auto on_new_thread(F f) {
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST(ThreadHeap, MainThreadIsZeroAndLiveThreadsHaveDistinctIndexes) {
    EXPECT_EQ(thread_heap()->thread_index, 0);
    EXPECT_EQ(thread_heap(), thread_heap());
    ASSERT_NE(thread_heap()->memory_manager, nullptr);

    constexpr int n = 8;
    std::vector<std::uint16_t> seen(n);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            seen[i] = thread_heap()->thread_index;
            ++ready;
            while (ready.load() < n) // all alive at once
                std::this_thread::yield();
        });
    for (auto& t : threads)
        t.join();
    std::set<std::uint16_t> distinct(seen.begin(), seen.end());
    EXPECT_EQ(distinct.size(), std::size_t(n));
    EXPECT_EQ(distinct.count(0), 0u);
}

TEST(ThreadHeap, EndedThreadGivesItsIndexAndStorageBack) {
    // A thread that reuses an index must not see the per-thread data of the thread before it.
    struct Seen {
        std::uint16_t index;
        Qarta_data_record data;
    };
    Seen first = on_new_thread([] {
        qarta_data.get()->kernel_thread = reinterpret_cast<void*>(0x1234);
        return Seen{thread_heap()->thread_index, *qarta_data.get()};
    });
    Seen second = on_new_thread([] { return Seen{thread_heap()->thread_index, *qarta_data.get()}; });
    EXPECT_NE(first.index, 0); // 0 stays the main thread's, even before the main thread asked
    EXPECT_EQ(first.index, second.index);
    EXPECT_EQ(first.data.kernel_thread, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(second.data.kernel_thread, nullptr);
    EXPECT_EQ(second.data.document, nullptr);
}

TEST(ThreadHeap, ExitEndsTheRecordAndNamesAreKept) {
    on_new_thread([] {
        Qvm_thread_heap* rec = init_qvm_thread_heap_instance(1, "QARTA DIALOG THREAD", -1, -1);
        EXPECT_STREQ(rec->name, "QARTA DIALOG THREAD");
        int live = qvm_thread_count();
        exit_qvm_thread_heap_instance(0, nullptr, 0);
        EXPECT_EQ(qvm_thread_count(), live - 1);
        EXPECT_STREQ(thread_heap()->name, ""); // a fresh record
        return 0;
    });
}

// A thread-local object made before the thread's record is destroyed after it, and may still use the
// record's index in its destructor (a lock with a process point does): it gets a late record, never the
// freed one.
struct Late_user {
    int* seen = nullptr;
    ~Late_user() {
        if (seen)
            *seen = thread_heap()->thread_index;
    }
};
thread_local Late_user late_user;

TEST(ThreadHeap, DestructorsRunAfterTheRecordEndedGetALateRecord) {
    int seen = -1;
    std::thread t([&] {
        late_user.seen = &seen; // made first, so destroyed after the record's reaper
        EXPECT_NE(thread_heap()->thread_index, 0);
    });
    t.join();
    EXPECT_GE(seen, 0);
}

TEST(QvmTss, RecordIsZeroedOnFirstUseAndKeptAfter) {
    Qarta_data_record* rec = qarta_data.get();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec, qarta_data.get());
    Qarta_data_record* other = on_new_thread([] {
        Qarta_data_record* r = qarta_data.get();
        EXPECT_EQ(r->document, nullptr);
        EXPECT_EQ(r->word2, nullptr);
        EXPECT_EQ(r->kernel_thread, nullptr);
        return r;
    });
    EXPECT_NE(other, rec);
}

TEST(MemoryManager, BlocksFreedOnAnotherThreadAreTakenBack) {
    struct Case {
        const char* name;
        std::size_t size;
        bool large;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"small", 24, false},
        {"limit", Memory_manager::small_block_limit, false},
        {"large", Memory_manager::small_block_limit + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = on_new_thread([&] {
            void* b = vm_thread_alloc(c.size);
            std::memset(b, 0xAB, c.size);
            return b;
        });
        ASSERT_NE(block, nullptr);
        const Vm_block_header* h = Memory_manager::header_of(block);
        EXPECT_EQ((h->flags & vm_block_large) != 0, c.large);
        EXPECT_GE(h->size, c.size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);

        std::size_t before = thread_memory_manager()->cached_blocks();
        vm_thread_free(block); // the allocating thread is gone
        EXPECT_EQ(thread_memory_manager()->cached_blocks(), before + (c.large ? 0 : 1));
        if (!c.large) // reused for the next request of its size
            EXPECT_EQ(vm_thread_alloc(c.size), block);
        else
            continue;
        vm_thread_free(block);
    }
}

// Large blocks are granted in whole granules within the range asked; a pool keeps its blocks for reuse
// and holds no more than its limit; a short-term block keeps its request flags.
TEST(MemoryManager, LargeBlocksAreGrantedWithinTheirRange) {
    struct Case {
        const char* name;
        std::size_t min, max, granted;
    };
    const Case cases[] = {
        {"rounded up to a granule", 100, 200, 128},
        {"a whole granule as asked", 128, 256, 128},
        {"never past the maximum", 100, 110, 110},
        {"an empty range", 100, 50, 0},
        {"nothing asked", 0, 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory_manager m;
        std::size_t granted = 1;
        void* pooled = m.alloc_large_block(c.min, m.memory_pool(), m.free_blocks_list(), true, -1, c.min,
                                           c.max, granted);
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(pooled != nullptr, c.granted != 0);
        granted = 1;
        void* short_term =
            m.alloc_large_block_short_term(c.min, Memory_manager::short_term_flags, c.min, c.max, granted);
        EXPECT_EQ(granted, c.granted);
        if (!pooled || !short_term)
            continue;
        EXPECT_EQ(Memory_manager::header_of(pooled)->flags, vm_block_managed | vm_block_pooled);
        EXPECT_EQ(Memory_manager::header_of(short_term)->flags, vm_block_managed | vm_block_large);
        EXPECT_EQ(Memory_manager::header_of(short_term)->reserved, 0x200Cu);
        std::memset(pooled, 0xCD, granted);
        m.free_block(short_term);
        m.free_block(pooled);
        EXPECT_EQ(m.free_blocks_list().count, 1u);
        EXPECT_EQ(m.memory_pool().bytes, 0u);
    }

    Memory_manager m;
    std::size_t granted = 0;
    void* a = m.alloc_large_block(64, m.memory_pool(), m.free_blocks_list(), true, 128, 64, 64, granted);
    void* b = m.alloc_large_block(64, m.memory_pool(), m.free_blocks_list(), true, 128, 64, 64, granted);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m.alloc_large_block(64, m.memory_pool(), m.free_blocks_list(), true, 128, 64, 64, granted),
              nullptr)
        << "past the pool's limit";
    EXPECT_EQ(granted, 0u);
    m.free_block(a);
    void* fresh = m.alloc_large_block(64, m.memory_pool(), m.free_blocks_list(), false, -1, 64, 64, granted);
    EXPECT_NE(fresh, a) << "without reuse a new block is made";
    EXPECT_EQ(
        m.alloc_large_block_by_strategy_short_term(64, Memory_manager::strategy_pooled, 64, 64, granted), a)
        << "strategy 8 takes the kept block";
    EXPECT_EQ(m.memory_pool().blocks, 3u);
    void* c = m.alloc_large_block_by_strategy_short_term(64, 0, 64, 64, granted);
    EXPECT_EQ(Memory_manager::header_of(c)->reserved, 0x200Cu) << "any other strategy: short-term";
    EXPECT_EQ(m.memory_pool().blocks, 3u);
    for (void* block : {a, b, fresh, c})
        m.free_block(block);
    EXPECT_EQ(m.memory_pool().blocks, 0u);
}

TEST(MemoryManager, FreeChainReleasesEveryLinkedBlock) {
    Memory_manager m;
    void* blocks[3];
    for (auto& b : blocks)
        b = m.vm_alloc_default(64);
    static_cast<void**>(blocks[0])[3] = blocks[1];
    static_cast<void**>(blocks[1])[3] = blocks[2];
    static_cast<void**>(blocks[2])[3] = nullptr;
    vm_thread_free_chain(&m, blocks[0]);
    EXPECT_EQ(m.cached_blocks(), 3u);
    void* again = m.vm_alloc_default(64);
    EXPECT_EQ(again, blocks[0]); // the last freed comes back first
    m.vm_free_default(again);
}

TEST(MemoryDebug, HeapCheckWalksTheThreadsKeptBlocksAndNamesTheSourceOfDamage) {
    Memory_debug_state state;
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    EXPECT_TRUE(state.is_on()) << "the checking build checks";
#endif
#endif
    // Blocks kept for reuse on the calling thread's lists are walked.
    void* a = vm_thread_alloc(40);
    void* b = vm_thread_alloc(40);
    vm_thread_free(a);
    vm_thread_free(b);
    EXPECT_TRUE(state.check_heap("docPrpEx"));
    EXPECT_EQ(state.checks("docPrpEx"), 1u);
    EXPECT_EQ(state.last_failure(), "");

    // A header written over by a stray store is found and the source named.
    Vm_block_header* h = Memory_manager::header_of(b);
    const std::uint16_t kept = h->size_class;
    h->size_class = static_cast<std::uint16_t>(kept + 1);
    EXPECT_FALSE(state.check_heap("docPrpEx"));
    EXPECT_EQ(state.checks("docPrpEx"), 2u);
    EXPECT_NE(state.last_failure().find("docPrpEx: a block on free list"), std::string::npos)
        << state.last_failure();
    h->size_class = kept;
    EXPECT_TRUE(state.check_heap("other"));
    EXPECT_EQ(state.checks("other"), 1u);
}

TEST(ProcessPoint, SectionsNestAndUseTheThreadsRow) {
    const std::uint16_t me = thread_heap()->thread_index;
    std::int32_t* row = Process_point::redirection(me);
    std::int32_t before = Process_point::in_section(me);
    row[12] = 1200;
    {
        Process_point outer(me, 13);
        EXPECT_EQ(Process_point::in_section(me), 13);
        {
            Process_point inner(me, 12);
            EXPECT_EQ(Process_point::in_section(me), 1200);
        }
        EXPECT_EQ(Process_point::in_section(me), 13);
    }
    EXPECT_EQ(Process_point::in_section(me), before);
    row[12] = 12;
    // A kept section comes back even when a section entered within it is left after it.
    std::optional<Process_point> late;
    {
        const Process_point kept;
        EXPECT_EQ(Process_point::in_section(me), before) << "keeping enters nothing";
        late.emplace(me, 13);
        EXPECT_EQ(Process_point::in_section(me), 13);
    }
    EXPECT_EQ(Process_point::in_section(me), before);
    late.reset();
    EXPECT_EQ(Process_point::in_section(me), before);
}

TEST(ConditionalVariable, TimedWaitLeavesTheListAndAnswersTimeout) {
    qConditional_variable cv;
    EXPECT_EQ(cv.lock_word(), -1);
    cv.acquire();
    EXPECT_EQ(cv.lock_word(), 0);
    EXPECT_EQ(cv.wait(2), qConditional_variable::wait_timeout);
    EXPECT_EQ(cv.waiter_count(), 0);
    cv.release();
    EXPECT_EQ(cv.lock_word(), -1);
}

TEST(ConditionalVariable, SignalWakesWaitersOneAtATime) {
    qConditional_variable cv;
    constexpr int waiters = 4;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < waiters; ++i)
        threads.emplace_back([&] {
            cv.acquire();
            while (cv.flag == 0)
                cv.wait();
            ++woken;
            cv.release();
        });
    // Wait until all are listed, then open the condition and wake them one after another.
    for (;;) {
        cv.acquire();
        int listed = cv.waiter_count();
        if (listed == waiters) {
            cv.flag = 1;
            cv.release();
            break;
        }
        cv.release();
        std::this_thread::yield();
    }
    for (int i = 0; i < waiters; ++i) {
        cv.acquire();
        cv.signal();
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), waiters);
    EXPECT_EQ(cv.waiter_count(), 0);
}

TEST(GlobalAppState, ClosingBitIsSetAndCleared) {
    Global_app_state state;
    EXPECT_FALSE(state.is_closing());
    state.set_state(Global_app_state::closing, true);
    EXPECT_TRUE(state.is_closing());
    state.set_state(Global_app_state::closing, false);
    EXPECT_FALSE(state.is_closing());
}

} // namespace
