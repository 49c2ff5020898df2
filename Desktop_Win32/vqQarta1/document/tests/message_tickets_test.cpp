#include "document/message_tickets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(Message_tickets, CountUpAndStartAgainAfterTheLast) {
    std::atomic<std::int32_t> counter{last_message_ticket - 2};
    EXPECT_EQ(take_message_ticket(counter), last_message_ticket - 2);
    EXPECT_EQ(take_message_ticket(counter), last_message_ticket - 1);
    EXPECT_EQ(take_message_ticket(counter), 0) << "the counter never passes its end";
    EXPECT_EQ(take_message_ticket(counter), 1);
    std::atomic<std::int32_t> damaged{-5};
    EXPECT_EQ(take_message_ticket(damaged), 0);
}

TEST(Message_tickets, ThreadsAcrossTheWrapNeverShareATicket) {
    constexpr int threads = 4;
    constexpr int per_thread = 5000;
    std::atomic<std::int32_t> counter{last_message_ticket - 7000};
    std::vector<std::vector<std::int32_t>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                taken[t].push_back(take_message_ticket(counter));
        });
    for (auto& w : workers)
        w.join();
    std::vector<std::int32_t> all;
    for (const auto& list : taken)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a ticket was handed out twice";
    EXPECT_LT(all.back(), last_message_ticket);
    EXPECT_EQ(all.front(), 0);
}

} // namespace
