// The informer's notifications on a real X server. Without a tray a worker's notifications show in a
// balloon whose tail points at the icon's corner window; a click on the clickable message closes the
// balloon, and the icon stays for the messages left. A click on the icon opens the balloon again.
// Where a tray manager owns the system-tray selection, the icon asks it to dock a window of its own.
// With and without a window manager.
#include "x_demo_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
// Xlib's macro would hide the test framework's parameter generator.
#undef Bool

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

// A stand-in tray manager: it owns the selection and takes the dock requests it is sent.
TEST_P(TrayOnDisplay, WhereATrayManagerRunsTheIconAsksToBeDocked) {
    Display* d = m_session->display();
    const Window root = DefaultRootWindow(d);
    const Window manager = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(d, selection, manager, CurrentTime);
    XSync(d, False);
    ASSERT_EQ(XGetSelectionOwner(d, selection), manager);

    start_demo();
    auto w = wait_title("tray | icon 2 | visible 1 | count 3");
    ASSERT_TRUE(w) << "the icon did not go to the tray manager";
    shot("11-docked");
    unsigned long docked = 0;
    ASSERT_TRUE(wait_until([&] {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.window == manager && e.xclient.message_type == opcode &&
                e.xclient.data.l[1] == 0)
                docked = static_cast<unsigned long>(e.xclient.data.l[2]);
        }
        return docked != 0;
    })) << "no dock request reached the manager";
    XWindowAttributes a{};
    EXPECT_NE(XGetWindowAttributes(d, docked, &a), 0) << "the window to dock does not exist";
    XDestroyWindow(d, manager);
    XSync(d, False);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, TrayOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
