// What the display loses of the program's windows comes back as the program drew it: a part of the
// project window that another program's window covered shows its picture again once uncovered, the
// program at rest meanwhile.
#include "x_fixture.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace x11test {
namespace {

using namespace std::chrono_literals;

class WindowPictures : public OnDisplay {};

TEST_P(WindowPictures, AnUncoveredPartShowsTheLastPictureAgain) {
    start_program({make_project("covered.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    expect_keeps_geometry(main->id, 1500ms, "the main window");
    ASSERT_TRUE(wait_ready()) << "the program never said it was ready after start-up";
    const Box c = main->client;
    // Most of the client, sheet and frame alike.
    const Box area{c.x + c.w / 8, c.y + c.h / 8, c.w * 3 / 4, c.h * 3 / 4};
    const std::vector<unsigned long> before = screen_pixels(dpy(), area);
    ASSERT_GT(distinct_colours(dpy(), area), 3) << "the project window shows no picture to cover";

    // Another program's window, black and unmanaged, over that part; then gone again.
    Display* d = dpy();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.w),
                                       static_cast<unsigned>(area.h), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, cover);
    XSync(d, False);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), area) == 1; }, 5s))
        << "the cover never showed over the project window";
    XDestroyWindow(d, cover);
    XSync(d, False);

    ASSERT_TRUE(wait_ready()) << "the program never said it was ready after the cover went";
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), area) == before; }, 5s))
        << "the uncovered part does not show what the project window showed before";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, WindowPictures, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
