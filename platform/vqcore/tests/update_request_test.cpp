#include "vqcore/update_request.h"

#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Target : User_assistance_interface {
    char name;
    explicit Target(char n) : name(n) {}
};

// "X:1,2 Z:3" — targets in queue order with their command codes.
std::string dump(Update_request_list& list) {
    std::string out;
    Sync_list_lock_guard guard(list.lock());
    for (const Update_content_commands* e = list.first(); e; e = e->next_entry()) {
        if (!out.empty())
            out += ' ';
        out += static_cast<const Target*>(e->target())->name;
        out += ':';
        for (const Update_content_command* c = e->first_command(); c; c = c->next)
            out += std::to_string(c->code()) + (c->next ? "," : "");
    }
    return out;
}

TEST(UpdateRequestList, PostMergesPerTargetAndKeepsTheFirstEntryFirst) {
    struct Step {
        char target;
        std::uint32_t code;
        std::uint32_t due; // 0: post, else merge_into with that due tick
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    const Case cases[] = {
        {"same target keeps older commands first", {{'X', 1, 0}, {'X', 2, 0}}, "X:1,2"},
        {"due-0 entries land behind the first", {{'X', 1, 0}, {'Y', 2, 0}, {'Z', 3, 0}}, "X:1 Z:3 Y:2"},
        {"earlier due goes second behind a later first", {{'A', 1, 900}, {'B', 2, 500}}, "A:1 B:2"},
        {"ascending due behind the first",
         {{'A', 1, 0}, {'B', 2, 700}, {'C', 3, 300}, {'D', 4, 500}},
         "A:1 C:3 D:4 B:2"},
        {"equal due goes in front of its equals", {{'A', 1, 0}, {'B', 2, 500}, {'C', 3, 500}}, "A:1 C:3 B:2"},
        {"re-posting the first target re-queues it merged",
         {{'X', 1, 0}, {'Y', 2, 0}, {'X', 3, 0}},
         "Y:2 X:1,3"},
        {"merge takes the new due tick",
         {{'A', 1, 0}, {'B', 2, 100}, {'C', 3, 200}, {'B', 4, 300}},
         "A:1 C:3 B:2,4"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Target>> targets;
        auto target_of = [&](char n) -> Target* {
            for (auto& t : targets)
                if (t->name == n)
                    return t.get();
            targets.push_back(std::make_unique<Target>(n));
            return targets.back().get();
        };
        Update_request_list list;
        for (const Step& s : c.steps) {
            if (s.due == 0) {
                list.post(s.code, target_of(s.target));
            } else {
                auto entry = std::make_unique<Update_content_commands>(target_of(s.target), s.due);
                entry->add_command(s.code);
                list.merge_into(std::move(entry));
            }
        }
        EXPECT_EQ(dump(list), c.expected) << c.name;
    }
}

TEST(UpdateRequestList, FlagsCollectBits20To27OfEveryMergedCommand) {
    Target t('T');
    Update_request_list list;
    list.post(0x10101001u, &t);
    list.post(0x02200000u, &t);
    list.post(0xF000000Fu, &t); // bits outside 20-27 are not flags
    auto entry = list.take(&t);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->flags(), 0x02300000u);
    EXPECT_EQ(entry->command_count(), 3);
    EXPECT_EQ(entry->last_command()->code(), 0xF000000Fu);
    EXPECT_EQ(entry->next_entry(), nullptr);
}

TEST(UpdateRequestList, TakeAndTakeDue) {
    Target x('X'), y('Y'), absent('Q');
    Update_request_list list;
    EXPECT_EQ(list.take(&absent), nullptr);
    auto later = std::make_unique<Update_content_commands>(&x, 1000);
    later->add_command(7);
    list.merge_into(std::move(later));
    list.post(8, &y);
    EXPECT_EQ(list.take(&absent), nullptr);
    EXPECT_EQ(dump(list), "X:7 Y:8");

    EXPECT_FALSE(list.has_due(999)); // the first entry decides, even when one behind it is due
    EXPECT_EQ(list.take_due(999), nullptr);
    EXPECT_TRUE(list.has_due(1000));
    auto due = list.take_due(1000);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->target(), &x);
    EXPECT_TRUE(list.has_due(0)); // due 0: at once
    EXPECT_EQ(list.take(&y)->target(), &y);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_FALSE(list.has_due(5000));
}

