#include "sheet_presenter/Update_command_list.h"

#include "vqcore/update_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The codes of a list from first to last, and checks that the back links mirror them.
std::string walk(const Update_command_list& list) {
    std::string out;
    const Update_content_command* prev = nullptr;
    for (const Update_content_command* c = list.first(); c; c = c->next) {
        if (c->prev != prev)
            return "broken back link at " + std::to_string(c->code());
        out += std::to_string(c->code());
        prev = c;
    }
    return prev == list.last() ? out : out + " (wrong last)";
}

struct Nodes {
    // A chain of fresh commands with the given codes, linked through next only.
    Update_content_command* chain(std::vector<std::uint32_t> codes) {
        Update_content_command* first = nullptr;
        Update_content_command* prev = nullptr;
        for (std::uint32_t code : codes) {
            auto* c = owned.emplace_back(std::make_unique<Update_content_command>(code)).get();
            (prev ? prev->next : first) = c;
            prev = c;
        }
        return first;
    }
    std::vector<std::unique_ptr<Update_content_command>> owned;
};

TEST(Update_command_list, ChainsJoinAtEitherEnd) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> appends, prepends;
        const char* codes;
    };
    const Case cases[] = {
        {"three appended to an empty list", {{1, 2, 3}}, {}, "123"},
        {"appended after a chain", {{1, 2}, {3, 4}}, {}, "1234"},
        {"prepended to an empty list", {}, {{1, 2}}, "12"},
        {"prepended before a chain", {{3}}, {{1, 2}}, "123"},
        {"an empty chain changes nothing", {{1}, {}}, {{}}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nodes nodes;
        Update_command_list list;
        for (const auto& codes : c.appends)
            list.append_chain(nodes.chain(codes));
        for (const auto& codes : c.prepends) {
            Update_content_command* first = nodes.chain(codes);
            Update_content_command* last = list.prepend_chain(first);
            EXPECT_EQ(last, codes.empty() ? nullptr : nodes.owned.back().get());
        }
        EXPECT_EQ(walk(list), c.codes);
        list.unlink_all();
        EXPECT_EQ(list.first(), nullptr);
        EXPECT_EQ(list.last(), nullptr);
        for (const auto& n : nodes.owned)
            EXPECT_TRUE(!n->next && !n->prev);
    }
}

class Recording_target : public User_assistance_interface {
public:
    long update_content(long code, Update_content_commands* commands) override {
        codes.push_back(code);
        flags = commands->flags();
        commands_seen = commands->command_count();
        return 7;
    }
    using User_assistance_interface::update_content;
    std::vector<long> codes;
    std::uint32_t flags = 0xFFFFFFFF;
    int commands_seen = 0;
};

TEST(Update_command_list, SentCommandsReachTheTargetAtOnceWithTheirClassBits) {
    struct Case {
        std::uint32_t code;
        std::uint32_t flags;
    };
    for (const Case c : {Case{0x1001, 0}, Case{0x10201020, 0x200000}}) {
        SCOPED_TRACE(c.code);
        Recording_target target;
        EXPECT_EQ(send_update_command(&target, c.code), 7);
        EXPECT_EQ(target.codes, std::vector<long>{0});
        EXPECT_EQ(target.flags, c.flags);
        EXPECT_EQ(target.commands_seen, 1);
        EXPECT_EQ(thread_update_requests()->find(&target), nullptr) << "nothing was queued";
    }
    EXPECT_EQ(send_update_command(nullptr, 0x1001), 0);
}

} // namespace
