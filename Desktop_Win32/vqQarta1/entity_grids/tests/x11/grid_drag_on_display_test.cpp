// Dragging a row between two entity grids on a real X server: Ctrl held, the left button pressed on a
// row of one grid, the mouse carried to a row of the other and released there. With and without a
// window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Bool // Xlib's, in the way of the test's parameter generator

namespace {

using namespace x11test;

class GridDragOnDisplay : public Demo_on_display {
protected:
    GridDragOnDisplay() : Demo_on_display(VQ_GRID_DRAG_DEMO, "grid-drag") {}
    // Holds or lets go of the left Ctrl key.
    void ctrl(bool down) {
        Display* d = m_session->display();
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), down ? True : False, CurrentTime);
        XFlush(d);
        wait_ready();
    }
};

TEST_P(GridDragOnDisplay, CtrlDragListsTheRowInTheOtherGrid) {
    start_demo();
    const auto host = wait_title("grid drag demo", "listed 3");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host, 3));
    const auto [fx, fy] = point_in_title(*host, "from");
    const auto [tx, ty] = point_in_title(*host, "to");
    ASSERT_GE(fx, 0) << host->title;
    ASSERT_GE(tx, 0) << host->title;
    shot("01-grids");

    // A plain drag is no row drag.
    m_input->drag(fx, fy, tx, ty);
    ASSERT_TRUE(wait_ready()) << "the demo did not finish with the drag";
    const auto after = look_again(m_session->display(), m_demo.pid(), host->id);
    ASSERT_TRUE(after);
    EXPECT_NE(after->title.find("listed 3"), std::string::npos) << after->title;

    // By hand this time, to see the rows follow the cursor half-way.
    Display* d = m_session->display();
    ctrl(true);
    m_input->move(fx, fy);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    for (int step = 1; step <= 6; ++step)
        m_input->move(fx + (tx - fx) * step / 12, fy + (ty - fy) * step / 12 + 20);
    wait_ready(); // the rows drawn where the cursor is
    shot("02-dragging");
    m_input->move(tx, ty);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    ctrl(false);
    const auto dropped = wait_title("grid drag demo", "listed 4");
    shot("03-dropped");
    ASSERT_TRUE(dropped) << "the row was not dropped";
}

TEST_P(GridDragOnDisplay, ATitleDraggedOverAnotherColumnMovesItsColumnThere) {
    start_demo();
    const auto host = wait_title("grid drag demo", "order Name,From,To ");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host, 3));
    const auto [ax, ay] = point_in_title(*host, "col0");
    const auto [cx, cy] = point_in_title(*host, "col2");
    ASSERT_GE(ax, 0) << host->title;
    ASSERT_GE(cx, 0) << host->title;

    // "To" pressed and carried over the left part of "Calendar", shown half-way, dropped there.
    Display* d = m_session->display();
    m_input->move(cx, cy);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    for (int step = 1; step <= 6; ++step)
        m_input->move(cx + (ax - 5 - cx) * step / 8, cy + 2);
    wait_ready(); // the title drawn where the cursor is
    shot("04-column-dragging");
    m_input->move(ax - 5, ay);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    const auto moved = wait_title("grid drag demo", "order To,Name,From ");
    shot("05-column-moved");
    ASSERT_TRUE(moved) << "the column did not move";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, GridDragOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
