#include "sheet_view/Drag_and_drop_tool.h"

#include "forms/CVQGroupFrameCtrl.h"
#include "mfc/afx_wnd.h"

#include "vqkernel/drag_clipboard.h"
#include "vqkernel/focus/uiFocus_activator.h"

#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

namespace {

// ---- the blocks -----------------------------------------------------------------------------------

TEST(Row_drag_blocks, round_trip_both_kinds) {
    Drag_item_block question;
    question.target = 0x01020304;
    question.items = {{7, 0x40480E21}, {0xFFFFFFFF, 0}, {12, 1}};
    const std::vector<std::uint8_t> q = question.encode();
    ASSERT_EQ(q.size(), 12u + 8 * 3);
    EXPECT_EQ(q[0], 3);
    EXPECT_EQ(q[4], 0x04) << "little-endian target";
    EXPECT_EQ(q[8], 3) << "item count";
    Drag_item_block back;
    ASSERT_EQ(Drag_item_block::decode(q.data(), q.size(), back), Row_drag_block_error::none);
    EXPECT_EQ(back.target, question.target);
    EXPECT_EQ(back.items, question.items);

    Dropped_items_block dropped;
    dropped.target = 9;
    dropped.payload = {'r', 'o', 'w', 's', 0, 1};
    const std::vector<std::uint8_t> d = dropped.encode();
    ASSERT_EQ(d.size(), 12u + 6);
    EXPECT_EQ(d[0], 4);
    Dropped_items_block dback;
    ASSERT_EQ(Dropped_items_block::decode(d.data(), d.size(), dback), Row_drag_block_error::none);
    EXPECT_EQ(dback.target, 9u);
    EXPECT_EQ(dback.payload, dropped.payload);

    EXPECT_TRUE(Drag_item_block{}.encode().empty()) << "nothing to ask about";
    EXPECT_TRUE(Dropped_items_block{}.encode().empty()) << "nothing to drop";
}

TEST(Row_drag_blocks, malformed_blocks_are_refused) {
    Drag_item_block one;
    one.items = {{1, 2}};
    const std::vector<std::uint8_t> good3 = one.encode();
    Dropped_items_block payload;
    payload.payload = {1, 2, 3, 4};
    const std::vector<std::uint8_t> good4 = payload.encode();
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    auto grown = [](std::vector<std::uint8_t> b) {
        b.push_back(0);
        return b;
    };
    auto shrunk = [](std::vector<std::uint8_t> b) {
        b.pop_back();
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        int kind; // decoder used
        Row_drag_block_error expected;
    };
    const Case cases[] = {
        {"empty", {}, 3, Row_drag_block_error::too_short},
        {"header cut short", std::vector<std::uint8_t>(good3.begin(), good3.begin() + 11), 3,
         Row_drag_block_error::too_short},
        {"kind 4 read as kind 3", good4, 3, Row_drag_block_error::unknown_kind},
        {"kind 3 read as kind 4", good3, 4, Row_drag_block_error::unknown_kind},
        {"unknown kind", with(good3, 0, 7), 3, Row_drag_block_error::unknown_kind},
        {"a byte too many", grown(good3), 3, Row_drag_block_error::size_mismatch},
        {"a record cut short", shrunk(good3), 3, Row_drag_block_error::size_mismatch},
        {"count larger than the records", with(good3, 8, 2), 3, Row_drag_block_error::size_mismatch},
        {"count that would wrap", with(with(good3, 11, 0x20), 8, 1), 3, Row_drag_block_error::size_mismatch},
        {"no records", with(std::vector<std::uint8_t>(good3.begin(), good3.begin() + 12), 8, 0), 3,
         Row_drag_block_error::size_mismatch},
        {"payload size beyond the block", with(good4, 8, 5), 4, Row_drag_block_error::size_mismatch},
        {"payload size short of the block", with(good4, 8, 3), 4, Row_drag_block_error::size_mismatch},
        {"payload size of 4 GiB", with(with(good4, 11, 0xFF), 8, 4), 4, Row_drag_block_error::size_mismatch},
        {"larger than a message", std::vector<std::uint8_t>((4u << 20) + 1, 4), 4,
         Row_drag_block_error::too_large},
    };
    for (const Case& c : cases) {
        Drag_item_block q;
        q.target = 99;
        Dropped_items_block d;
        d.target = 99;
        const Row_drag_block_error e = c.kind == 3
                                           ? Drag_item_block::decode(c.block.data(), c.block.size(), q)
                                           : Dropped_items_block::decode(c.block.data(), c.block.size(), d);
        EXPECT_EQ(e, c.expected) << c.name;
        EXPECT_EQ(q.target, 99u) << c.name << ": nothing taken from a refused block";
        EXPECT_EQ(d.target, 99u) << c.name;
        EXPECT_EQ(answer_row_drop_request(c.block.data(), c.block.size(), nullptr), 0) << c.name;
    }
    EXPECT_EQ(Drag_item_block::decode(nullptr, 20, one), Row_drag_block_error::too_short);
}

TEST(Row_drag_blocks, modifier_flags) {
    struct Case {
        bool alternative, ctrl, shift;
        unsigned expected;
    };
    const Case cases[] = {{false, false, false, 1},
                          {true, false, false, 2},
                          {false, true, false, 5},
                          {true, true, true, 14},
                          {false, false, true, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(drag_modifier_flags({false, c.alternative}, c.ctrl, c.shift), c.expected);
}

// ---- questions to other instances ---------------------------------------------------------------------

TEST(Row_drop_peer_query, a_slow_peer_never_holds_up_a_mouse_move) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finds{0}, sends{0};
    Row_drop_peer_query query(
        [&] {
            ++finds;
            return std::vector<Row_drop_peer_query::Peer>{{"a", 1}, {"b", 2}};
        },
        [&](const Row_drop_peer_query::Peer& p, const std::vector<std::uint8_t>& block, DWORD timeout,
            LRESULT& result) {
            ++sends;
            EXPECT_EQ(timeout, 1000u);
            EXPECT_EQ(block[0], 3);
            released.wait(); // the peer takes its time
            result = p.token == 2 ? 1 : 0;
            return true;
        });
    Drag_item_block b;
    b.items = {{5, 6}};
    const std::vector<std::uint8_t> block = b.encode();
    // Many moves while the peers have not answered: each returns at once, one round is under way.
    auto moves = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(query.poll(block), Row_drop_peer_query::Answer::unknown);
    });
    ASSERT_EQ(moves.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "a move waited for a peer";
    EXPECT_EQ(query.rounds_started(), 1);
    release.set_value();
    Row_drop_peer_query::Peer peer;
    EXPECT_EQ(query.settle(std::chrono::seconds(5), &peer), Row_drop_peer_query::Answer::peer);
    EXPECT_EQ(peer.token, 2u) << "the first peer said no, the second yes";
    EXPECT_EQ(query.poll(block, &peer), Row_drop_peer_query::Answer::peer) << "the answer is kept";
    EXPECT_EQ(finds.load(), 1) << "the peers are listed once per drag";
    query.settle(std::chrono::seconds(5)); // a round the last poll started is over before the locals go
}

TEST(Row_drop_peer_query, no_peer_or_a_silent_peer_answers_none) {
    Row_drop_peer_query query(
        [] {
            return std::vector<Row_drop_peer_query::Peer>{{"gone", 1}};
        },
        [](const Row_drop_peer_query::Peer&, const std::vector<std::uint8_t>&, DWORD, LRESULT&) {
            return false;
        });
    Drag_item_block b;
    b.items = {{5, 6}};
    query.poll(b.encode());
    EXPECT_EQ(query.settle(std::chrono::seconds(5)), Row_drop_peer_query::Answer::none);
    EXPECT_EQ(query.poll({}), Row_drop_peer_query::Answer::none) << "an empty question starts no round";
}

// ---- the drag in this instance -------------------------------------------------------------------------

struct Dnd_window : IVQDragNdrop {
    Row_drag_items offered;
    bool accepts = true;
    std::vector<std::string> log;
    unsigned last_flags = 0;
    POINT last_point{};
    std::vector<Drag_item_record> remote_asked;
    std::vector<Clipboard_item_record> remote_items;
    long options_at_paste = -1; // the drag clipboard's options as the paste came
    int scroll_status = 0;      // answered to every auto-scroll question
    std::vector<std::string> scrolls;

