// A window the animator thread makes is on the display like any other: the hint frame of the lesson's
// show message appears painted where it was placed, a click on it reaches the animator's window and
// closes its job, and it leaves the screen. With and without a window manager.
#include "x_demo_fixture.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
// Xlib's macro would hide the test framework's parameter generator.
#undef Bool

#include <algorithm>
#include <string>

namespace {

using namespace x11test;

class AnimatorFrameOnDisplay : public Demo_on_display {
protected:
    AnimatorFrameOnDisplay() : Demo_on_display(VQ_ANIMATOR_FRAME_DEMO, "animator") {}
};

// An unpainted window shows black.
int painted_pixels(const std::vector<unsigned long>& px) {
    return static_cast<int>(std::count_if(px.begin(), px.end(), [](unsigned long p) { return p != 0; }));
}

TEST_P(AnimatorFrameOnDisplay, TheAnimatorsHintFrameShowsPaintedAndAClickClosesIt) {
    start_demo();
    ASSERT_TRUE(wait_titled("animator | open")) << "the demo did not start";
    const auto frame = wait_titled("Salva");
    ASSERT_TRUE(frame) << "the animator's hint frame did not show";
    EXPECT_GT(frame->client.w, 60);
    EXPECT_GT(frame->client.h, 30);
    int painted = 0;
    EXPECT_TRUE(wait_until([&] {
        painted = painted_pixels(screen_pixels(m_session->display(), frame->client));
        return painted > frame->client.w * frame->client.h / 2 && wait_painted(*frame, 2);
    })) << painted
        << " painted pixels of " << frame->client.w * frame->client.h;
    shot("01-shown");
    // The body's middle: the tail lies along one edge.
    m_input->click(frame->client.x + frame->client.w / 2, frame->client.y + frame->client.h / 2);
    EXPECT_TRUE(wait_titled("animator | closed")) << "the click did not close the hint's job";
    EXPECT_TRUE(wait_until([&] {
        const auto shown = shown_windows(m_session->display(), m_demo.pid());
        return std::none_of(shown.begin(), shown.end(),
                            [](const Top_window& w) { return w.title == "Salva"; });
    })) << "the closed hint frame stayed on the screen";
    shot("02-closed");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, AnimatorFrameOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