HWND__* g_woken = nullptr;
int g_wakes = 0;
void count_wake(HWND__* hwnd) {
    g_woken = hwnd;
    ++g_wakes;
}

TEST(UpdateRequestList, RequestContentUpdateAddsACodeOnceAndWakesEveryTime) {
    set_update_request_waker(&count_wake);
    g_wakes = 0;
    Target t('T'), u('U');
    Update_request_list list;
    list.request_content_update(&t, 0x4001);
    EXPECT_EQ(g_wakes, 0); // no window yet: nobody to wake
    auto* window = reinterpret_cast<HWND__*>(0x1234);
    list.set_window(window);
    list.request_content_update(&t, 0x4001);
    list.request_content_update(&u, 5);
    list.request_content_update(&t, 0x1001);
    list.post_and_wake(9, &u);
    EXPECT_EQ(dump(list), "T:16385,4097 U:5,9");
    EXPECT_EQ(g_wakes, 4);
    EXPECT_EQ(g_woken, window);
    set_update_request_waker(nullptr);
}

TEST(UpdateRequestList, PostChainTakesEveryMember) {
    Target t('T');
    Update_request_list list;
    list.post(1, &t);
    auto* a = new Update_content_command(2);
    auto* b = new Update_content_command(3);
    a->next = b;
    list.post_chain(&t, a);
    EXPECT_EQ(dump(list), "T:1,2,3");
    auto entry = list.take(&t);
    EXPECT_EQ(entry->last_command()->prev->code(), 2u);
}

TEST(UpdateContentCommands, TakeFirstUnlinksInOrderAndLeavesTheRestLinked) {
    Update_content_commands entry(nullptr);
    for (std::uint32_t code : {1u, 2u, 3u})
        entry.add_command(code);
    auto first = entry.take_first();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code(), 1u);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(entry.first_command()->prev, nullptr);
    EXPECT_EQ(entry.command_count(), 2);
    entry.add_command(std::move(first)); // back at the tail
    EXPECT_EQ(entry.take_first()->code(), 2u);
    EXPECT_EQ(entry.take_first()->code(), 3u);
    EXPECT_EQ(entry.take_first()->code(), 1u);
    EXPECT_EQ(entry.take_first(), nullptr);
    EXPECT_EQ(entry.last_command(), nullptr);
}

// "1,2,3 / 3,2,1": a list's codes forwards and backwards, so that both links are checked.
std::string both_ways(const Update_command_list& list) {
    std::string out;
    for (const Update_content_command* c = list.first; c; c = c->next)
        out += std::to_string(c->code()) + (c->next ? "," : "");
    out += " /";
    for (const Update_content_command* c = list.last; c; c = c->prev)
        out += std::string(c == list.last ? " " : ",") + std::to_string(c->code());
    return out;
}

TEST(UpdateCommandList, ChainsGoAtEitherEndAndUnlinkingFreesNothing) {
    std::vector<std::unique_ptr<Update_content_command>> nodes;
    // A chain of codes linked both ways, its ends open.
    auto chain = [&](std::initializer_list<std::uint32_t> codes) {
        Update_content_command* first = nullptr;
        Update_content_command* prev = nullptr;
        for (std::uint32_t code : codes) {
            nodes.push_back(std::make_unique<Update_content_command>(code));
            Update_content_command* c = nodes.back().get();
            (prev ? prev->next : first) = c;
            c->prev = prev;
            prev = c;
        }
        return first;
    };
    Update_command_list list;
    list.append_chain(chain({1, 2, 3}));
    EXPECT_EQ(both_ways(list), "1,2,3 / 3,2,1") << "an empty list takes the chain's first and third";
    list.append_chain(chain({4}));
    EXPECT_EQ(both_ways(list), "1,2,3,4 / 4,3,2,1");
    const Update_content_command* end = list.prepend_chain(chain({8, 9}));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->code(), 9u) << "the chain's last node";
    EXPECT_EQ(both_ways(list), "8,9,1,2,3,4 / 4,3,2,1,9,8");
    Update_command_list empty;
    empty.prepend_chain(chain({5, 6}));
    EXPECT_EQ(both_ways(empty), "5,6 / 6,5") << "prepending to an empty list sets both ends";
    list.unlink_all();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    for (const auto& n : nodes) {
        if (n->code() <= 4 || n->code() >= 8) {
            EXPECT_TRUE(n->next == nullptr && n->prev == nullptr) << n->code();
        }
    }
    // The owner frees the nodes.
}

