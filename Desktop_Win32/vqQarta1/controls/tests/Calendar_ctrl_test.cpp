// The drop-down calendar: its geometry at three quarters, the day grid (weeks from Monday, leap years),
// the year cells, keys and wheel, and a whole drop-down driven by the mouse and keyboard.
#include "controls/Calendar_ctrl.h"

#include "controls/tests/popup_input.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

TEST(CalendarLayout, ScalesToThreeQuartersRoundingHalvesUp) {
    struct Case {
        int base, scaled;
    } const cases[] = {{373, 280}, {306, 230}, {26, 20}, {145, 109}, {3, 2}, {2, 2}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Calendar_layout::scale_value(c.base), c.scaled) << c.base;

    Calendar_layout l;
    l.scale();
    EXPECT_EQ(l.width, 280);
    EXPECT_EQ(l.height, 230);
    EXPECT_EQ(l.corner_radius, 4);
    EXPECT_EQ(l.close.left, 257);
    EXPECT_EQ(l.close.bottom, 20);
    EXPECT_EQ(l.today.right, 61);
    EXPECT_EQ(l.time.top, 202);
    EXPECT_EQ(l.day_x[6], 237);
    EXPECT_EQ(l.day_y[5], 191);
    EXPECT_EQ(l.row_line_y[1], 107);
    EXPECT_EQ(l.weekday_x[4], 185);
    const RECT days = l.day_box();
    EXPECT_EQ(days.left, 73);
    EXPECT_EQ(days.right, 237 + 18);
    EXPECT_EQ(days.bottom, 191 + 15);
}

class CalendarTest : public ::testing::Test {
protected:
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    Calendar_ctrl cal;
};

