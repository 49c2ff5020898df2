// The sheet's own scroll bars: where the arrows, track and thumb lie for a position and page, what a
// press on each part scrolls, and the thumb following a drag.
#include "sheet_view/Sheet_scroll_bar.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

struct Holder : Scrollbar_holder {
    std::int32_t position = 0, page = 10000;
    std::vector<std::tuple<int, int, std::int32_t>> scrolled; // bar, action, value
    int invalidated = 0;
    std::int32_t get_position(int) const override { return position; }
    std::int32_t get_page(int) const override { return page; }
    void scroll_bar_by(int bar, int action, std::int32_t value) override {
        scrolled.emplace_back(bar, action, value);
        if (action != 0)
            position = value;
    }
    void invalidate_bar(int) override { ++invalidated; }
};

// A vertical bar 17 wide and 217 high: arrows 0..17 and 200..217, a track of 183 between them.
class Bar : public ::testing::Test {
protected:
    void SetUp() override { bar.set_rect(RECT{0, 0, 17, 217}); }
    Holder holder;
    Sheet_scroll_bar bar{holder, 101010, Sheet_scroll_bar::vertical};
};

TEST_F(Bar, TheThumbShowsThePageAtItsPosition) {
    struct Case {
        std::int32_t position, page;
        LONG top, bottom;
    };
    const Case cases[] = {
        {0, 5000, 17, 108},     // half the track, at its start
        {5000, 5000, 109, 200}, // the last position puts the thumb at the track's end
        {2500, 5000, 63, 154},  // between
        {0, 10, 17, 25},        // never thinner than the minimum
        {9990, 10, 192, 200},   // and still reaching the end
    };
    for (const Case& c : cases) {
        holder.position = c.position;
        holder.page = c.page;
        const RECT t = bar.thumb_rect();
        EXPECT_EQ(t.top, c.top) << c.position << "/" << c.page;
        EXPECT_EQ(t.bottom, c.bottom) << c.position << "/" << c.page;
        EXPECT_EQ(t.left, 0);
        EXPECT_EQ(t.right, 17);
    }
    holder.page = 10000;
    EXPECT_FALSE(bar.is_enabled());
    const RECT none = bar.thumb_rect();
    EXPECT_EQ(none.bottom - none.top, 0) << "nothing to scroll: no thumb";
}

TEST_F(Bar, APressScrollsByTheLineOrThePageOfTheZoneItLandsOn) {
    holder.position = 2500;
    holder.page = 5000; // thumb 63..154
    using S = Sheet_scroll_bar;
    struct Case {
        POINT at;
        S::Zone zone;
        int action;
        std::int32_t value;
    };
    const Case cases[] = {
        {{8, 5}, S::arrow_back, 0, -17},
        {{8, 210}, S::arrow_forward, 0, 17},
        {{8, 30}, S::page_back, 0, -400},
        {{8, 170}, S::page_forward, 0, 400},
    };
    for (const Case& c : cases) {
        holder.scrolled.clear();
        EXPECT_EQ(bar.hit(c.at), c.zone);
        ASSERT_TRUE(bar.on_button_down(c.at, 17, 400));
        bar.on_button_up();
        ASSERT_EQ(holder.scrolled.size(), 1u) << c.at.y;
        EXPECT_EQ(holder.scrolled[0], std::make_tuple(101010, c.action, c.value)) << c.at.y;
    }
    EXPECT_EQ(bar.hit(POINT{8, 100}), S::thumb);
    EXPECT_EQ(bar.hit(POINT{20, 100}), S::none) << "beside the bar";
    EXPECT_FALSE(bar.on_button_down(POINT{20, 100}, 17, 400));
    bar.set_visible(false);
    EXPECT_FALSE(bar.on_button_down(POINT{8, 5}, 17, 400)) << "a hidden bar takes nothing";
    bar.set_visible(true);
    holder.page = 10000;
    holder.scrolled.clear();
    EXPECT_TRUE(bar.on_button_down(POINT{8, 5}, 17, 400)) << "the press lands on a disabled bar";
    EXPECT_TRUE(holder.scrolled.empty()) << "and scrolls nothing";
}

TEST_F(Bar, TheDraggedThumbFollowsTheMouseWithinTheTrack) {
    holder.position = 0;
    holder.page = 5000; // thumb 17..108, room 92
    ASSERT_TRUE(bar.on_button_down(POINT{8, 20}, 17, 400));
    EXPECT_TRUE(bar.is_pressed());
    EXPECT_TRUE(holder.scrolled.empty()) << "taking the thumb scrolls nothing";
    bar.on_mouse_move(POINT{8, 20 + 46});
    EXPECT_EQ(holder.position, 2500);
    EXPECT_EQ(bar.thumb_rect().top, 63) << "the thumb is where the mouse took it";
    bar.on_mouse_move(POINT{8, 400});
    EXPECT_EQ(holder.position, 5000) << "the last position, not beyond";
    bar.on_mouse_move(POINT{8, -50});
    EXPECT_EQ(holder.position, 0);
    bar.on_button_up();
    EXPECT_FALSE(bar.is_pressed());
    const auto calls = holder.scrolled.size();
    bar.on_mouse_move(POINT{8, 100});
    EXPECT_EQ(holder.scrolled.size(), calls) << "a move after the release drags nothing";
}

TEST(SheetScrollBars, RowsDraggedNearAnEdgeScrollThatWayWhileThereIsMoreToSee) {
    Holder rows, columns;
    Sheet_scroll_bar vertical(rows, 101010, Sheet_scroll_bar::vertical);
    Sheet_scroll_bar horizontal(columns, 202020, Sheet_scroll_bar::horizontal);
    // A 300 x 200 frame: the bars at its right and bottom edges.
    vertical.set_rect(RECT{283, 0, 300, 183});
    horizontal.set_rect(RECT{0, 183, 283, 200});
    rows.position = 2000;
    rows.page = 5000;
    columns.position = 0;
    columns.page = 8000;
    struct Case {
        POINT at;
        int zone;
    };
    using S = Sheet_scroll_bar;
    const Case cases[] = {
        {{100, 20}, S::scroll_up},     {{100, 21}, S::scroll_none}, // 21 pixels down is outside
        {{100, 163}, S::scroll_down},  {{100, 162}, S::scroll_none},
        {{5, 100}, S::scroll_none}, // nothing to the left
        {{270, 100}, S::scroll_right}, {{140, 100}, S::scroll_none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::autoscroll_zone(vertical, horizontal, c.at), c.zone) << c.at.x << "," << c.at.y;
    rows.position = 0;
    EXPECT_EQ(S::autoscroll_zone(vertical, horizontal, POINT{100, 5}), S::scroll_none)
        << "at the top already";
    rows.position = 5000;
    EXPECT_EQ(S::autoscroll_zone(vertical, horizontal, POINT{100, 170}), S::scroll_none)
        << "at the end already";
    columns.position = 2000;
    EXPECT_EQ(S::autoscroll_zone(vertical, horizontal, POINT{5, 100}), S::scroll_left);
}

} // namespace
