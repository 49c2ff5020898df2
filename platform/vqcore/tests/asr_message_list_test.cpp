// The assistance message queue: each message reaches every reader, in order, and wakes a waiting one.
#include "vqcore/asr_message_list.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(AsrMessageList, WithoutReadersAPostIsDroppedAndCountsNone) {
    Asr_message_list list;
    auto message = std::make_shared<Asr_message>(7);
    std::weak_ptr<Asr_message> alive = message;
    EXPECT_EQ(list.post_and_wake(std::move(message)), 0);
    EXPECT_TRUE(alive.expired());
}

TEST(AsrMessageList, EveryReaderTakesEveryMessageOldestFirst) {
    Asr_message_list list(0x00010000);
    auto a = list.add_reader(), b = list.add_reader();
    auto first = std::make_shared<Asr_message>(1, 0xABCD1234);
    auto second = std::make_shared<Asr_message>(2);
    EXPECT_EQ(list.post_and_wake({first, second}), 2);
    // Low 16 bits kept, the queue's receiver bits and the posted byte added.
    EXPECT_EQ(first->flags, 0xFF011234u);
    EXPECT_EQ(second->ticket + 1, first->ticket) << "the chain's last message takes the first ticket";
    for (auto* reader : {a.get(), b.get()}) {
        EXPECT_EQ(list.read(*reader, 0ms), first);
        EXPECT_EQ(list.read(*reader, 0ms), second);
        EXPECT_EQ(list.read(*reader, 0ms), nullptr);
    }
    EXPECT_TRUE(first->delivered);
    EXPECT_EQ(first->readers_left, 0);
}

TEST(AsrMessageList, ARemovedReaderCountsAsHavingTakenItsMessages) {
    Asr_message_list list;
    auto a = list.add_reader(), b = list.add_reader();
    auto message = std::make_shared<Asr_message>(3);
    list.post_and_wake(message);
    EXPECT_EQ(list.read(*a, 0ms), message);
    EXPECT_FALSE(message->delivered);
    list.remove_reader(b);
    EXPECT_TRUE(message->delivered);
    EXPECT_EQ(list.reader_count(), 1u);
}

TEST(AsrMessageList, WaitingReadersAreWokenByAPost) {
    Asr_message_list list;
    auto a = list.add_reader(), b = list.add_reader();
    std::shared_ptr<Asr_message> got_a, got_b;
    std::thread ta([&] { got_a = list.read(*a, 10s); });
    std::thread tb([&] { got_b = list.read(*b, 10s); });
    auto message = std::make_shared<Asr_message>(4);
    // Post until both wait or have taken it: a reader that came late finds it pending.
    EXPECT_EQ(list.post_and_wake(message), 2);
    ta.join();
    tb.join();
    EXPECT_EQ(got_a, message);
    EXPECT_EQ(got_b, message);
    EXPECT_TRUE(message->delivered);
}

TEST(AsrMessageList, TicketsStartAgainAfterTheLast) {
    set_next_message_ticket(last_message_ticket - 1);
    EXPECT_EQ(next_message_ticket(), last_message_ticket - 1);
    EXPECT_EQ(next_message_ticket(), last_message_ticket);
    EXPECT_EQ(next_message_ticket(), 0u);
    EXPECT_EQ(next_message_ticket(), 1u);
    set_next_message_ticket(0);
}

} // namespace
