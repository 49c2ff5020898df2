// The assistance queue: addressed posts, the take rule, markers, readers attaching and detaching, and
// many threads posting at once.
#include "vqcore/asr_message_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts the messages still alive, so a test sees which ones the queue deleted.
std::atomic<int> g_alive{0};
struct Counted_message : Asr_message {
    Counted_message(std::int32_t code, std::uint32_t mask) : Asr_message(code, mask) { ++g_alive; }
    ~Counted_message() override { --g_alive; }
};

Asr_message* message(std::int32_t code, std::uint32_t classes = 1, int sender = asr::ui) {
    return new Counted_message(code, classes | asr::sender_bit(sender));
}

struct Take_case {
    const char* name;
    std::int32_t code;     // code of the one queued message
    std::uint32_t classes; // its class bits
    int receiver;          // whom it was posted to
    int reader;            // who looks
    std::int32_t min_code, max_code;
    std::int32_t expected;
};

TEST(AsrMessageList, TheTakeRuleNeedsAClassASenderAndTheReadersOwnBitWithinTheCodeBounds) {
    const Take_case cases[] = {
        {"own message", 64, 1, asr::assistant, asr::assistant, 0, 0, asr::found},
        {"no class bits", 64, 0, asr::assistant, asr::assistant, 0, 0, asr::nothing},
        {"another receiver's", 64, 1, asr::animator, asr::assistant, 0, 0, asr::nothing},
        {"inside the bounds", 0x200000, 0xFFFF, asr::assistant, asr::assistant, 0x100000, 0xF000000,
         asr::found},
        {"below the lower bound", 64, 1, asr::assistant, asr::assistant, 0x100000, 0xF000000, asr::nothing},
        {"above the upper bound", 130, 1, asr::assistant, asr::assistant, 0, 129, asr::nothing},
        {"lower bound only", 130, 1, asr::assistant, asr::assistant, 130, 0, asr::found},
        {"the ui's message", 33, 1, asr::ui, asr::ui, 0, 0, asr::found},
    };
    for (const Take_case& c : cases) {
        Asr_message_list queue;
        Asr_queue_reader poster(queue, asr::animator), reader(queue, c.reader), other(queue, asr::assistant);
        poster.attach();
        reader.attach();
        other.attach();
        Asr_message* m = new Asr_message(c.code, c.classes);
        ASSERT_TRUE(poster.post(m, c.receiver)) << c.name;
        Asr_message_ptr taken;
        EXPECT_EQ(reader.take(taken, c.min_code, c.max_code), c.expected) << c.name;
        EXPECT_EQ(taken.get() == m, c.expected == asr::found) << c.name;
    }
}

TEST(AsrMessageList, APostToAReceiverWithoutReaderDeletesTheMessageAndFails) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui);
    ui.attach();
    const int before = g_alive;
    EXPECT_FALSE(ui.post(message(311), asr::physics));
    EXPECT_EQ(g_alive, before);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(AsrMessageList, AChainGetsRisingTicketsAndIsTakenOldestFirstAlsoByALateReader) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), early(queue, asr::assistant);
    ui.attach();
    early.attach();
    // Linked through `older`: c is the newest, a the oldest.
    Asr_message* a = message(1);
    Asr_message* b = message(2);
    Asr_message* c = message(3);
    c->older = b;
    b->older = a;
    ASSERT_TRUE(ui.post(c, asr::assistant));
    EXPECT_EQ(a->ticket + 1, b->ticket);
    EXPECT_EQ(b->ticket + 1, c->ticket);
    // A reader attached now still sees what was queued before.
    Asr_queue_reader late(queue, asr::assistant);
    late.attach();
    EXPECT_EQ(queue.size(), 3u);
    for (std::int32_t code : {1, 2, 3}) {
        Asr_message_ptr taken;
        ASSERT_EQ(late.take(taken), asr::found);
        EXPECT_EQ(taken->code, code);
    }
}

TEST(AsrMessageList, TicketsGoOnPastTheOld28BitLimitInOrder) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), reader(queue, asr::assistant);
    ui.attach();
    reader.attach();
    set_next_message_ticket(0x0FFFFFFE);
    ui.post(message(1), asr::assistant);
    ui.post(message(2), asr::assistant);
    ui.post(message(3), asr::assistant);
    for (std::int32_t code : {1, 2, 3}) {
        Asr_message_ptr taken;
        ASSERT_EQ(reader.take(taken), asr::found);
        EXPECT_EQ(taken->code, code);
    }
    EXPECT_EQ(reader.last_ticket(), 0x10000000);
}

