#include "vqcore/sync.h"

#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SyncLong, CounterOperations) {
    struct Case {
        const char* name;
        std::int32_t start;
        std::int32_t (*op)(Sync_long&);
        std::int32_t answer;
        std::int32_t after;
    };
    const Case cases[] = {
        {"decrement_and_test on 1", 1, [](Sync_long& c) { return std::int32_t(c.decrement_and_test()); }, 1,
         0},
        {"decrement_and_test on 0", 0, [](Sync_long& c) { return std::int32_t(c.decrement_and_test()); }, 0,
         -1},
        {"post_increment on 7", 7, [](Sync_long& c) { return c.post_increment(); }, 7, 8},
        {"exchange_add answers the value before", 5, [](Sync_long& c) { return sync_exchange_add(c, -3); }, 5,
         2},
        {"is_one", 1, [](Sync_long& c) { return std::int32_t(c.is_one()); }, 1, 1},
        {"is_one on 2", 2, [](Sync_long& c) { return std::int32_t(c.is_one()); }, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sync_long counter(c.start);
        EXPECT_EQ(c.op(counter), c.answer);
        EXPECT_EQ(counter.get(), c.after);
    }
}

TEST(SyncByte, DecrementAndTestReachesZeroOnce) {
    Sync_byte b(2);
    EXPECT_FALSE(b.decrement_and_test());
    EXPECT_TRUE(sync_byte_decrement_and_test(b));
    EXPECT_EQ(b.get(), 0);
}

TEST(SpinLock, FreeIsMinusOneAndHeldIsZero) {
    Sync_long lock(5);
    spin_lock_init(lock);
    EXPECT_EQ(lock.get(), -1);
    spin_lock_acquire(lock);
    EXPECT_EQ(lock.get(), 0);
    spin_lock_release(lock);
    EXPECT_EQ(lock.get(), -1);
}

TEST(SpinLock, ThreadsAcquiringManyTimesKeepExclusionAndLeaveItFree) {
    Spin_lock lock;
    Sync_long atomic_counter;
    long plain_counter = 0; // only ever changed under the lock
    constexpr int threads = 4, rounds = 100000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                Sync_list_lock_guard guard(lock);
                ++plain_counter;
                atomic_counter.increment();
            }
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(plain_counter, long(threads) * rounds);
    EXPECT_EQ(atomic_counter.get(), threads * rounds);
    EXPECT_EQ(lock.get(), -1);
}

TEST(SpinLock, ProfiledAcquisitionRunsInsideTheLockPoint) {
    Spin_lock lock;
    const std::uint16_t me = thread_heap()->thread_index;
    std::int32_t before = Process_point::in_section(me);
    std::int32_t seen = -100;
    std::thread other([&] {
        Sync_list_lock_guard guard(lock);
        // Wait until the main thread is spinning on the lock.
        while (Process_point::in_section(me) != process_point_spin_lock)
            std::this_thread::yield();
        seen = Process_point::in_section(me);
    });
    while (lock.get() != 0)
        std::this_thread::yield();
    spin_lock_acquire_profiled(lock);
    spin_lock_release(lock);
    other.join();
    EXPECT_EQ(seen, process_point_spin_lock);
    EXPECT_EQ(Process_point::in_section(me), before);
}

TEST(CacheLockGuard, NullLockGuardsNothingAndOwnerIsKept) {
    int owner = 0;
    {
        Cache_lock_guard guard(&owner, nullptr);
        EXPECT_EQ(guard.owner(), &owner);
    }
    Spin_lock lock;
    {
        Cache_lock_guard guard(&owner, &lock);
        EXPECT_EQ(lock.get(), 0);
    }
    EXPECT_EQ(lock.get(), -1);
}

TEST(SyncGuard, TracesTheInnermostLock) {
    EXPECT_EQ(Sync_guard::current(), nullptr);
    {
        Sync_guard outer("ACQUIRE CRITICAL_SECTION ", "cache_lock");
        {
            Sync_guard inner("ACQUIRE", "inner");
            EXPECT_STREQ(Sync_guard::current()->lock_name(), "inner");
        }
        EXPECT_STREQ(Sync_guard::current()->lock_name(), "cache_lock");
    }
    EXPECT_EQ(Sync_guard::current(), nullptr);
}

TEST(SyncList, RemoveRelinksNeighboursAndClearsLinks) {
    struct Case {
        const char* name;
        int removed;
        std::vector<int> remaining;
    };
    const Case cases[] = {
        {"head", 0, {1, 2}},
        {"middle", 1, {0, 2}},
        {"tail", 2, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sync_list list;
        Sync_list_node nodes[3];
        for (auto& n : nodes)
            list.push_back(&n);
        EXPECT_EQ(list.remove(&nodes[c.removed]), &nodes[c.removed]);
        EXPECT_EQ(nodes[c.removed].next, nullptr);
        EXPECT_EQ(nodes[c.removed].prev, nullptr);
        std::vector<int> forward, backward;
        for (auto* n = list.head(); n; n = n->next)
            forward.push_back(int(n - nodes));
        for (auto* n = list.tail(); n; n = n->prev)
            backward.insert(backward.begin(), int(n - nodes));
        EXPECT_EQ(forward, c.remaining);
        EXPECT_EQ(backward, c.remaining);
        EXPECT_EQ(list.lock().get(), -1);
    }
}

} // namespace
