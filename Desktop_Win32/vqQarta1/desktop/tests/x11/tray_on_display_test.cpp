// The informer's notifications on a real X server without a tray: a worker's notifications show in a
// balloon whose tail points at the icon's corner window; a click on the clickable message closes the
// balloon, and the icon stays for the messages left. A click on the icon opens the balloon again.
// With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class TrayOnDisplay : public Demo_on_display {
protected:
    TrayOnDisplay() : Demo_on_display(VQ_TRAY_DEMO, "tray") {}
};

TEST_P(TrayOnDisplay, TheBalloonShowsAtTheCornerIconAndAClickDiscardsAMessage) {
    start_demo();
    auto w = wait_title("tray | icon 3 | visible 1 | count 3", "| newest ");
    ASSERT_TRUE(w) << "the balloon did not show";
    shot("01-balloon");

    click_at(*w, "newest");
    w = wait_title("tray | icon 3 | visible 0 | count 2", "| at ");
    ASSERT_TRUE(w) << "the click did not discard the message";
    shot("02-discarded");

    click_at(*w, "at");
    w = wait_title("tray | icon 3 | visible 1 | count 2", "| newest ");
    ASSERT_TRUE(w) << "a click on the icon did not open the balloon again";
    shot("03-reopened");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, TrayOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
