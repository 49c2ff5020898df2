#include "vqcore/item_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kind(int k) {
    return std::uint32_t(k) << qItem_lock_guard::kind_shift;
}

// Bounded wait until n threads are listed on a lock's condition variable.
bool waiters_reach(qConditional_variable& cv, int n) {
    for (int i = 0; i < 200000; ++i) {
        cv.acquire();
        int listed = cv.waiter_count();
        cv.release();
        if (listed == n)
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(ItemLock, SharedHoldersBlockAnExclusiveOneUntilBothRelease) {
    qItem_lock_record item;
    qThread_lock_state t1, t2, t3;
    auto r1 = std::make_unique<qItem_lock_guard>(&t1, &item, kind(1));
    auto r2 = std::make_unique<qItem_lock_guard>(&t2, &item, kind(1));
    EXPECT_EQ(item.readers, 2);
    std::atomic<bool> writer_in{false};
    std::thread writer([&] {
        qItem_lock_guard w(&t3, &item, kind(2));
        writer_in = true;
        EXPECT_EQ(item.writer, 1);
        EXPECT_EQ(item.readers, 0);
    });
    ASSERT_TRUE(waiters_reach(item.cv, 1));
    EXPECT_EQ(t3.waiting_on, &item);
    r1.reset();
    EXPECT_FALSE(writer_in.load());
    r2.reset();
    writer.join();
    EXPECT_TRUE(writer_in.load());
    EXPECT_EQ(item.writer, 0);
    EXPECT_EQ(t3.waiting_on, nullptr);
    EXPECT_EQ(t1.flags & 0xB, qThread_lock_state::lock_released);
    EXPECT_STREQ(t1.last_operation, "~qItem_lock_guard");
}

TEST(ItemLock, TheOwnerReadsThroughAWriterAndOthersWait) {
    qItem_lock_record item;
    qThread_lock_state owner, writer_thread, other;
    item.owner_thread = &owner;
    auto w = std::make_unique<qItem_lock_guard>(&writer_thread, &item, kind(2));
    {
        qItem_lock_guard mine(&owner, &item, kind(1));
        EXPECT_TRUE(mine.holds());
        EXPECT_EQ(item.readers, 0); // the owner's shared hold is not counted
    }
    std::atomic<bool> other_in{false};
    std::thread t([&] {
        qItem_lock_guard g(&other, &item, kind(1));
        other_in = true;
    });
    ASSERT_TRUE(waiters_reach(item.cv, 1));
    EXPECT_FALSE(other_in.load());
    w.reset();
    t.join();
    EXPECT_TRUE(other_in.load());
    EXPECT_EQ(item.readers, 0);
}

TEST(ItemLock, KindThreeIsSingleExceptForTheOwner) {
    qItem_lock_record item;
    qThread_lock_state owner, other;
    item.owner_thread = &owner;
    auto a = std::make_unique<qItem_lock_guard>(&owner, &item, kind(3));
    {
        qItem_lock_guard again(&owner, &item, kind(3));
        EXPECT_EQ(item.kind3_count, 2);
    }
    std::atomic<bool> other_in{false};
    std::thread t([&] {
        qItem_lock_guard g(&other, &item, kind(3));
        other_in = true;
    });
    ASSERT_TRUE(waiters_reach(item.cv, 1));
    a.reset();
    t.join();
    EXPECT_TRUE(other_in.load());
    EXPECT_EQ(item.kind3_count, 0);
}

TEST(ItemLock, GuardsThatHoldNothing) {
    qThread_lock_state t;
    Sync_long refs(3);
    {
        qItem_lock_guard g(&t, nullptr, kind(2));
        EXPECT_FALSE(g.holds());
    }
    qItem_lock_record item;
    {
        qItem_lock_guard g(&t, &item, kind(2), &refs);
        g.prepare(&t, kind(1)); // releases and holds nothing from now on
        EXPECT_EQ(item.writer, 0);
        EXPECT_FALSE(g.holds());
    }
    EXPECT_EQ(refs.get(), 2); // the handed-over reference is dropped
    EXPECT_EQ(item.cv.lock_word(), -1);
}

TEST(IndexGuard, TheOnlyReaderMayTakeTheIndexExclusively) {
    tIndex_lock_record index;
    qThread_lock_state me, other;
    tIndex_guard<int> shared(&me, &index, 1);
    {
        tIndex_guard<int> exclusive(&me, &index, 2);
        EXPECT_EQ(index.exclusive_holder, &me);
        tIndex_guard<int> nested(&me, &index, 1); // the exclusive holder reads too
        EXPECT_EQ(index.readers, 2);
    }
    EXPECT_EQ(index.exclusive_holder, nullptr);
    EXPECT_EQ(me.read_holds(&index), 1);

    // Another reader keeps the exclusive hold waiting.
    std::atomic<bool> in{false};
    tIndex_guard<int> others(&other, &index, 1);
    std::thread t([&] {
        tIndex_guard<int> exclusive(&me, &index, 2);
        in = true;
    });
    ASSERT_TRUE(waiters_reach(index.cv, 1));
    EXPECT_FALSE(in.load());
    others.release();
    t.join();
    EXPECT_TRUE(in.load());
}

TEST(IndexGuard, EveryIndexHeldIsRecorded) {
    // A thread holding shared locks on more indexes than a fixed table could name must still be
    // able to take any of them exclusively, and release each fully.
    tIndex_lock_record indexes[5];
    qThread_lock_state me;
    std::vector<std::unique_ptr<tIndex_guard<int>>> shared;
    for (auto& index : indexes)
        shared.push_back(std::make_unique<tIndex_guard<int>>(&me, &index, 1));
    EXPECT_EQ(me.held_indexes.size(), 5u);
    {
        tIndex_guard<int> exclusive(&me, &indexes[4], 2);
        tIndex_guard<int> exclusive2(&me, &indexes[0], 2);
        EXPECT_EQ(indexes[4].exclusive_holder, &me);
        EXPECT_EQ(indexes[0].exclusive_holder, &me);
    }
    EXPECT_EQ(indexes[4].exclusive_holder, nullptr);
    EXPECT_EQ(indexes[0].exclusive_holder, nullptr);
    shared.clear();
    EXPECT_TRUE(me.held_indexes.empty());
    for (auto& index : indexes)
        EXPECT_EQ(index.readers, 0);
}

TEST(LockContention, ExclusiveHoldersNeverOverlapAnyone) {
    tIndex_lock_record index;
    qItem_lock_record item;
    struct Inside {
        std::atomic<int> readers{0}, writers{0};
        void enter(bool exclusive, std::atomic<int>& violations) {
            auto& mine = exclusive ? writers : readers;
            ++mine;
            if (writers.load() > 1 || (writers.load() == 1 && readers.load() > 0))
                ++violations;
            --mine;
        }
    } in_index, in_item;
    std::atomic<int> violations{0};
    constexpr int threads = 4, rounds = 3000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            qThread_lock_state me;
            for (int i = 0; i < rounds; ++i) {
                bool exclusive = (i / 2 + t) % 4 == 0;
                if (i % 2) {
                    tIndex_guard<int> g(&me, &index, exclusive ? 2 : 1);
                    in_index.enter(exclusive, violations);
                } else {
                    qItem_lock_guard g(&me, &item, kind(exclusive ? 2 : 1));
                    in_item.enter(exclusive, violations);
                }
            }
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(index.readers, 0);
    EXPECT_EQ(index.exclusive_holder, nullptr);
    EXPECT_EQ(item.readers, 0);
    EXPECT_EQ(item.writer, 0);
    EXPECT_EQ(index.cv.waiter_count(), 0);
    EXPECT_EQ(item.cv.waiter_count(), 0);
}

} // namespace
