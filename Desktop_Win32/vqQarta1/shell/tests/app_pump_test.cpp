// The message pump and the filter in front of it.
#include "assistance/User_assistance_center.h"
#include "controls/CPushButton.h"
#include "shell/CRureVevApp.h"
#include "shell/Tooltip_list.h"
#include "shell/app_pump.h"
#include "shell/kick_idle.h"

#include <gtest/gtest.h>

namespace {

int dispatched_kick_idle = 0;
int dispatched_other = 0;

LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kick_idle_message)
        ++dispatched_kick_idle;
    else if (msg == WM_APP + 1 || msg == WM_SETTINGCHANGE)
        ++dispatched_other;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class Pump : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = counting_proc;
        wc.lpszClassName = "app_pump_test";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "app_pump_test", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(hwnd, nullptr);
        dispatched_kick_idle = dispatched_other = 0;
    }
    void TearDown() override { DestroyWindow(hwnd); }
    CRureVevApp app;
    HWND hwnd = nullptr;
};

} // namespace

TEST_F(Pump, KickIdleIsTakenButNeverDispatched) {
    PostMessageA(hwnd, kick_idle_message, 0, 0);
    PostMessageA(hwnd, WM_APP + 1, 0, 0);
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_EQ(dispatched_kick_idle, 0);
    EXPECT_EQ(dispatched_other, 1);
    PostQuitMessage(0);
    EXPECT_FALSE(app.PumpMessage());
}

TEST_F(Pump, SystemBroadcastsNeverReachAWindow) {
    for (UINT m : {UINT(WM_SETTINGCHANGE), UINT(WM_DEVICECHANGE)}) {
        MSG msg{hwnd, m, 0, 0, 0, {}};
        EXPECT_TRUE(app.PreTranslateMessage(&msg));
    }
    PostMessageA(hwnd, WM_SETTINGCHANGE, 0, 0);
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_EQ(dispatched_other, 0);
}

TEST_F(Pump, TooltipsCloseOnlyWhenTheMouseReallyMoves) {
    Tooltip_list& tips = Tooltip_list::instance();
    tips.hide_all();
    const int before = tips.hide_count();
    MSG move{hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 50), 0, {}};
    tips.show(1, 1000, 0, 0, "a");
    EXPECT_FALSE(app.PreTranslateMessage(&move));
    EXPECT_EQ(tips.hide_count(), before + 1);
    tips.show(2, 1000, 0, 0, "b");
    EXPECT_FALSE(app.PreTranslateMessage(&move)); // same point: stays
    EXPECT_EQ(tips.size(), 1u);
    EXPECT_EQ(last_mouse_position.x, 40);
    EXPECT_EQ(last_mouse_position.y, 50);
    // Negative client coordinates come as signed halves.
    MSG left{hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 7), 0, {}};
    app.PreTranslateMessage(&left);
    EXPECT_EQ(last_mouse_position.x, -3);
    EXPECT_EQ(tips.size(), 0u);
}

TEST_F(Pump, LessonPlaybackSeesInputFirst) {
    User_assistance::User_assistance_center centre;
    Asr_queue_reader animator(assistance_messages(), asr::animator); // stands for the animator thread
    animator.attach();
    // The lesson expects a click on a control; a click elsewhere is told to the animator and still
    // reaches its window (the lesson's keyboard filter comes after the playback filter). The filter sees
    // messages only while an assistance thread handles a message or a script's reply is on its way.
    centre.carry_out(*std::make_unique<User_assistance::Asr_target_and_action_message>(4711, WM_LBUTTONUP));
    struct Case {
        int busy;
        bool reply_pending;
        bool filtered;
    };
    for (const Case c : {Case{0, false, false}, Case{1, false, true}, Case{0, true, true}}) {
        centre.m_busy = c.busy;
        centre.m_bReplyPending = c.reply_pending;
        Asr_message_ptr seen;
        MSG up{hwnd, WM_LBUTTONUP, 0, 0, 0, {}};
        centre.m_bAnimationRunning = true;
        EXPECT_FALSE(app.PreTranslateMessage(&up));
        centre.m_bAnimationRunning = false;
        EXPECT_EQ(animator.take(seen, asr::other_window_clicked, asr::other_window_clicked),
                  c.filtered ? asr::found : asr::nothing)
            << c.busy << " " << c.reply_pending;
    }
    centre.m_busy = 0;
    centre.m_bReplyPending = false;
    MSG key{hwnd, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(app.PreTranslateMessage(&key));
}

// While recording runs, the program's message filter shows every click to the recording first: a
// press on a push button becomes a lesson step, and the press still goes on to the button.
TEST_F(Pump, RecordingSeesTheClicksBeforeTheirWindows) {
    User_assistance::User_assistance_center centre;
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "lesson", WS_POPUP | WS_VISIBLE, 30, 30, 200, 100, nullptr, nullptr));
    CPushButton button;
    ASSERT_TRUE(button.Create("OK", WS_VISIBLE, RECT{10, 10, 90, 34}, &host, 421));
    MSG press{button.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
    EXPECT_FALSE(app.PreTranslateMessage(&press));
    EXPECT_EQ(centre.recorded_step(), "") << "nothing is recorded before recording starts";
    ASSERT_TRUE(centre.start_recording(User_assistance::User_assistance_center::record_push_buttons));
    EXPECT_FALSE(app.PreTranslateMessage(&press));
    EXPECT_EQ(centre.recorded_step(), "system.LessonStepPushButton(421, \"\", \"\")");
    centre.stop_recording();
    button.DestroyWindow();
    host.DestroyWindow();
}

TEST(HotKeys, CodesAndTheirActions) {
    using shell::detail::Hot_key;
    using shell::detail::hot_key_code;
    using shell::detail::hot_key_of;
    struct Case {
        int vk;
        bool ctrl, shift;
        Hot_key expected;
    };
    const Case cases[] = {
        {'F', true, true, Hot_key::find_in_scripts},
        {VK_F4, true, true, Hot_key::clear_dead_locks_mode1},
        {VK_F5, true, true, Hot_key::clear_dead_locks_mode0},
        {VK_F6, true, true, Hot_key::clear_table_info},
        {VK_F4, true, false, Hot_key::none},
        {'F', false, true, Hot_key::none},
        {VK_F7, true, true, Hot_key::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hot_key_of(hot_key_code(c.vk, c.ctrl, c.shift)), c.expected) << c.vk;
}

// A tooltip asked for where the pointer rests goes once the pointer leaves that window, also for a
// place whose moves the program never sees; one asked for elsewhere (for a key) stays.
TEST_F(Pump, ATooltipWhereThePointerRestsGoesWhenThePointerLeavesItsWindow) {
    Tooltip_list& tips = Tooltip_list::instance();
    tips.hide_all();
    HWND chart = CreateWindowExA(0, "app_pump_test", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(chart, nullptr);
    const auto pump = [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!app.PreTranslateMessage(&msg))
                DispatchMessageA(&msg);
    };
    SetCursorPos(150, 140);
    pump();
    tips.show(1, 0, 150, 140, "on the link");
    tips.show(2, 0, 20, 20, "for a key");
    tips.process();
    ASSERT_EQ(tips.shown_count(), 2u);
    const auto on_the_link = tips.records()[0].job;
    tips.pointer_left(hwnd); // another window's leave
    EXPECT_EQ(tips.size(), 2u);
    SetCursorPos(5, 5); // off every window of the program
    pump();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_TRUE(on_the_link->is_closed()) << "the pointer's tip went from the screen";
    EXPECT_EQ(tips.records()[0].id, 2);
    tips.close(2);
    DestroyWindow(chart);
}