TEST(AsrMessageList, AStopEndsEveryReaderButTheUiThreadWhichClearsItAwayOnceAlone) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), assistant(queue, asr::assistant), animator(queue, asr::animator);
    ui.attach();
    assistant.attach();
    animator.attach();
    ui.post(message(33), asr::ui);
    ASSERT_TRUE(
        queue.post_to_all(new Asr_message(asr::stop, 0xFFFF | asr::sender_bit(asr::ui)), asr::assistant));
    ui.post(message(64), asr::assistant);
    Asr_message_ptr taken;
    EXPECT_EQ(assistant.take(taken), asr::stopped);
    EXPECT_EQ(animator.wait_take(taken, 0), asr::stopped);
    // The user-interface thread steps over it to its own message.
    ASSERT_EQ(ui.take(taken), asr::found);
    EXPECT_EQ(taken->code, 33);
    taken.reset();
    assistant.detach();
    animator.detach();
    EXPECT_EQ(ui.take(taken), asr::nothing);
    EXPECT_EQ(queue.size(), 0u) << "the stop and the detached receivers' messages are gone";
}

TEST(AsrMessageList, TheEndMarkerEndsEveryScanTheUiThreadsToo) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui);
    ui.attach();
    queue.post_end();
    ui.post(message(33), asr::ui);
    Asr_message_ptr taken;
    EXPECT_EQ(ui.wait_take(taken, asr::infinite), asr::ended);
    queue.remove_markers();
    EXPECT_EQ(ui.take(taken), asr::found);
}

TEST(AsrMessageList, DetachingTheLastReaderOfAReceiverFreesWhatItDidNotRead) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), physics(queue, asr::physics);
    ui.attach();
    physics.attach();
    const int before = g_alive;
    for (int i = 0; i < 3; ++i)
        ui.post(message(311), asr::physics);
    ui.post(message(33), asr::ui);
    EXPECT_EQ(g_alive, before + 4);
    physics.detach();
    EXPECT_EQ(g_alive, before + 1);
    EXPECT_EQ(queue.size(), 1u);
}

// A thread's scoped attachment: leaving the scope detaches (and frees what it left unread), but the
// user-interface thread's reader stays attached, so posts to it keep arriving.
TEST(AsrMessageList, AReaderGuardDetachesEveryThreadButTheUiThreadOnRelease) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), assistant(queue, asr::assistant);
    const int before = g_alive;
    {
        const Asr_queue_reader_guard ui_reading(ui);
        Asr_queue_reader_guard reading(assistant);
        EXPECT_TRUE(reading.attached());
        EXPECT_EQ(queue.readers(), 2);
        for (int i = 0; i < 3; ++i)
            ui.post(message(129), asr::assistant);
        EXPECT_EQ(g_alive, before + 3);
        reading.release();
        EXPECT_FALSE(reading.attached());
        EXPECT_FALSE(assistant.attached());
        EXPECT_EQ(queue.readers(asr::assistant), 0);
        EXPECT_EQ(g_alive, before);
    }
    EXPECT_TRUE(ui.attached());
    EXPECT_EQ(queue.readers(asr::ui), 1);
    EXPECT_TRUE(assistant.post(message(33), asr::ui));
    Asr_message_ptr m;
    EXPECT_EQ(ui.take(m), asr::found);
    EXPECT_EQ(m->code, 33);
}

TEST(AsrMessageList, AWaitWithoutTimeAnswersAtOnceAndAPostWakesAWaitingReader) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui);
    ui.attach();
    Asr_message_ptr taken;
    EXPECT_EQ(ui.wait_take(taken, 0), asr::timed_out);
    std::atomic<std::int32_t> code{0};
    std::thread waiter([&] {
        Asr_queue_reader reader(queue, asr::animator);
        reader.attach();
        Asr_message_ptr m;
        if (reader.wait_take(m, 5000) == asr::found)
            code = m->code;
    });
    while (queue.readers(asr::animator) == 0)
        std::this_thread::yield();
    ui.post(message(307), asr::animator);
    waiter.join();
    EXPECT_EQ(code, 307);
}

TEST(AsrMessageList, ABoundedTakeLeavesOlderMessagesOfOtherCodesToBeTakenLater) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), assistant(queue, asr::assistant);
    ui.attach();
    assistant.attach();
    assistant.post(message(asr::message_box), asr::ui);
    assistant.post(message(asr::assistant_started, 0xFFFF), asr::ui);
    Asr_message_ptr taken;
    ASSERT_EQ(ui.take(taken, asr::assistant_started, asr::assistant_started), asr::found);
    EXPECT_EQ(taken->code, asr::assistant_started);
    ASSERT_EQ(ui.take(taken), asr::found);
    EXPECT_EQ(taken->code, asr::message_box);
}