// A command sent now reaches the target's update_content (code 0) before the call returns, in a request
// of its own whose flags take the command's class bits; the queue never sees it.
TEST(UpdateCommandList, ASentCommandIsCarriedOutAtOncePastTheQueue) {
    struct Recording : User_assistance_interface {
        long update_content(long code, Update_content_commands* commands) override {
            heard.push_back({code, commands->target(), commands->flags(), commands->command_count(),
                             commands->first_command()->code(), commands->due_tick()});
            return 1;
        }
        struct Heard {
            long code;
            User_assistance_interface* target;
            std::uint32_t flags;
            int commands;
            std::uint32_t command;
            std::uint32_t due;
        };
        std::vector<Heard> heard;
    } target;
    struct Case {
        std::uint32_t code, flags;
    };
    for (const Case c : {Case{0x1001, 0}, Case{0x10201020, 0x200000}}) {
        target.heard.clear();
        send_update_command(&target, c.code);
        ASSERT_EQ(target.heard.size(), 1u);
        const auto& h = target.heard.front();
        EXPECT_EQ(h.code, 0);
        EXPECT_EQ(h.target, &target);
        EXPECT_EQ(h.flags, c.flags);
        EXPECT_EQ(h.commands, 1);
        EXPECT_EQ(h.command, c.code);
        EXPECT_EQ(h.due, 0u);
        EXPECT_EQ(thread_update_requests()->take(&target), nullptr) << "nothing waits in the queue";
    }
    send_update_command(nullptr, 0x1001); // no target: nothing happens
}

TEST(UpdateRequestList, EachThreadHasItsOwnListAndConcurrentPostsAreAllKept) {
    Update_request_list* mine = thread_update_requests();
    EXPECT_EQ(mine, thread_update_requests());
    Update_request_list* other = nullptr;
    std::thread([&] { other = thread_update_requests(); }).join();
    EXPECT_NE(mine, other);

    constexpr int threads = 4, posts = 2000;
    Target targets[threads] = {Target('a'), Target('b'), Target('c'), Target('d')};
    Target shared('s');
    Update_request_list list;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            for (int n = 0; n < posts; ++n) {
                list.post(static_cast<std::uint32_t>(n), &targets[i]);
                list.post(static_cast<std::uint32_t>(n), &shared);
            }
        });
    for (auto& t : pool)
        t.join();
    int entries = 0, commands = 0;
    for (const Update_content_commands* e = list.first(); e; e = e->next_entry(), ++entries)
        commands += e->command_count();
    EXPECT_EQ(entries, threads + 1);
    EXPECT_EQ(commands, 2 * threads * posts);
}

TEST(UserAssistanceInterface, DefaultsDoNothingAndReleaseTheText) {
    User_assistance_interface plain;
    Update_content_commands entry(&plain);
    EXPECT_EQ(plain.perform_action(1, 1), 0);
    EXPECT_EQ(plain.update_content(0, &entry), 0);
    EXPECT_EQ(plain.update_content(1, 2, 3, nullptr, 0), 0);
    EXPECT_EQ(plain.push(1, 2), 0);
    EXPECT_EQ(plain.get_presentation_info(nullptr), 0);
    EXPECT_EQ(plain.get_capture_dc(), nullptr);
    EXPECT_EQ(plain.get_host_window(), nullptr);
    EXPECT_EQ(plain.on_command(4104), 0);
    void* out = &plain;
    EXPECT_EQ(plain.spare_op_5(out, 1), 0);
    EXPECT_EQ(out, nullptr);
    vq_string text("held by the caller and the call");
    EXPECT_EQ(plain.take_text(0, text), 0);
    EXPECT_TRUE(text.GetData()->is_one());
}

} // namespace
