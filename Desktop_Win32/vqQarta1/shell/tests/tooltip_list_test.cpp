// Delayed tooltips by id: each shows at the first idle pass after its delay, right across the tick
// counter's wrap; registering an id again re-times it and keeps its text; closing an id takes only its
// tooltip away; of two due together the earlier-registered takes the shared bubble last; the animator
// shows the bubble and hides it once its tooltip is closed.
#include "shell/Tooltip_list.h"

#include "assistance/tests/centre_fixture.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/qThread.h"

#include "qvm_os/qvm_tss.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(Tooltip_list, ShowsByIdOnceDueAcrossTheTickWrap) {
    // Starting just before the counter wraps.
    for (const DWORD start : {DWORD{1000}, DWORD{0xFFFFFF00}}) {
        DWORD now = start;
        Tooltip_list tips;
        tips.set_clock([&] { return now; });
        EXPECT_EQ(tips.show(9102, 500, 10, 10, "cell"), start + 500);
        now += 499;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 0u) << start;
        // Again before it showed: later, and still its first text and place.
        tips.show(9102, 300, 90, 90, "other");
        ASSERT_EQ(tips.size(), 1u);
        now += 299;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 0u) << start;
        now += 1;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 1u) << start;
        ASSERT_NE(tips.host_frame(), nullptr);
        EXPECT_EQ(tips.host_frame()->caption(), "cell");
        EXPECT_TRUE(tips.host_frame()->is_current_job(tips.records()[0].job.get()));
        // Registering a shown id again changes nothing on screen.
        tips.show(9102, 0, 5, 5, "again");
        now += 1000;
        tips.process();
        EXPECT_EQ(tips.host_frame()->caption(), "cell");
    }
}

// The idle pass that shows a tooltip comes only after a message: a tooltip due while none comes (the
// pointer resting still) has a thread timer bring one, and the timer goes once nothing waits.
TEST(Tooltip_list, ATooltipDueWhileNoMessageComesWakesTheLoop) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    Tooltip_list tips;
    tips.show(7, 20, 0, 0, "quiet");
    const UINT_PTR timer = tips.wake_timer();
    ASSERT_NE(timer, 0u);
    bool woke = false;
    for (int i = 0; i < 500 && !woke; ++i) {
        if (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            woke = m.hwnd == nullptr && m.wParam == timer;
        else
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(woke) << "no message came when the tooltip was due";
    tips.process();
    EXPECT_EQ(tips.shown_count(), 1u);
    EXPECT_EQ(tips.wake_timer(), 0u) << "nothing waits any more";
    // Closed before it was due: the timer goes with it.
    tips.show(8, 5000, 0, 0, "later");
    EXPECT_NE(tips.wake_timer(), 0u);
    tips.close(8);
    EXPECT_EQ(tips.wake_timer(), 0u);
}

TEST(Tooltip_list, CloseTakesOnlyItsIdAndTheEarlierOfTwoDueTakesTheBubbleLast) {
    DWORD now = 0;
    Tooltip_list tips;
    tips.set_clock([&] { return now; });
    tips.show(1, 100, 0, 0, "first");
    tips.show(2, 100, 0, 0, "second");
    now = 200;
    tips.process();
    ASSERT_EQ(tips.shown_count(), 2u);
    const auto first = tips.records()[0].job, second = tips.records()[1].job;
    EXPECT_TRUE(tips.host_frame()->is_current_job(first.get())) << "the newest is shown first";
    EXPECT_EQ(tips.host_frame()->caption(), "first");
    tips.close(7); // not registered
    EXPECT_EQ(tips.size(), 2u);
    tips.close(2);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_TRUE(second->is_closed());
    EXPECT_FALSE(first->is_closed());
    tips.show(3, 100, 0, 0, "third");
    tips.hide_all();
    EXPECT_EQ(tips.size(), 0u);
    EXPECT_TRUE(first->is_closed());
}

class Tooltip_on_screen : public Centre_fixture {
protected:
    Tooltip_on_screen() : Centre_fixture("tooltip test") {}
    void TearDown() override {
        tips.hide_all();
        Centre_fixture::TearDown();
    }
    template <class F> bool idle_until(F done) {
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            if (!centre.on_idle())
                std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    Tooltip_list tips;
};

TEST_F(Tooltip_on_screen, TheAnimatorShowsTheBubbleAndHidesItOnceClosed) {
    ASSERT_TRUE(centre.ensure_animator_thread());
    tips.show(9102, 0, 200, 200, "Durata: 5 giorni");
    tips.process();
    ASSERT_NE(tips.host_frame(), nullptr);
    // The animator shows it; this thread places the window when it next looks at its queue.
    const HWND bubble = tips.host_frame()->hwnd();
    ASSERT_TRUE(idle_until([&] { return tips.host_frame()->shown() && ::IsWindowVisible(bubble); }));
    tips.close(9102);
    EXPECT_TRUE(idle_until([&] { return !tips.host_frame()->shown() && !::IsWindowVisible(bubble); }));
}

} // namespace