TEST(AsrMessageList, APostForEveryReaderWithoutReadersIsDeletedAtOnceAndAnswersZero) {
    Asr_message_list queue;
    const int before = g_alive;
    Asr_message* older = message(5);
    Asr_message* newer = message(6);
    newer->older = older;
    EXPECT_EQ(Asr_message_list::post_and_wake(queue, newer), 0);
    EXPECT_EQ(g_alive, before);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(AsrMessageList, APostForEveryReaderReachesEachOnceAndGoesWithTheLastOfThem) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui), assistant(queue, asr::assistant), animator(queue, asr::animator);
    ui.attach();
    assistant.attach();
    animator.attach();
    const int before = g_alive;
    // Only the class bits stay: the sender and receiver bits are the post's own.
    Asr_message* m = new Counted_message(0x80000, 0xFFFF | asr::receiver_bit(asr::physics));
    EXPECT_EQ(Asr_message_list::post_and_wake(queue, m, &assistant), 3);
    EXPECT_EQ(m->mask, 0xFFFFu | asr::sender_bit(asr::assistant) | asr::receiver_bits);
    EXPECT_EQ(m->readers_needed, 3);
    EXPECT_EQ(m->ref_count(), 3);
    for (Asr_queue_reader* reader : {&animator, &ui}) {
        Asr_message_ptr taken;
        ASSERT_EQ(reader->take(taken), asr::found);
        EXPECT_EQ(taken.get(), m);
        EXPECT_EQ(reader->take(taken), asr::nothing) << "taken twice";
    }
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(g_alive, before + 1);
    {
        Asr_message_ptr taken;
        ASSERT_EQ(assistant.take(taken), asr::found);
    }
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(g_alive, before);
}

TEST(AsrMessageList, AReaderLeavingGivesUpItsShareOfAPostForEveryReaderAndKeepsWhatItRead) {
    // Leaving before reading, and leaving after reading as the last reader of its receiver: the
    // message stays for the others, and goes with the last share.
    for (const bool read_first : {false, true}) {
        Asr_message_list queue;
        Asr_queue_reader ui(queue, asr::ui), physics(queue, asr::physics);
        ui.attach();
        physics.attach();
        const int before = g_alive;
        ASSERT_EQ(Asr_message_list::post_and_wake(queue, message(0x80000, 0xFFFF), &ui), 2);
        if (read_first) {
            Asr_message_ptr taken;
            ASSERT_EQ(physics.take(taken), asr::found);
        }
        physics.detach();
        EXPECT_EQ(g_alive, before + 1) << read_first;
        Asr_message_ptr taken;
        ASSERT_EQ(ui.take(taken), asr::found) << read_first;
        taken.reset();
        EXPECT_EQ(g_alive, before) << read_first;
        EXPECT_EQ(queue.size(), 0u) << read_first;
    }
}

TEST(AsrMessageList, APostForEveryReaderWakesEveryWaitingReader) {
    Asr_message_list queue;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int receiver : {asr::assistant, asr::animator, asr::physics})
        waiters.emplace_back([&, receiver] {
            Asr_queue_reader reader(queue, receiver);
            reader.attach();
            Asr_message_ptr m;
            if (reader.wait_take(m, 5000) == asr::found && m->code == 0x80000)
                ++woken;
        });
    while (queue.readers() < 3)
        std::this_thread::yield();
    EXPECT_EQ(Asr_message_list::post_and_wake(queue, new Asr_message(0x80000, 0xFFFF)), 3);
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(woken, 3);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(AsrMessageList, FourThreadsPostingKeepEachThreadsOrderAndLoseNothing) {
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui);
    ui.attach();
    constexpr int per_thread = 5000;
    std::vector<std::thread> posters;
    std::atomic<int> ready{0};
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            Asr_queue_reader reader(queue, asr::extra_first + (t % 2));
            reader.attach();
            ++ready;
            while (ready < 4)
                std::this_thread::yield();
            for (int i = 0; i < per_thread; ++i)
                reader.post(new Asr_message(t * per_thread + i, 1), asr::ui);
        });
    std::vector<int> next(4, 0);
    int got = 0;
    std::uint64_t last_ticket = 0;
    while (got < 4 * per_thread) {
        Asr_message_ptr m;
        ASSERT_EQ(ui.wait_take(m, 5000), asr::found);
        const int t = m->code / per_thread;
        EXPECT_EQ(m->code % per_thread, next[t]++) << "thread " << t;
        if (got > 0) {
            EXPECT_GT(m->ticket, last_ticket);
        }
        last_ticket = m->ticket;
        ++got;
    }
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(queue.size(), 0u);
}

} // namespace
