#include "vqcore/sync.h"

#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        Sync_list<> list;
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

// The order the list holds, checked both ways.
std::vector<int> listed(Sync_list<>& list, const Sync_list_node* nodes) {
    std::vector<int> forward, backward;
    for (auto* n = list.head(); n; n = n->next)
        forward.push_back(int(n - nodes));
    for (auto* n = list.tail(); n; n = n->prev)
        backward.insert(backward.begin(), int(n - nodes));
    EXPECT_EQ(forward, backward);
    return forward;
}

TEST(SyncList, PushFrontPutsARecordOrAWholeChainAtTheHead) {
    Sync_list<> list;
    Sync_list_node nodes[5];
    EXPECT_EQ(list.push_front(&nodes[0]), &nodes[0]);
    EXPECT_EQ(list.tail(), &nodes[0]) << "the first record is head and tail";
    list.push_front(&nodes[1]);
    EXPECT_EQ(nodes[0].prev, &nodes[1]);
    EXPECT_EQ(list.tail(), &nodes[0]) << "the tail stays";
    EXPECT_EQ(listed(list, nodes), (std::vector<int>{1, 0}));
    // A chain 2 -> 3 -> 4 goes in front whole.
    nodes[2].next = &nodes[3];
    nodes[3].prev = &nodes[2];
    nodes[3].next = &nodes[4];
    nodes[4].prev = &nodes[3];
    list.push_front(&nodes[2]);
    EXPECT_EQ(listed(list, nodes), (std::vector<int>{2, 3, 4, 1, 0}));
    for (auto& n : nodes)
        list.remove(&n);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);

    Sync_list<> empty;
    nodes[0].next = &nodes[1];
    nodes[1].prev = &nodes[0];
    empty.push_front(&nodes[0]);
    EXPECT_EQ(empty.head(), &nodes[0]);
    EXPECT_EQ(empty.tail(), &nodes[1]) << "a chain into an empty list: its last record is the tail";
}

TEST(SyncList, ThreadsListingAtOnceEachEndOnTheListOnce) {
    Sync_list<> list;
    constexpr int per_thread = 2000;
    std::vector<Sync_list_node> nodes(2 * per_thread);
    std::thread a([&] {
        for (int i = 0; i < per_thread; ++i)
            list.push_front(&nodes[static_cast<std::size_t>(i)]);
    });
    std::thread b([&] {
        for (int i = per_thread; i < 2 * per_thread; ++i)
            list.push_front(&nodes[static_cast<std::size_t>(i)]);
    });
    a.join();
    b.join();
    std::vector<int> seen = listed(list, nodes.data());
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(2 * per_thread);
    for (int i = 0; i < 2 * per_thread; ++i)
        all[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(seen, all);
    EXPECT_EQ(list.lock().get(), -1);
}

} // namespace
