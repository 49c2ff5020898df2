#include "sheet_presenter/Column_animator.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<Column_animator::Header> headers(int n, std::int32_t width = 1000) {
    std::vector<Column_animator::Header> out;
    for (int i = 0; i < n; ++i)
        out.push_back({i * width, width});
    return out;
}

// The headers shown at the first n of the 120 places.
std::vector<int> first_places(const Column_animator& a, int n) {
    return {a.place_map().begin(), a.place_map().begin() + n};
}

TEST(Column_animator, HeadersTheImagePassesSlideAndSlideBack) {
    Column_animator a;
    std::vector<std::pair<int, int>> swaps;
    a.begin_drag(0, headers(5), 500, [&](int x, int y) {
        swaps.emplace_back(x, y);
        return true;
    });
    EXPECT_FALSE(a.on_drag(900)) << "still over its own place";
    EXPECT_TRUE(a.on_drag(2600)) << "past the middle of the third header";
    EXPECT_EQ(swaps, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(a.current_place(), 2);
    EXPECT_EQ(first_places(a, 5), (std::vector<int>{1, 2, 0, 3, 4}));
    ASSERT_NE(a.job_at(1), nullptr);
    EXPECT_EQ(a.job_at(1)->target_x, 1000.0) << "the third header slides one image width left";
    EXPECT_EQ(a.running_jobs(), 2);

    EXPECT_TRUE(a.on_drag(1400)) << "back before the middle of the second place";
    EXPECT_EQ(a.current_place(), 1);
    EXPECT_EQ(a.running_jobs(), 2) << "the sliding header turns back instead of a new job";
    ASSERT_NE(a.job_at(2), nullptr);
    EXPECT_TRUE(a.job_at(2)->reversed);
    EXPECT_EQ(first_places(a, 5), (std::vector<int>{1, 0, 2, 3, 4}));
}

// With the sheet's hit test the column under the probe is the one the sheet answers at the cursor's
// height: off the sheet (-1) nothing moves, and the middle is that column's own.
TEST(Column_animator, TheProbesColumnComesFromTheSheetsHitTest) {
    Column_animator a;
    std::vector<std::pair<int, int>> asked;
    a.set_column_hit([&](std::int32_t x, std::int32_t y, std::int32_t& left, std::int32_t& right) {
        asked.emplace_back(x, y);
        if (y < 0)
            return -1;
        // Columns of 1000, 3000 and 1000 across.
        const std::int32_t starts[] = {0, 1000, 4000, 5000};
        for (int c = 0; c < 3; ++c)
            if (x >= starts[c] && x < starts[c + 1]) {
                left = starts[c];
                right = starts[c + 1];
                return c;
            }
        return -1;
    });
    int swaps = 0;
    a.begin_drag(0, headers(3), 500, [&](int, int) { return ++swaps > 0; });
    EXPECT_FALSE(a.on_drag(2000, 5)) << "the probe at 2000 lies before the middle of the wide column";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(2000, 5)) << "the probe: half the image from its corner";
    EXPECT_FALSE(a.on_drag(3000, -3)) << "off the sheet nothing moves";
    EXPECT_EQ(swaps, 0);
    EXPECT_TRUE(a.on_drag(2600, 5)) << "past the middle of the wide column";
    EXPECT_EQ(a.current_place(), 1);
    EXPECT_EQ(swaps, 1);
}

TEST(Column_animator, NoHeaderSlidesPastTheLastOfTheHundredAndTwentyPlacesAndOffTheHeadersNothingMoves) {
    Column_animator a;
    int swaps = 0;
    a.begin_drag(0, headers(150, 100), 50, [&](int, int) { return ++swaps > 0; });
    EXPECT_EQ(a.places(), 120);
    EXPECT_TRUE(a.on_drag(14060));
    EXPECT_EQ(a.current_place(), 119) << "no header slides past place 119";
    EXPECT_EQ(a.place_map()[119], 0);
    EXPECT_EQ(swaps, 119);
    EXPECT_FALSE(a.on_drag(14560));
    EXPECT_EQ(swaps, 119);
    EXPECT_FALSE(a.on_drag(-5000));
    EXPECT_FALSE(a.on_drag(1000000));
    EXPECT_EQ(a.current_place(), 119) << "a cursor over no header moves nothing";
    EXPECT_EQ(a.image_x(), 1000000 - 50) << "the image still follows";
    // A header dragged from beyond the places moves nothing, and its image follows the mouse.
    Column_animator b;
    b.begin_drag(130, headers(150, 100), 13050, [&](int, int) { return ++swaps > 0; });
    EXPECT_FALSE(b.on_drag(2050));
    EXPECT_EQ(b.current_place(), 130);
    EXPECT_EQ(b.image_x(), 2000);
    EXPECT_EQ(swaps, 119);
}