    Row_drag_items put_on_drag_clipboard(const Row_drag_contract&) override {
        log.push_back("put");
        return offered;
    }
    // Each drag expression is its own name; a window without one runs nothing.
    bool has_expressions = true;
    std::string drag_expression(Expression e) const override {
        if (!has_expressions)
            return {};
        return e == Expression::on_start ? "start" : e == Expression::on_cancel ? "cancel" : "can";
    }
    void run_drag_script(const std::string& text, qItem*) override { log.push_back(text); }
    bool can_paste(const Row_drag_items&, POINT, unsigned) override { return accepts; }
    bool paste(const Row_drag_items& items, POINT client, unsigned flags) override {
        log.push_back("paste " + std::to_string(items.records.size()));
        options_at_paste = Clipboard_access_on_drag().clipboard_options();
        last_flags = flags;
        last_point = client;
        return true;
    }
    int GetAutoScrollStatus(POINT) override { return scroll_status; }
    void DoAutoScroll(int status, POINT client) override {
        scrolls.push_back("scroll " + std::to_string(status) + " at " + std::to_string(client.x) + "," +
                          std::to_string(client.y));
    }
    void do_single_animated_scroll(int status, int step) override {
        scrolls.push_back("step " + std::to_string(status) + " by " + std::to_string(step));
    }
    void on_before_drop(const Row_drag_contract& c) override {
        log.push_back(c.alternative_paste ? "before (alternative)" : "before");
    }
    void on_after_drop(const Row_drag_contract& c) override {
        log.push_back(c.alternative_paste ? "after (alternative)" : "after");
    }
    bool can_paste_remote(const std::vector<Drag_item_record>& items, POINT) override {
        remote_asked = items;
        return accepts;
    }
    bool paste_remote(const Clipboard_items_info& items, POINT client) override {
        remote_items = items.items;
        last_point = client;
        return true;
    }
};

struct Image : Row_drag_image {
    int captures = 0, hides = 0;
    POINT at{};
    bool CaptureImage(HDC, const RECT&) override { return ++captures > 0; }
    void ShowAt(POINT p) override { at = p; }
    void MoveTo(POINT p) override { at = p; }
    void Hide() override { ++hides; }
};

class Row_drag : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "Row_drag_test_window";
        ::RegisterClassA(&wc);
        source_hwnd = make(0, 0);
        target_hwnd = make(400, 0);
        plain_hwnd = make(800, 0);
        IVQDragNdrop::register_window(source_hwnd, &source);
        IVQDragNdrop::register_window(target_hwnd, &target);
        source.offered.records = {{1, 10}, {2, 10}};
        select_in_activator(2);
        win32::pump_messages();
    }
    // The focus activator's multiselection: `n` objects, the first of them the focused one.
    void select_in_activator(int n) {
        focus_activator.reset();
        if (n > 0)
            focus_activator.focus_object(&selected[0]);
        for (int i = 1; i < n; ++i) {
            Selected_item also;
            also.object = &selected[i];
            iSelection_set::instance().add(also);
        }
    }
    void TearDown() override {
        focus_activator.reset();
        IVQDragNdrop::unregister_window(source_hwnd);
        IVQDragNdrop::unregister_window(target_hwnd);
        for (HWND h : {source_hwnd, target_hwnd, plain_hwnd})
            ::DestroyWindow(h);
        win32::pump_messages();
    }
    static HWND make(int x, int y) {
        return ::CreateWindowExA(0, "Row_drag_test_window", "", WS_POPUP | WS_VISIBLE, x, y, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    Drag_start_data start() {
        Drag_start_data d{};
        d.source = &source;
        d.start = {30, 40};
        d.image_rect = {10, 30, 200, 45};
        return d;
    }
    // The user moves to (x, y) and releases the button there (or presses Escape, lets it go, then
    // releases the button): nothing stays held for the tests that follow.
    void gesture(int x, int y, bool escape = false, win32::Button button = win32::Button::left) {
        win32::inject_mouse_button(50, 50, button, true);
        win32::pump_messages();
        win32::inject_mouse_move(60, 60);
        win32::inject_mouse_move(x, y);
        if (escape) {
            win32::inject_key(VK_ESCAPE, true);
            win32::inject_key(VK_ESCAPE, false);
        }
        win32::inject_mouse_button(x, y, button, false);
    }

    h_target selected[3];
    Dnd_window source, target;
    HWND source_hwnd{}, target_hwnd{}, plain_hwnd{};
    Image image;
};

TEST_F(Row_drag, a_drop_on_a_window_of_this_instance_pastes) {
    gesture(450, 60);
    Drag_and_drop_tool tool(source_hwnd, &image, nullptr);
    tool.key_down = [](int vk) { return vk == VK_CONTROL; };
    Drag_start_data d = start();
    d.image_source = ::GetDC(nullptr);
    tool.run_drag(d);
    EXPECT_EQ(tool.outcome(), Drag_and_drop_tool::Outcome::pasted_here);
    ::ReleaseDC(nullptr, d.image_source);
    EXPECT_EQ(source.log, (std::vector<std::string>{"put", "start"}));
    EXPECT_EQ(target.log, (std::vector<std::string>{"before", "paste 2", "after"}));
    EXPECT_EQ(target.last_flags, drag_flag_plain_paste | drag_flag_ctrl);
    EXPECT_EQ(target.options_at_paste, 0) << "Ctrl at the release sets the options before the paste";
    EXPECT_EQ(Clipboard_access_on_drag().get(), nullptr) << "the drag clipboard empties with the drag";
    EXPECT_EQ(target.last_point.x, 50) << "client coordinates of the target";
    EXPECT_EQ(d.grab_offset.x, 20);
    EXPECT_EQ(d.grab_offset.y, 10);
    EXPECT_TRUE(d.several_items);
    EXPECT_EQ(tool.last_cursor(), Drag_and_drop_tool::cursor_several_items);
    EXPECT_EQ(image.captures, 1);
    EXPECT_GE(image.hides, 1) << "the picture goes when the drag ends";
    EXPECT_EQ(image.at.x, 450 - 20) << "the picture follows the cursor by the grab offset";
}

// The cursor over a target says "several" by the focus activator's multiselection, whatever the source
// put on the drag; without Ctrl the options stay as the put left them. A source without expressions
// runs none.
TEST_F(Row_drag, the_cursor_counts_the_focus_activators_selection) {
    source.has_expressions = false;
    const struct {
        int selected;
        int cursor;
    } cases[] = {{0, Drag_and_drop_tool::cursor_one_item},
                 {1, Drag_and_drop_tool::cursor_one_item},
                 {3, Drag_and_drop_tool::cursor_several_items}};
    for (const auto& c : cases) {
        select_in_activator(c.selected);
        gesture(450, 60);
        Drag_and_drop_tool tool(source_hwnd, nullptr, nullptr);
        tool.key_down = [](int) { return false; };
        Drag_start_data d = start();
        tool.run_drag(d);
        EXPECT_EQ(d.several_items, c.selected > 1) << c.selected;
        EXPECT_EQ(tool.last_cursor(), c.cursor) << c.selected;
        EXPECT_EQ(target.options_at_paste, 1) << c.selected;
        EXPECT_EQ(source.log.back(), "put") << c.selected;
        win32::pump_messages();
    }
}

TEST_F(Row_drag, a_drag_over_a_window_that_scrolls_scrolls_it_a_step_at_each_move) {
    target.scroll_status = 2;
    gesture(450, 60);
    Drag_and_drop_tool tool(source_hwnd, nullptr, nullptr);
    Drag_start_data d = start();
    tool.run_drag(d);
    EXPECT_EQ(tool.outcome(), Drag_and_drop_tool::Outcome::pasted_here);
    EXPECT_EQ(d.scroll_target, &target);
    EXPECT_EQ(d.scroll_target_window, target_hwnd);
    // The move to (60, 60) is over the source, which does not scroll; the move over the target is.
    EXPECT_EQ(target.scrolls, (std::vector<std::string>{"scroll 2 at 50,60", "step 2 by 1"}));
    EXPECT_TRUE(source.scrolls.empty());
}

TEST_F(Row_drag, a_drag_of_the_right_button_drops_at_its_release) {
    gesture(450, 60, false, win32::Button::right);
    Drag_and_drop_tool tool(source_hwnd, nullptr, nullptr);
    Drag_start_data d = start();
    d.right_button = true;
    d.contract.alternative_paste = true; // what a sheet sets for a drag of the right button
    tool.run_drag(d);
    EXPECT_EQ(tool.outcome(), Drag_and_drop_tool::Outcome::pasted_here);
    EXPECT_EQ(target.log,
              (std::vector<std::string>{"before (alternative)", "paste 2", "after (alternative)"}))
        << "the target hears the source's contract around the paste";
    EXPECT_EQ(target.last_flags & drag_flag_alternative_paste, drag_flag_alternative_paste);
}

TEST_F(Row_drag, drops_that_do_not_land) {
    struct Case {
        const char* name;
        int x;
        bool escape;
        bool target_accepts;
        const char* source_last; // what the source heard last
        Drag_and_drop_tool::Outcome outcome;
        int cursor; // over the last spot
    };
    const Case cases[] = {
        {"a window that takes no rows", 850, false, true, "cancel", Drag_and_drop_tool::Outcome::cancelled,
         0},
        {"nothing under the cursor", 1500, false, true, "cancel", Drag_and_drop_tool::Outcome::cancelled, 0},
        {"escape over a target", 450, true, true, "cancel", Drag_and_drop_tool::Outcome::cancelled, 370},
        {"a target that refuses", 450, false, false, "start", Drag_and_drop_tool::Outcome::refused, 0},
    };
    for (const Case& c : cases) {
        source.log.clear();
        target.log.clear();
        target.accepts = c.target_accepts;
        gesture(c.x, 60, c.escape);
        Drag_and_drop_tool tool(source_hwnd, nullptr, nullptr);
        Drag_start_data d = start();
        tool.run_drag(d);
        EXPECT_EQ(tool.outcome(), c.outcome) << c.name;
        EXPECT_EQ(source.log.back(), c.source_last) << c.name;
        EXPECT_TRUE(target.log.empty()) << c.name << ": nothing pasted";
        EXPECT_EQ(tool.last_cursor(), c.cursor) << c.name << ": 0 is the no-entry cursor";
        EXPECT_EQ(::GetCapture(), nullptr) << c.name;
        win32::pump_messages();
    }
}

TEST_F(Row_drag, a_drop_over_another_instance_sends_the_items_once) {
    std::vector<std::vector<std::uint8_t>> sent;
    Row_drop_peer_query peers(
        [] {
            return std::vector<Row_drop_peer_query::Peer>{{"peer", 7}};
        },
        [&](const Row_drop_peer_query::Peer&, const std::vector<std::uint8_t>& block, DWORD,
            LRESULT& result) {
            sent.push_back(block);
            result = 1;
            return true;
        });
    gesture(1500, 60); // no window of ours there
    Drag_and_drop_tool tool(source_hwnd, nullptr, &peers);
    Drag_start_data d = start();
    tool.run_drag(d);
    EXPECT_EQ(tool.outcome(), Drag_and_drop_tool::Outcome::sent_to_other_instance);
    ASSERT_GE(sent.size(), 2u);
    Drag_item_block question;
    ASSERT_EQ(Drag_item_block::decode(sent.front().data(), sent.front().size(), question),
              Row_drag_block_error::none);
    EXPECT_EQ(question.items, source.offered.records);
    EXPECT_EQ(question.target, 0u) << "the window under that instance's cursor";
    Dropped_items_block dropped;
    ASSERT_EQ(Dropped_items_block::decode(sent.back().data(), sent.back().size(), dropped),
              Row_drag_block_error::none);
    // The dropped block carries the drag clipboard's items in their binary form.
    Clipboard_items_info carried;
    ASSERT_TRUE(Clipboard_items_info::read(dropped.payload.data(), dropped.payload.size(), carried));
    EXPECT_EQ(carried.items, (std::vector<Clipboard_item_record>{{0, 10, 1}, {0, 10, 2}}))
        << "handle and type key of each; state 0: no item of this process lives under them";
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](auto& b) { return b[0] == 4; }), 1);
    peers.settle(std::chrono::seconds(5)); // no round still reading `sent`
}

