// Delayed tooltips by id: each shows at the first idle pass after its delay, right across the tick
// counter's wrap; registering an id again re-times it and keeps its text; closing an id takes only its
// tooltip away; of two due together the earlier-registered ends up on screen.
#include "shell/Tooltip_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hint_text(const Tooltip_list& tips) {
    char buf[128] = {};
    ::GetWindowTextA(tips.hint(), buf, sizeof buf);
    return buf;
}

TEST(Tooltip_list, ShowsByIdOnceDueAcrossTheTickWrap) {
    // Starting just before the counter wraps.
    for (const DWORD start : {DWORD{1000}, DWORD{0xFFFFFF00}}) {
        DWORD now = start;
        Tooltip_list tips;
        tips.set_clock([&] { return now; });
        tips.show(9102, 500, POINT{10, 10}, "cell");
        now += 499;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 0u) << start;
        // Again before it showed: later, and still its first text.
        tips.show(9102, 300, POINT{90, 90}, "other");
        EXPECT_EQ(tips.size(), 1u);
        now += 299;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 0u) << start;
        now += 1;
        tips.process();
        EXPECT_EQ(tips.shown_count(), 1u) << start;
        EXPECT_EQ(hint_text(tips), "cell");
        EXPECT_TRUE(::IsWindowVisible(tips.hint()));
    }
}

TEST(Tooltip_list, CloseTakesOnlyItsIdAndTheEarlierOfTwoDueStaysOnScreen) {
    DWORD now = 0;
    Tooltip_list tips;
    tips.set_clock([&] { return now; });
    tips.show(1, 100, POINT{0, 0}, "first");
    tips.show(2, 100, POINT{0, 0}, "second");
    now = 200;
    tips.process();
    EXPECT_EQ(tips.shown_count(), 2u);
    EXPECT_EQ(tips.hint_id(), 1);
    EXPECT_EQ(hint_text(tips), "first");
    tips.close(7); // not registered
    tips.close(2); // registered, not on screen
    EXPECT_EQ(tips.size(), 1u);
    EXPECT_TRUE(::IsWindowVisible(tips.hint()));
    tips.close(1);
    EXPECT_EQ(tips.size(), 0u);
    EXPECT_FALSE(::IsWindowVisible(tips.hint()));
}

} // namespace
