// The calendar's clock: dial geometry, picking hours by half of the day, the half switch, and how the
// calendar hands it the face (in place) or shows it beside itself.
#include "controls/Calendar_ctrl.h"
#include "controls/Clock_ctrl.h"

#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using Clock_layout = Clock_ctrl::Clock_layout;

namespace {

TEST(ClockLayout, DialPointsAtThreeQuarters) {
    const Clock_layout in_place = Clock_layout::build(2), beside = Clock_layout::build(1);
    EXPECT_EQ(in_place.width, 280);
    EXPECT_EQ(beside.width, 207);
    EXPECT_EQ(in_place.height, 230);
    EXPECT_EQ(in_place.centre.x, 140);
    EXPECT_EQ(in_place.centre.y, 125);
    EXPECT_EQ(beside.centre.x, 100);
    EXPECT_EQ(in_place.hit_radius, 5);
    struct Case {
        const char* name;
        POINT got, expected;
    } const cases[] = {
        {"hour 12 above the centre", in_place.hour_positions[0], {140, 86}},
        {"hour 3 right of it", in_place.hour_positions[3], {180, 125}},
        {"minute 0 on the outer ring", in_place.minute_positions[0], {140, 53}},
        {"minute 30 below", in_place.minute_positions[30], {140, 198}},
        {"minute 15 to the right", in_place.minute_positions[15], {213, 125}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.x, c.expected.x) << c.name;
        EXPECT_EQ(c.got.y, c.expected.y) << c.name;
    }
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cal.create(nullptr, 0, 2));
        cal.set_date(vq_date(2024, 9, 5, 14, 30));
        cal.toggle_clock();
        ASSERT_TRUE(cal.is_clock_in_place());
        clock = cal.get_clock();
        ASSERT_NE(clock, nullptr);
    }
    void TearDown() override {
        cal.DestroyWindow();
        win32::pump_messages();
    }
    void set_time(int hour, int minute) {
        cal.set_date(vq_date(2024, 9, 5, hour, minute));
        clock->set_half_from_hour(hour);
    }
    Calendar_ctrl cal;
    Clock_ctrl* clock = nullptr;
};

TEST_F(ClockTest, ClicksPickHourByHalfAndMinute) {
    const Clock_layout& l = clock->layout();
    struct Case {
        const char* name;
        int hour, minute; // before
        POINT click;
        int new_hour, new_minute;
    } const cases[] = {
        {"day half: inner 9 o'clock is 9", 14, 30, l.hour_positions[9], 9, 30},
        {"day half: inner 2 o'clock is 14", 9, 30, l.hour_positions[2], 14, 30},
        {"outer 3 o'clock is minute 15", 9, 30, l.minute_positions[15], 9, 15},
        {"night half: inner 1 o'clock is 1", 23, 0, l.hour_positions[1], 1, 0},
        {"night half: inner 7 o'clock is 19", 23, 0, l.hour_positions[7], 19, 0},
        {"between the markers nothing changes", 9, 30, POINT{l.centre.x + 9, l.centre.y + 9}, 9, 30},
    };
    for (const Case& c : cases) {
        set_time(c.hour, c.minute);
        cal.on_click(c.click); // the calendar hands the click to the clock in place
        EXPECT_EQ(cal.get_date().GetHour(), c.new_hour) << c.name;
        EXPECT_EQ(cal.get_date().GetMinute(), c.new_minute) << c.name;
    }
}

TEST_F(ClockTest, HalfSwitchExchangesDayAndNightHours) {
    struct Case {
        int hour, after;
    } const cases[] = {{9, 21}, {21, 9}, {12, 0}, {0, 12}, {17, 5}, {5, 17}};
    for (const Case& c : cases) {
        set_time(c.hour, 0);
        clock->toggle_half();
        EXPECT_EQ(cal.get_date().GetHour(), c.after) << c.hour;
    }
}

TEST_F(ClockTest, InPlaceTheCalendarKeepsOnlyEnterAndEscape) {
    set_time(9, 30);
    EXPECT_FALSE(cal.on_key(VK_RIGHT, false, false, false));
    EXPECT_EQ(cal.get_date(), vq_date(2024, 9, 5, 9, 30));
    cal.on_wheel(-120, true); // a minute on
    EXPECT_EQ(cal.get_date().GetMinute(), 31);
    cal.on_wheel(-120, false); // an hour on
    EXPECT_EQ(cal.get_date().GetHour(), 10);
    cal.on_key(VK_RETURN, false, false, false);
    EXPECT_EQ(cal.is_cancelled(), 0);
    // The date area goes back to the days.
    const RECT& date = clock->layout().date;
    cal.on_click(POINT{date.left + 2, date.top + 2});
    EXPECT_FALSE(cal.is_clock_in_place());
}

TEST_F(ClockTest, PictureOfTheDialInPlace) {
    set_time(14, 30);
    ::SetWindowPos(cal.m_hWnd, nullptr, 50, 50, cal.get_width(), cal.get_height(), SWP_SHOWWINDOW);
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("clock_in_place.png");
    ASSERT_TRUE(win32::save_window_png(cal.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    // The inner marker at 9 o'clock is filled; the minute hand covers the dial below the centre (30).
    const POINT nine = clock->layout().hour_positions[9];
    EXPECT_EQ(pic.at(nine), RGB(0, 0, 0));
    EXPECT_EQ(pic.at(clock->layout().centre.x, clock->layout().centre.y + 40), RGB(0, 0, 0));
}

TEST(ClockBeside, TimeAreaShowsAndCloseHidesOnlyTheClock) {
    Calendar_ctrl cal;
    ASSERT_TRUE(cal.create(nullptr, 0, 1));
    cal.set_date(vq_date(2024, 9, 5, 8, 0));
    ::SetWindowPos(cal.m_hWnd, nullptr, 50, 50, cal.get_width(), cal.get_height(), SWP_SHOWWINDOW);
    const RECT& time = cal.layout().time;
    cal.on_click(POINT{time.left + 2, time.top + 2});
    ASSERT_TRUE(cal.is_clock_popup_visible());
    RECT clock_rect{};
    ::GetWindowRect(cal.get_clock()->m_hWnd, &clock_rect);
    EXPECT_EQ(clock_rect.left, 50 + cal.get_width() + 4);
    EXPECT_EQ(clock_rect.right - clock_rect.left, 207);
    win32::pump_messages();
    EXPECT_TRUE(
        win32::save_window_png(cal.get_clock()->m_hWnd, ctltest::png_out_path("clock_beside.png").c_str()));
    const RECT& close = cal.get_clock()->layout().close;
    cal.get_clock()->on_click(POINT{close.left + 2, close.top + 2});
    EXPECT_FALSE(cal.is_clock_popup_visible());
    EXPECT_TRUE(::IsWindowVisible(cal.m_hWnd));
    cal.DestroyWindow();
    win32::pump_messages();
}

TEST(ClockTimeOnly, StartsInPlace) {
    Calendar_ctrl cal;
    ASSERT_TRUE(cal.create(nullptr, 3, 2));
    EXPECT_TRUE(cal.is_clock_in_place());
    cal.DestroyWindow();
    win32::pump_messages();
}

} // namespace
