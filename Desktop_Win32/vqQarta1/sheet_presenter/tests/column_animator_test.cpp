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
    EXPECT_EQ(a.place_map(), (std::vector<int>{1, 2, 0, 3, 4}));
    ASSERT_NE(a.job_at(1), nullptr);
    EXPECT_EQ(a.job_at(1)->target_x, 1000.0) << "the third header slides one image width left";
    EXPECT_EQ(a.running_jobs(), 2);

    EXPECT_TRUE(a.on_drag(1400)) << "back before the middle of the second place";
    EXPECT_EQ(a.current_place(), 1);
    EXPECT_EQ(a.running_jobs(), 2) << "the sliding header turns back instead of a new job";
    ASSERT_NE(a.job_at(2), nullptr);
    EXPECT_TRUE(a.job_at(2)->reversed);
    EXPECT_EQ(a.place_map(), (std::vector<int>{1, 0, 2, 3, 4}));
}

TEST(Column_animator, PlacesFollowTheColumnCountAndOffTheHeadersNothingMoves) {
    Column_animator a;
    int swaps = 0;
    a.begin_drag(0, headers(150, 100), 50, [&](int, int) { return ++swaps > 0; });
    EXPECT_EQ(a.places(), 150);
    EXPECT_TRUE(a.on_drag(14060));
    EXPECT_EQ(a.current_place(), 140) << "places beyond the 120th slide too";
    EXPECT_EQ(a.place_map()[140], 0);
    EXPECT_EQ(swaps, 140);
    EXPECT_FALSE(a.on_drag(-5000));
    EXPECT_FALSE(a.on_drag(1000000));
    EXPECT_EQ(a.current_place(), 140) << "a cursor over no header moves nothing";
    EXPECT_EQ(a.image_x(), 1000000 - 50) << "the image still follows";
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
