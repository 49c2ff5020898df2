#include "sheet_view/Frame_update_batch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the frame was asked to do, in order.
struct Log : Frame_update_actions {
    std::string out;
    bool server_differs = true;
    void add(const std::string& s) { out += (out.empty() ? "" : " ") + s; }
    static std::string hex(std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%X", v);
        return b;
    }
    void highlight() override { add("highlight"); }
    void repaint(std::vector<std::unique_ptr<Update_content_command>>& p, std::uint32_t flags) override {
        add("repaint/" + std::to_string(p.size()) + "/" + hex(flags));
    }
    bool apply_server_change() override {
        add("server");
        return server_differs;
    }
    void renew(std::uint32_t mask, std::uint32_t attach) override {
        add("renew/" + hex(mask) + "/" + hex(attach));
    }
    void reread_source() override { add("reread"); }
    void refresh(std::uint32_t flags) override { add("refresh/" + hex(flags)); }
    void walk_active_set() override { add("walk"); }
    void tell_knob(std::uint32_t, std::vector<std::unique_ptr<Update_content_command>>& k,
                   bool reread) override {
        add("knob/" + std::to_string(k.size()) + (reread ? "/reread" : ""));
    }
    void tell_owner(std::uint32_t chosen) override { add("owner/" + hex(chosen)); }
};

TEST(Frame_update_batch, every_code_of_a_batch_is_carried_out) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> codes;
        bool server_differs;
        const char* expected;
    };
    const Case cases[] = {
        {"empty batch", {}, true, "knob/0 owner/0"},
        {"repaint", {0x1001}, true, "repaint/0/0 knob/0 owner/1001"},
        {"a server change followed by a refresh keeps both",
         {0x1011, 0x1006},
         true,
         "server renew/B/0 refresh/800000 knob/0 owner/1006"},
        {"a server change that changes nothing is still booked",
         {0x1011, 0x1007},
         false,
         "server refresh/A00000 knob/0 owner/1007"},
        {"a renewal followed by a refresh shows the new presets",
         {0x1010, 0x1006},
         true,
         "renew/3/0 reread refresh/800000 knob/0/reread owner/1006"},
        {"renewals join their masks", {0x1025, 0x1008, 0x100A}, true, "renew/D16/1000 knob/0 owner/1025"},
        {"the same code twice runs once", {0x1006, 0x1006, 0x1007}, true, "refresh/A00000 knob/0 owner/1007"},
        {"highlight alone does not repaint", {0x1005}, true, "highlight knob/0 owner/1005"},
        {"the whole set is walked", {0x1FF1, 0x1022}, true, "renew/710/0 walk knob/0 owner/1FF1"},
        {"the greatest ordered code stands for the batch",
         {0x1025, 0x1001},
         true,
         "renew/D10/0 repaint/0/0 knob/0 owner/1025"},
    };
    for (const Case& c : cases) {
        Frame_update_batch batch = Frame_update_batch::read_codes(c.codes);
        Log log;
        log.server_differs = c.server_differs;
        EXPECT_EQ(run_frame_update_batch(batch, 0, log), 0);
        EXPECT_EQ(log.out, c.expected) << c.name;
    }
}

TEST(Frame_update_batch, paint_and_knob_commands_are_sorted_out_of_the_request) {
    Update_content_commands request(nullptr);
    request.add_command(0x10300000u | 1);
    request.add_command(0x1005);
    request.add_command(0x20000007u);
    request.add_command(0x10400000u | 2);
    Frame_update_batch batch = Frame_update_batch::read(&request);
    EXPECT_EQ(request.command_count(), 0) << "every command taken";
    EXPECT_EQ(batch.paint_commands.size(), 2u);
    EXPECT_EQ(batch.paint_flags, 0x00700000u);
    EXPECT_EQ(batch.knob_commands.size(), 1u);
    Log log;
    run_frame_update_batch(batch, 0, log);
    EXPECT_EQ(log.out, "highlight repaint/2/700000 knob/1 owner/1005")
        << "a highlight with bar repaints repaints at once";
    EXPECT_TRUE(batch.paint_commands.empty());
}

} // namespace
