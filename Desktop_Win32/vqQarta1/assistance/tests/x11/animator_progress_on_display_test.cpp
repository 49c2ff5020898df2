// The progress frame the animator thread makes for the informer, on a real X server, while the
// user-interface thread that serves the display stays busy and never runs its event loop: the frame
// shows painted as soon as it is on the screen and stays painted while its bar moves. With and without
// a window manager.
#include "x_demo_fixture.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
// Xlib's macro would hide the test framework's parameter generator.
#undef Bool

#include <algorithm>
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
int face_pixels(const std::vector<unsigned long>& px) {
    return static_cast<int>(std::count(px.begin(), px.end(), 0xE2E2E2ul));
}

TEST_P(AnimatorProgressOnDisplay, TheAnimatorsFrameShowsPaintedWhileTheDisplaysThreadIsBusy) {
    start_demo();
    const auto w = wait_titled("progress_bar_frame");
    ASSERT_TRUE(w) << "the animator's progress frame did not show";
    EXPECT_EQ(w->client.w, 400);
    const auto shown = std::chrono::steady_clock::now();
    int face = 0;
    const bool painted = wait_until(
        [&] {
            face = face_pixels(screen_pixels(m_session->display(), w->client));
            return face > w->client.w * w->client.h / 2;
        },
        std::chrono::milliseconds(400));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
    shot("01-progress");
    EXPECT_TRUE(painted) << "the frame was not painted within 400 ms of showing (" << face
                         << " face pixels of " << w->client.w * w->client.h << ")";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_GT(face_pixels(screen_pixels(m_session->display(), w->client)), w->client.w * w->client.h / 2);
    shot("02-moving");
    RecordProperty("painted_after_ms", static_cast<int>(waited.count()));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, AnimatorProgressOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