TEST_F(CalendarTest, DayGridStartsOnMondayAndKnowsLeapYears) {
    struct Case {
        const char* name;
        int year, month;
        int first_column; // 0 Monday .. 6 Sunday
        int last_day;
    } const cases[] = {
        {"January 2024 starts on Monday", 2024, 1, 0, 31},
        {"September 2024 starts on Sunday", 2024, 9, 6, 30},
        {"February 2024 is a leap month", 2024, 2, 3, 29},
        {"February 2023 is not", 2023, 2, 2, 28},
        {"February 2000 is (divisible by 400)", 2000, 2, 1, 29},
        {"February 1900 is not (by 100)", 1900, 2, 3, 28},
        {"June 2025 starts on Sunday and needs six rows", 2025, 6, 6, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal.set_date(vq_date(c.year, c.month, 1));
        EXPECT_EQ(cal.first_column(), c.first_column);
        const RECT first = cal.day_rect(1);
        EXPECT_EQ(first.left, cal.layout().day_x[static_cast<std::size_t>(c.first_column)]);
        EXPECT_EQ(first.top, cal.layout().day_y[0]);
        EXPECT_EQ(cal.hit_day(centre(first)), 1);
        EXPECT_EQ(cal.hit_day(centre(cal.day_rect(c.last_day))), c.last_day);
        // The cell after the last day is empty.
        EXPECT_EQ(cal.hit_day(centre(cal.day_rect(c.last_day + 1))), 0);
        if (c.first_column > 0) { // cells before the 1st are empty
            EXPECT_EQ(cal.hit_day(centre(cal.day_rect(0))), 0);
        }
    }
}

TEST_F(CalendarTest, YearCellsSkipTheShownYear) {
    cal.set_date(vq_date(2024, 5, 10));
    const int expected[12] = {2018, 2019, 2020, 2021, 2022, 2023, 2025, 2026, 2027, 2028, 2029, 2030};
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_EQ(cal.year_of_cell(cell), expected[cell]) << cell;
}

TEST_F(CalendarTest, ClicksPickYearMonthAndDay) {
    const Calendar_layout& l = cal.layout();
    cal.set_date(vq_date(2024, 2, 29, 9, 5));
    // Year 2023 has no 29 February: the day falls back to the month's last.
    cal.on_click(POINT{l.year_cells[5].x + 2, l.year_cells[5].y + 2});
    EXPECT_EQ(cal.get_date(), vq_date(2023, 2, 28, 9, 5));
    cal.on_click(POINT{l.month_cells[9].x + 2, l.month_cells[9].y + 2});
    EXPECT_EQ(cal.get_date(), vq_date(2023, 10, 28, 9, 5));
    cal.on_click(centre(cal.day_rect(3)));
    EXPECT_EQ(cal.get_date(), vq_date(2023, 10, 3, 9, 5));
    // The today area keeps the time of day.
    cal.on_click(centre(l.today));
    const vq_date today = vq_date::Now();
    EXPECT_EQ(cal.get_date(), vq_date(today.GetYear(), today.GetMonth() + 1, today.GetDay(), 9, 5));
    // Clear ends accepted with the null date.
    cal.on_click(centre(l.clear));
    EXPECT_TRUE(cal.get_date().IsNull());
    EXPECT_EQ(cal.is_cancelled(), 0);
}

TEST_F(CalendarTest, KeysMoveTheDate) {
    struct Case {
        const char* name;
        UINT key;
        bool shift, ctrl;
        vq_date expected;
    } const cases[] = {
        {"Left: a day back, across the month", VK_LEFT, false, false, vq_date(2024, 2, 29)},
        {"Right: a day on", VK_RIGHT, false, false, vq_date(2024, 3, 2)},
        {"Up: a week back", VK_UP, false, false, vq_date(2024, 2, 23)},
        {"Down: a week on", VK_DOWN, false, false, vq_date(2024, 3, 8)},
        {"Shift+Left: a year back", VK_LEFT, true, false, vq_date(2023, 3, 1)},
        {"Shift+Right: a year on", VK_RIGHT, true, false, vq_date(2025, 3, 1)},
        {"Shift+Up: a month back", VK_UP, true, false, vq_date(2024, 2, 1)},
        {"Shift+Down: a month on", VK_DOWN, true, false, vq_date(2024, 4, 1)},
        {"Page Up: a month back", VK_PRIOR, false, false, vq_date(2024, 2, 1)},
        {"Page Down: a month on", VK_NEXT, false, false, vq_date(2024, 4, 1)},
        {"Ctrl+Left does nothing", VK_LEFT, false, true, vq_date(2024, 3, 1)},
        {"a letter does nothing", 'A', false, false, vq_date(2024, 3, 1)},
    };
    for (const Case& c : cases) {
        cal.set_date(vq_date(2024, 3, 1));
        cal.on_key(c.key, c.shift, c.ctrl, false);
        EXPECT_EQ(cal.get_date(), c.expected) << c.name;
    }
    cal.on_key(VK_ESCAPE, false, false, false);
    EXPECT_EQ(cal.is_cancelled(), 1);
    cal.on_key(VK_RETURN, false, false, false);
    EXPECT_EQ(cal.is_cancelled(), 0);
}

TEST_F(CalendarTest, WheelForwardGoesBack) {
    cal.set_date(vq_date(2024, 3, 31));
    cal.on_wheel(120, false);
    EXPECT_EQ(cal.get_date(), vq_date(2024, 2, 29));
    cal.on_wheel(-120, true);
    EXPECT_EQ(cal.get_date(), vq_date(2025, 2, 28));
}

TEST_F(CalendarTest, WeekdayLabelsRunFromMonday) {
    EXPECT_STREQ(Calendar_ctrl::weekday_label(0).c_str(),
                 vq_string_to_upper(vq_date::GetAbbrevDayName(1)).c_str());
    EXPECT_STREQ(Calendar_ctrl::weekday_label(6).c_str(),
                 vq_string_to_upper(vq_date::GetAbbrevDayName(0)).c_str());
}

// A real drop-down: the popup shows, the thread's input goes through its loop, and run returns when
// the user accepted or cancelled.
class CalendarDropDown : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cal.create(nullptr, 0, 2)); }
    void TearDown() override {
        forget_popup_input();
        cal.DestroyWindow();
        win32::pump_messages();
    }
    // Screen point of a client point of the popup once it is shown at `at`.
    static POINT screen(POINT at, POINT client) { return POINT{at.x + client.x, at.y + client.y}; }
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    Calendar_ctrl cal;
    Win_message_handler_contract contract;
};