TEST_F(Row_drag, the_receiving_instance_checks_the_target) {
    Drag_item_block q;
    q.items = {{3, 4}};
    Dropped_items_block d;
    d.payload = Clipboard_items_info::of({{1, 4, 3}}).serialize();
    win32::inject_mouse_move(420, 30);
    win32::pump_messages();
    EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), nullptr), 1);
    EXPECT_EQ(target.remote_asked, q.items);
    const std::vector<std::uint8_t> drop = d.encode();
    EXPECT_EQ(answer_row_drop_request(drop.data(), drop.size(), nullptr), 1);
    EXPECT_EQ(target.remote_items, (std::vector<Clipboard_item_record>{{0, 4, 3}}));
    EXPECT_EQ(target.last_point.x, 20);
    EXPECT_EQ(target.log, (std::vector<std::string>{"before", "after"}));
    target.log.clear();
    d.payload.pop_back();
    const std::vector<std::uint8_t> damaged = d.encode();
    EXPECT_EQ(answer_row_drop_request(damaged.data(), damaged.size(), nullptr), 0);
    EXPECT_TRUE(target.log.empty()) << "a payload cut short reaches no target";

    // Tokens name only windows this instance handed out.
    auto tokens = [&](std::uint32_t t) { return t == 5 ? target_hwnd : nullptr; };
    q.target = 5;
    EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), tokens), 1);
    q.target = 6;
    EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), tokens), 0) << "unknown token";
    q.target = 0;
    win32::inject_mouse_move(850, 30);
    win32::pump_messages();
    EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), tokens), 0)
        << "a window that takes no rows";
    target.accepts = false;
    q.target = 5;
    EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), tokens), 0)
        << "a refusing target";
}