TEST(Column_animator, TheDropWaitsForEveryJobAndRepaintsOnce) {
    Column_animator a;
    int steps = 0;
    a.begin_drag(0, headers(5), 500, nullptr, [&](const Column_animator::Job* job) { steps += job ? 1 : 0; });
    a.on_drag(2700);
    EXPECT_FALSE(a.finish_drag(100));
    EXPECT_EQ(a.running_jobs(), 0);
    EXPECT_EQ(a.repaints(), 1);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(a.image_x(), 2000) << "the image lands on the column's new place";
    EXPECT_EQ(a.current_place(), -1);
}

} // namespace

namespace {

TEST(Column_animator, TheImageFollowsTheMouseFliesHomeAndHides) {
    Column_animator a;
    std::vector<std::pair<std::int32_t, bool>> image;
    a.set_image_follower([&](std::int32_t x, bool visible) { image.emplace_back(x, visible); });
    a.begin_drag(1, headers(4), 1200, [](int, int) { return true; });
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image.back(), std::make_pair(1000, true)) << "shown over the pressed header";
    a.on_drag(1500);
    EXPECT_EQ(image.back(), std::make_pair(1300, true)) << "the grab offset is kept";
    a.finish_drag(100);
    ASSERT_GE(image.size(), 4u);
    EXPECT_EQ(image[image.size() - 2], std::make_pair(1000, true)) << "the flight ends in the column's place";
    EXPECT_EQ(image.back(), std::make_pair(1000, false)) << "and the image goes";
}

} // namespace

namespace {

TEST(Column_animator, EachSlideStepPaintsTheStretchesUpToTheHeadersThatSlideAlong) {
    std::vector<Column_animator::Header> h(5);
    for (int i = 0; i < 5; ++i)
        h[static_cast<std::size_t>(i)] = {i * 1000, 1000, 10, 260};
    Column_animator a;
    a.begin_drag(0, h, 500, [](int, int) { return true; });
    ASSERT_TRUE(a.on_drag(2600));
    const Column_animator::Job* first = a.job_at(0);  // the second header, from place 1 to 0
    const Column_animator::Job* second = a.job_at(1); // the third, from place 2 to 1
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    a.step(100);
    using R = Column_animator::Rect;
    EXPECT_EQ(Column_animator::Band_move::code, 0x10201020u);
    // The first steps while the third has not moved yet; the third then steps up to the second.
    EXPECT_EQ(first->band_move.ahead, (R{0, 10, 900, 260}));
    EXPECT_EQ(first->band_move.behind, (R{1900, 10, 2000, 260})) << "up to the header sliding after it";
    EXPECT_EQ(second->band_move.ahead, (R{1900, 10, 1900, 260})) << "up to the header sliding before it";
    EXPECT_EQ(second->band_move.behind, (R{2900, 10, 3000, 260})) << "to its own start and width";
    EXPECT_EQ(second->band_move.header, (R{2000, 10, 3000, 260}));
    EXPECT_EQ(second->band_move.x, 1900);
    EXPECT_EQ(second->band_move.y, 10);
    EXPECT_EQ(second->band_move.fill, 0xFFFFFFu);
    EXPECT_TRUE(second->band_move.moving);
    while (a.step(100) > 0) {
    }
    EXPECT_FALSE(first->band_move.moving) << "the last step shows the header at its target";
    EXPECT_EQ(first->band_move.x, 0);
    EXPECT_EQ(a.job_at(0), nullptr);
}

} // namespace