TEST_F(CalendarDropDown, PressAndReleaseOnADayAccepts) {
    POINT at{100, 100};
    cal.set_date(vq_date(2024, 9, 1));
    const POINT tenth = screen(at, centre(cal.day_rect(10))), eleventh = screen(at, centre(cal.day_rect(11)));
    const POINT day = screen(at, centre(cal.day_rect(17)));
    // Pressing on the 10th and releasing on the 11th only selects; the 17th clicked is taken.
    when_open([&] {
        win32::inject_mouse_button(tenth.x, tenth.y, win32::Button::left, true);
        win32::inject_mouse_button(eleventh.x, eleventh.y, win32::Button::left, false);
        win32::inject_click(day.x, day.y);
    });
    cal.run(at, vq_date(2024, 9, 5, 14, 30), contract);
    EXPECT_EQ(cal.is_cancelled(), 0);
    EXPECT_EQ(cal.get_date(), vq_date(2024, 9, 17, 14, 30));
    EXPECT_FALSE(::IsWindowVisible(cal.m_hWnd));
    EXPECT_EQ(contract.hwnd, cal.m_hWnd);
}

TEST_F(CalendarDropDown, ClickOutsideCancels) {
    // The press lands on another window of the program.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, 0, 0, 90, 90, nullptr, nullptr));
    POINT at{100, 100};
    when_open([] { win32::inject_click(20, 20); });
    cal.run(at, vq_date(2024, 9, 5), contract);
    EXPECT_EQ(cal.is_cancelled(), 1);
    other.DestroyWindow();
}

TEST_F(CalendarDropDown, KeysWorkWhileItIsOpen) {
    POINT at{100, 100};
    when_open([] {
        win32::inject_key(VK_RIGHT, true);
        win32::inject_key(VK_RIGHT, false);
        win32::inject_key(VK_RETURN, true);
        win32::inject_key(VK_RETURN, false);
    });
    cal.run(at, vq_date(2024, 12, 31), contract);
    EXPECT_EQ(cal.is_cancelled(), 0);
    EXPECT_EQ(cal.get_date(), vq_date(2025, 1, 1));
}

TEST_F(CalendarDropDown, CloseMarkCancelsAndNullDateStartsToday) {
    POINT at{100, 100};
    const POINT close = screen(at, centre(cal.layout().close));
    when_open([close] { win32::inject_click(close.x, close.y); });
    cal.run(at, vq_date(), contract);
    EXPECT_EQ(cal.is_cancelled(), 1);
    EXPECT_EQ(cal.get_date().GetDatePart(), vq_date::Now().GetDatePart());
}

TEST_F(CalendarDropDown, OpensAboveAnOwnerNearTheBottom) {
    RECT screen_rect{};
    ::GetWindowRect(::GetDesktopWindow(), &screen_rect);
    POINT at{screen_rect.left - 50, screen_rect.bottom - 20};
    contract.owner_height = 22;
    when_open([] { win32::inject_key(VK_ESCAPE, true); });
    cal.run(at, vq_date(2024, 9, 5), contract);
    EXPECT_EQ(at.x, screen_rect.left + 2);
    EXPECT_EQ(at.y, screen_rect.bottom - 20 - 22 - cal.get_height());
}