TEST_F(Row_drag, a_group_frame_stands_for_the_window_under_the_cursor_inside_it) {
    // A window holding a group frame over two children: only the one on the right takes drops.
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, "Row_drag_test_window", "", WS_POPUP | WS_VISIBLE, CRect(0, 300, 600, 500),
                                nullptr, 0));
    CVQGroupFrameCtrl group;
    ASSERT_TRUE(group.Create("Gruppo", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 200), &holder, 1));
    const HWND left = ::CreateWindowExA(0, "Row_drag_test_window", "", WS_CHILD | WS_VISIBLE, 20, 20, 200,
                                        150, holder.GetSafeHwnd(), nullptr, nullptr, nullptr);
    const HWND right = ::CreateWindowExA(0, "Row_drag_test_window", "", WS_CHILD | WS_VISIBLE, 300, 20, 250,
                                         150, holder.GetSafeHwnd(), nullptr, nullptr, nullptr);
    Dnd_window inner;
    IVQDragNdrop::register_window(right, &inner);
    win32::pump_messages();

    Drag_item_block q;
    q.items = {{8, 9}};
    q.target = 5;
    auto tokens = [&](std::uint32_t t) { return t == 5 ? group.GetSafeHwnd() : nullptr; };
    struct Case {
        const char* name;
        int x, y;
        LRESULT answer;
    };
    const Case cases[] = {
        {"over the drop target inside the group", 340, 360, 1},
        {"over the child that takes no drops", 60, 360, 0},
        {"inside the group beside both children", 260, 480, 0},
    };
    for (const Case& c : cases) {
        inner.remote_asked.clear();
        win32::inject_mouse_move(c.x, c.y);
        win32::pump_messages();
        HWND answered = nullptr;
        EXPECT_EQ(answer_row_drop_request(q.encode().data(), q.encode().size(), tokens, &answered), c.answer)
            << c.name;
        EXPECT_EQ(answered, c.answer != 0 ? right : nullptr) << c.name;
        EXPECT_EQ(inner.remote_asked.empty(), c.answer == 0) << c.name;
    }
    Dropped_items_block d;
    d.target = 5;
    d.payload = Clipboard_items_info::of({{1, 9, 8}}).serialize();
    win32::inject_mouse_move(340, 360);
    win32::pump_messages();
    const std::vector<std::uint8_t> drop = d.encode();
    EXPECT_EQ(answer_row_drop_request(drop.data(), drop.size(), tokens), 1);
    EXPECT_EQ(inner.remote_items.size(), 1u);
    EXPECT_EQ(inner.last_point.x, 40) << "the cursor in the client coordinates of the window inside";
    EXPECT_EQ(inner.last_point.y, 40);

    IVQDragNdrop::unregister_window(right);
    ::DestroyWindow(left);
    ::DestroyWindow(right);
    group.DestroyWindow();
    holder.DestroyWindow();
}

} // namespace
