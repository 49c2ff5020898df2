// A chart's drawing control and the mouse zoomer on a real X server: a click selects a shape, the wheel
// scrolls the drawing, a drag moves the shape, the zoomer follows the mouse and switches its factor from
// its menu, and the drawing's right-click menu offers the properties entry. With and without a window
// manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macros must not meet GoogleTest's names below.
#undef Bool
#undef None
#undef Status

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

using namespace x11test;

class ChartsOnDisplay : public Demo_on_display {
protected:
    ChartsOnDisplay() : Demo_on_display(VQ_CHARTS_DEMO, "charts") {}

    // One notch of the plain wheel towards the user.
    void wheel_down(int x, int y) {
        m_input->move(x, y);
        Display* d = m_session->display();
        XTestFakeButtonEvent(d, 5, 1, CurrentTime);
        XTestFakeButtonEvent(d, 5, 0, CurrentTime);
        XFlush(d);
    }
};

TEST_P(ChartsOnDisplay, TheDrawingTakesClicksTheWheelADragAndMenusAndTheZoomerFollowsTheMouse) {
    start_demo();
    auto w = wait_title("charts | sel 0 ", "| zoomer ");
    ASSERT_TRUE(w) << "the chart did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("01-chart");

    click_at(*w, "shape");
    w = wait_title("charts | sel 1 ");
    ASSERT_TRUE(w) << "the click did not select the shape";

    const auto [px, py] = point_in_title(*w, "paper");
    wheel_down(px, py);
    w = wait_title("charts | sel 1 ", "| top 0,19 ");
    ASSERT_TRUE(w) << "a wheel notch did not scroll 19 pixels down";

    const auto [sx, sy] = point_in_title(*w, "shape");
    m_input->drag(sx, sy, sx + 40, sy + 30);
    w = wait_title("charts | sel 1 ", "| first 80,90 ");
    ASSERT_TRUE(w) << "the drag did not move the shape";
    shot("02-dragged");

    // Over the moved shape's left edge the zoomer shows its fill, the paper and the mark.
    const auto [mx, my] = point_in_title(*w, "shape");
    m_input->move(mx - 78, my);
    m_input->move(mx - 80, my);
    const auto [zx, zy] = point_in_title(*w, "zoomer");
    const Box zoomer_box{zx - 50, zy - 50, 100, 100};
    EXPECT_TRUE(wait_until([&] { return distinct_colours(m_session->display(), zoomer_box) > 2; }))
        << "the zoomer shows nothing of the drawing";
    shot("03-zoomer");

    // The zoomer's menu: x1, x2, x4, x8; the second entry halves nothing but shows pixels twice as large.
    m_input->click(zx, zy, 3);
    wait_until([] { return false; }, 300ms);
    shot("04-zoomer-menu");
    m_input->key("Down");
    m_input->key("Down");
    m_input->key("Return");
    w = wait_title("charts | sel 1 ", "| factor 2 ");
    ASSERT_TRUE(w) << "the zoomer's menu did not switch the factor";

    // The drawing's menu offers the properties entry over a shape.
    const auto [nx, ny] = point_in_title(*w, "shape");
    m_input->click(nx, ny, 3);
    wait_until([] { return false; }, 300ms);
    shot("05-chart-menu");
    m_input->key("Down");
    m_input->key("Return");
    w = wait_title("charts | ", "| props 1 ");
    EXPECT_TRUE(w) << "the properties entry did not run";
    shot("06-after-menus");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, ChartsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