TEST_F(CalendarDropDown, PictureShowsTheMonth) {
    cal.set_date(vq_date(2024, 9, 17, 9, 5));
    ::SetWindowPos(cal.m_hWnd, nullptr, 50, 50, cal.get_width(), cal.get_height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("calendar_popup.png");
    ASSERT_TRUE(win32::save_window_png(cal.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    // Some text of the Sunday column is weekend red, none of the Monday column is.
    auto has_red = [&](int column) {
        const Calendar_layout& l = cal.layout();
        for (int x = l.weekday_x[static_cast<std::size_t>(column)];
             x < l.weekday_x[static_cast<std::size_t>(column)] + l.weekday_cell.cx; ++x)
            for (int y = l.weekday_y; y < l.day_y[5] + l.day_cell.cy; ++y) {
                const COLORREF c = pic.at(x, y);
                if (GetRValue(c) > 150 && GetGValue(c) < 90 && GetBValue(c) < 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(has_red(6));
    EXPECT_FALSE(has_red(0));
    // The corners are cut round: the window's corner is outside its shape, the top edge's middle inside.
    const win32::Region shape{::CreateRectRgn(0, 0, 0, 0)};
    ASSERT_NE(::GetWindowRgn(cal.m_hWnd, shape.get()), ERROR);
    EXPECT_FALSE(::PtInRegion(shape.get(), 0, 0));
    EXPECT_TRUE(::PtInRegion(shape.get(), cal.layout().width / 2, 1));
    // The today and clear areas are labelled with the program's strings.
    auto dark_in = [&](const RECT& r) {
        int n = 0;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                n += GetGValue(pic.at(x, y)) < 100 ? 1 : 0;
        return n;
    };
    EXPECT_GT(dark_in(cal.layout().today), 10);
    EXPECT_GT(dark_in(cal.layout().clear), 10);
}

TEST_F(CalendarDropDown, AnAnimationStepMovesThePopupToTheMoverUntilItHasArrived) {
    const auto top = [&] {
        RECT r{};
        ::GetWindowRect(cal.m_hWnd, &r);
        return r.top;
    };
    Calendar_animation_step job;
    job.current = POINT{50, 0};
    job.mover = POINT{50, 40};
    EXPECT_EQ(cal.animation_step(job), 0);
    EXPECT_EQ(job.previous.y, 0);
    EXPECT_EQ(job.current.y, 40);
    EXPECT_FALSE(job.done);
    EXPECT_EQ(top(), 40);
    EXPECT_TRUE(::IsWindowVisible(cal.m_hWnd));
    job.mover = POINT{50, 100};
    job.arrived = true;
    cal.animation_step(job);
    EXPECT_TRUE(job.done);
    EXPECT_EQ(top(), 100);
    // A finished job moves nothing.
    job.mover = POINT{50, 300};
    cal.animation_step(job);
    EXPECT_EQ(job.current.y, 100);
    EXPECT_EQ(top(), 100);
}

TEST_F(CalendarDropDown, AnAnimatedPopupWithoutAnAnimatorOpensInPlace) {
    ASSERT_EQ(calendar_slide_in(), nullptr);
    cal.set_animated(1);
    POINT at{100, 100};
    RECT shown{};
    when_open([&] {
        ::GetWindowRect(cal.m_hWnd, &shown);
        win32::inject_key(VK_ESCAPE, true);
    });
    cal.run(at, vq_date(2024, 9, 5), contract);
    EXPECT_EQ(shown.left, 100);
    EXPECT_EQ(shown.top, 100);
}

TEST_F(CalendarDropDown, ARightClickActsAsALeftClick) {
    POINT at{100, 100};
    cal.set_date(vq_date(2024, 9, 1));
    const POINT day = screen(at, centre(cal.day_rect(17)));
    when_open([day] {
        win32::inject_mouse_button(day.x, day.y, win32::Button::right, true);
        win32::inject_mouse_button(day.x, day.y, win32::Button::right, false);
        win32::inject_key(VK_RETURN, true);
        win32::inject_key(VK_RETURN, false);
    });
    cal.run(at, vq_date(2024, 9, 5), contract);
    EXPECT_EQ(cal.is_cancelled(), 0);
    EXPECT_EQ(cal.get_date(), vq_date(2024, 9, 17));
}

} // namespace
