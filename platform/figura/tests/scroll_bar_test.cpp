// The library's scroll bar: where the arrows, track and thumb lie for a position and page, what a press
// on each part asks its holder to scroll (always an absolute position), the thumb following a drag,
// the bar's place in its holder's frame, and the edges that scroll while something is dragged.
#include "figura/Scrollbar.h"
#include "win32/tests/offscreen.h"
#include "win32/tests/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <tuple>
#include <vector>

namespace {

struct Scroll_holder : IScrollbar_holder {
    long position = 0, page = 10000;
    RECT frame{0, 0, 0, 0};
    std::vector<std::tuple<long, long, long>> scrolled; // bar, mode, amount
    std::vector<long> invalidated;
    long GetScrollPosition(long) override { return position; }
    long GetScrollPage(long) override { return page; }
    long Scroll(long id, long mode, long amount) override {
        scrolled.emplace_back(id, mode, amount);
        if (mode == scroll_mode::absolute)
            position = amount;
        return 0;
    }
    void RedrawScrollbar(long, bool) override {}
    void GetScrollbarFrame(RECT& rect, long) override { rect = frame; }
    void InvalidateScrollbar(long id) override { invalidated.push_back(id); }
    void end_scroll(long id) override { ended.push_back(id); }
    std::vector<long> ended;
};

// A vertical bar 17 wide and 217 high: arrows 0..17 and 200..217, a track of 183 between them.
class Bar : public ::testing::Test {
protected:
    void SetUp() override { bar.set_rect(RECT{0, 0, 17, 217}); }
    Scroll_holder holder;
    Scrollbar bar{&holder, 101010, Scrollbar::vertical};
};

TEST_F(Bar, TheThumbShowsThePageAtItsPosition) {
    struct Case {
        long position, page;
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
    EXPECT_FALSE(bar.IsEnabled());
    const RECT none = bar.thumb_rect();
    EXPECT_EQ(none.bottom - none.top, 0) << "nothing to scroll: no thumb";
    holder.page = 5000;
    holder.position = 0;
    bar.set_slider_margins(10, 20);
    EXPECT_EQ(bar.get_slider_area_rect().top, 27);
    EXPECT_EQ(bar.get_slider_area_rect().bottom, 180);
    EXPECT_EQ(bar.thumb_rect().top, 27) << "the thumb runs inside the margins";
}

TEST_F(Bar, APressAsksForAnAbsolutePositionAndItsReleaseEndsTheScroll) {
    holder.page = 2000; // thumb 36 high
    using S = Scrollbar;
    struct Case {
        long position;
        POINT at;
        S::Zone zone;
        long to;
    };
    const Case cases[] = {
        {2500, {8, 5}, S::arrow_back, 2400}, // a twentieth of the page
        {2500, {8, 210}, S::arrow_forward, 2600}, {2500, {8, 30}, S::page_back, 500}, // a whole page
        {2500, {8, 150}, S::page_forward, 4500},  {50, {8, 5}, S::arrow_back, 0}, // never before the start
        {7950, {8, 210}, S::arrow_forward, 8000}, // nor past the last position
        {7000, {8, 190}, S::page_forward, 8000},
    };
    for (const Case& c : cases) {
        holder.position = c.position;
        holder.scrolled.clear();
        holder.invalidated.clear();
        holder.ended.clear();
        EXPECT_EQ(bar.hit(c.at), c.zone) << c.position << " at " << c.at.y;
        ASSERT_TRUE(bar.OnLButtonDown(0, c.at.x, c.at.y));
        EXPECT_TRUE(holder.ended.empty()) << "the scroll ends when the button comes up";
        bar.OnLButtonUp(0, c.at.x, c.at.y);
        EXPECT_EQ(holder.ended, std::vector<long>{101010}) << c.at.y;
        bar.OnLButtonUp(0, c.at.x, c.at.y);
        EXPECT_EQ(holder.ended.size(), 1u) << "a second release ends nothing";
        ASSERT_EQ(holder.scrolled.size(), 1u) << c.at.y;
        EXPECT_EQ(holder.scrolled[0], std::make_tuple(101010L, long{scroll_mode::absolute}, c.to)) << c.at.y;
        ASSERT_FALSE(holder.invalidated.empty());
        EXPECT_EQ(holder.invalidated.front(), 101010);
    }
    EXPECT_EQ(bar.hit(POINT{20, 100}), S::none) << "beside the bar";
    EXPECT_FALSE(bar.OnLButtonDown(0, 20, 100));
    bar.set_visible(false);
    EXPECT_FALSE(bar.OnLButtonDown(0, 8, 5)) << "a hidden bar takes nothing";
    bar.set_visible(true);
    holder.page = 10000;
    holder.scrolled.clear();
    EXPECT_TRUE(bar.OnLButtonDown(0, 8, 5)) << "the press lands on a disabled bar";
    EXPECT_TRUE(holder.scrolled.empty()) << "and scrolls nothing";
}

TEST_F(Bar, TheDraggedThumbFollowsTheMouseWithinTheTrack) {
    holder.position = 0;
    holder.page = 5000; // thumb 17..108, room 92
    ASSERT_TRUE(bar.OnLButtonDown(0, 8, 20));
    EXPECT_TRUE(bar.is_pressed());
    EXPECT_TRUE(holder.scrolled.empty()) << "taking the thumb scrolls nothing";
    bar.OnMouseMove(0, 8, 20 + 46);
    EXPECT_EQ(holder.position, 2500);
    EXPECT_EQ(bar.thumb_rect().top, 63) << "the thumb is where the mouse took it";
    bar.OnMouseMove(0, 8, 400);
    EXPECT_EQ(holder.position, 5000) << "the last position, not beyond";
    bar.OnMouseMove(0, 8, -50);
    EXPECT_EQ(holder.position, 0);
    bar.OnLButtonUp(0, 8, -50);
    EXPECT_FALSE(bar.is_pressed());
    const auto calls = holder.scrolled.size();
    bar.OnMouseMove(0, 8, 100);
    EXPECT_EQ(holder.scrolled.size(), calls) << "a move after the release drags nothing";
}

TEST(ScrollBarPlace, WithoutARectOfItsOwnABarTakesItsEdgeOfTheHoldersFrame) {
    Scroll_holder holder;
    holder.frame = RECT{0, 0, 300, 200};
    const Scrollbar vertical(&holder, 101010, true);
    const Scrollbar horizontal(&holder, 202020, false);
    const RECT v = vertical.get_rect();
    const RECT h = horizontal.get_rect();
    EXPECT_EQ(std::make_tuple(v.left, v.top, v.right, v.bottom), std::make_tuple(283L, 0L, 300L, 183L));
    EXPECT_EQ(std::make_tuple(h.left, h.top, h.right, h.bottom), std::make_tuple(0L, 183L, 283L, 200L));
    holder.frame = RECT{0, 0, 10, 10};
    EXPECT_LE(vertical.get_rect().left, vertical.get_rect().right) << "a frame thinner than a bar";
}

TEST(ScrollBarPlace, DraggedRowsNearAnEdgeScrollThatWayWhileThereIsMoreToSee) {
    Scroll_holder rows, columns;
    Scrollbar vertical(&rows, 101010, Scrollbar::vertical);
    Scrollbar horizontal(&columns, 202020, Scrollbar::horizontal);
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
    using S = Scrollbar;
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

// The bar as the wheel's highlight shows it: at rest, half lit while it fades, and fully lit with the
// outline the animation draws around the bar under the pointer.
TEST_F(Bar, AtRestHalfLitAndLitWithItsOutline) {
    holder.position = 2500;
    holder.page = 3000;
    constexpr int step = 27, width = 3 * step, height = 217;
    const win32_test::Offscreen surface{width, height};
    HDC dc = surface.dc();
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const struct {
        std::uint8_t state;
        bool outline;
    } looks[] = {{Scrollbar::normal_state, false}, {64, false}, {0, true}};
    std::vector<RECT> thumbs;
    int left = 0;
    for (const auto& look : looks) {
        bar.set_rect(RECT{left, 0, left + Scrollbar::thickness, height});
        bar.set_state(look.state);
        bar.set_drawing_with_outline(look.outline);
        bar.draw(dc);
        thumbs.push_back(bar.thumb_rect());
        left += step;
    }
    const std::string produced = ::testing::TempDir() + "scroll_bar_lit.png";
    ASSERT_TRUE(win32::detail::save_dc_png(dc, produced.c_str()));
    const ctltest::Picture picture(produced);
    ASSERT_TRUE(picture.ok());

    const COLORREF face = GetSysColor(COLOR_BTNFACE), highlight = RGB(70, 130, 220);
    const auto lighter = [](COLORREF a, COLORREF b) {
        return GetRValue(a) + GetGValue(a) + GetBValue(a) > GetRValue(b) + GetGValue(b) + GetBValue(b);
    };
    const auto between = [](int v, int a, int b) { return v > std::min(a, b) && v < std::max(a, b); };
    left = 0;
    for (std::size_t k = 0; k < 3; ++k, left += step) {
        SCOPED_TRACE(k);
        const RECT& t = thumbs[k];
        const int mid_x = left + Scrollbar::thickness / 2;
        // The thumb where the position and page put it, in the track lighter than the buttons.
        ASSERT_GT(t.top, Scrollbar::thickness + 4);
        ASSERT_LT(t.bottom, height - Scrollbar::thickness - 4);
        const COLORREF track = picture.at(mid_x, (Scrollbar::thickness + t.top) / 2);
        EXPECT_TRUE(lighter(track, face)) << "the track";
        EXPECT_EQ(picture.at(mid_x, (t.bottom + height - Scrollbar::thickness) / 2), track)
            << "the track after the thumb";
        EXPECT_NE(picture.at(mid_x, t.top + 4), track) << "the thumb begins where it lies";
        // Both arrows drawn on their buttons.
        int arrow_ink = 0;
        for (const int y0 : {0, height - Scrollbar::thickness})
            for (int y = y0 + 3; y < y0 + Scrollbar::thickness - 3; ++y)
                for (int x = left + 3; x < left + Scrollbar::thickness - 3; ++x)
                    arrow_ink += GetRValue(picture.at(x, y)) < 80 ? 1 : 0;
        EXPECT_GT(arrow_ink, 10) << "the arrows";
        // The thumb's middle: the face at rest, half way to the highlight while fading, the highlight lit.
        const COLORREF middle = picture.at(mid_x, (t.top + t.bottom) / 2);
        if (k == 0) {
            EXPECT_EQ(middle, face) << "at rest";
        } else if (k == 1) {
            EXPECT_TRUE(between(GetRValue(middle), GetRValue(face), GetRValue(highlight)) &&
                        between(GetBValue(middle), GetBValue(face), GetBValue(highlight)) &&
                        between(GetGValue(middle), GetGValue(face), GetGValue(highlight)))
                << "half lit";
        } else {
            EXPECT_EQ(middle, highlight) << "lit";
        }
        // The outline: black round the whole bar only where it is drawn with one.
        const bool outlined = looks[k].outline;
        const int mid_y = (Scrollbar::thickness + t.top) / 2;
        for (const POINT p : {POINT{left, mid_y}, POINT{left + Scrollbar::thickness - 1, mid_y},
                              POINT{mid_x, 0}, POINT{mid_x, height - 1}})
            EXPECT_EQ(picture.at(p) == RGB(0, 0, 0), outlined) << "the outline at " << p.x << "," << p.y;
    }
}

} // namespace
