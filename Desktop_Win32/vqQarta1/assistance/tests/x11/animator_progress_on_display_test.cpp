// The progress frame the animator thread makes for the informer, on a real X server, while the
// user-interface thread that serves the display stays busy and never runs its event loop: the frame
// shows painted as soon as it is on the screen and stays painted while its bar moves. With and without
// a window manager.
#include "x_demo_fixture.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
// Xlib's macro would hide the test framework's parameter generator.
#undef Bool

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace x11test;

class AnimatorProgressOnDisplay : public Demo_on_display {
protected:
    AnimatorProgressOnDisplay() : Demo_on_display(VQ_ANIMATOR_PROGRESS_DEMO, "animator-progress") {}
};

// The frame's face is a light grey; an unpainted window shows black.
constexpr unsigned long face = 0xE2E2E2ul;

TEST_P(AnimatorProgressOnDisplay, TheAnimatorsFrameShowsPaintedWhileTheDisplaysThreadIsBusy) {
    start_demo();
    const auto w = wait_titled("progress_bar_frame");
    ASSERT_TRUE(w) << "the animator's progress frame did not show";
    EXPECT_EQ(w->client.w, 400);
    const int half = w->client.w * w->client.h / 2;
    const auto shown = std::chrono::steady_clock::now();
    int seen = 0;
    const bool painted = wait_until(
        [&] {
            seen = colour_extent(m_session->display(), w->client, face).count;
            return seen > half;
        },
        std::chrono::milliseconds(400));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
    shot("01-progress");
    EXPECT_TRUE(painted) << "not painted within 400 ms of showing: " << seen << " face pixels of "
                         << 2 * half;
    // Still painted while the busy thread goes on stepping it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_GT(colour_extent(m_session->display(), w->client, face).count, half);
    shot("02-moving");
    RecordProperty("painted_after_ms", static_cast<int>(waited.count()));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, AnimatorProgressOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
