// A time axis over a time-location chart on a real X server, both bound to the page's view date: a click
// on the axis moves both drawings to the date clicked, and the wheel with Shift on the chart scrolls it and
// the axis follows the page's view; the right arrow on the axis pages both forward. With and without a
// window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class TimeLocationOnDisplay : public Demo_on_display {
protected:
    TimeLocationOnDisplay() : Demo_on_display(VQ_TIME_LOCATION_DEMO, "time-location") {}
};

TEST_P(TimeLocationOnDisplay, AClickOnTheAxisAndAScrollOfTheChartMoveBothToTheSameDate) {
    start_demo();
    // The view date is the chart's start, at the left of both drawings.
    auto w = wait_title("view 2026-03-02 left 0 0 ");
    ASSERT_TRUE(w) << "the page did not show";
    ASSERT_TRUE(wait_painted(*w, 6));
    shot("01-page");

    // 208 pixels into the axis: five and a half days after the start.
    click_at(*w, "axis");
    const Top_window shown = *w;
    w = wait_title("view 2026-03-07 left 208 208 ");
    const std::optional<Top_window> then = look_again(m_session->display(), m_demo.pid(), shown.id);
    ASSERT_TRUE(w) << "the click on the axis did not move both drawings: "
                   << (then ? then->title : std::string("gone"));
    shot("02-axis-clicked");

    // Three notches of 19 pixels each to the right.
    const auto [cx, cy] = point_in_title(*w, "chart");
    for (int i = 0; i < 3; ++i)
        m_input->shift_wheel(cx, cy, true);
    w = wait_title("view 2026-03-09 left 265 265 ");
    ASSERT_TRUE(w) << "the axis did not follow the scrolled chart";
    shot("03-chart-scrolled");

    // The axis kept the focus from the click: the right arrow pages both to the visible end date, as far as
    // the drawings reach; the end date lies at the same pixel of both.
    m_input->key("Right");
    const Top_window scrolled = *w;
    w = wait_title("view 2026-03-27 left 452 452 ");
    const std::optional<Top_window> now = look_again(m_session->display(), m_demo.pid(), scrolled.id);
    ASSERT_TRUE(w) << "the right arrow did not page forward: " << (now ? now->title : std::string("gone"));
    shot("04-paged");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, TimeLocationOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
