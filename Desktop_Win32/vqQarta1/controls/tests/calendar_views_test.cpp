// The drop-down month calendar: the day grid's arithmetic for every first day of the week, hit tests,
// the container's routing of presses between its views, closing, and its picture.
#include "controls/CCalendarViewContainer.h"
#include "controls/calendar_maths.h"

#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace {

using namespace controls;

TEST(CalendarMaths, FirstWeekdayOfTheMonthFromAnyDay) {
    for (int year : {1999, 2024, 2026})
        for (int month = 1; month <= 12; ++month) {
            const int expected = vq_date(year, month, 1).GetDayOfWeek();
            for (int day = 1; day <= vq_date::DaysInMonth(year, month - 1); ++day)
                ASSERT_EQ(first_weekday_of_month(day, vq_date(year, month, day).GetDayOfWeek()), expected)
                    << year << "-" << month << "-" << day;
        }
}

// Every combination of the week's first day and the 1st's weekday fills the 42 cells once each, puts
// each day under its own weekday's column and keeps the whole month visible.
TEST(CalendarMaths, EveryWeekStartFillsTheGridWithEachDayInItsColumn) {
    for (int first_day = 0; first_day < 7; ++first_day)
        for (int first_weekday = 0; first_weekday < 7; ++first_weekday)
            for (int last : {28, 29, 30, 31}) {
                SCOPED_TRACE(testing::Message()
                             << "F " << first_day << " f " << first_weekday << " L " << last);
                const Day_range range = shown_days(first_weekday, first_day, last, true);
                ASSERT_EQ(range.last - range.first + 1, days_in_grid);
                ASSERT_LE(range.first, 1);
                ASSERT_GE(range.last, last);
                ASSERT_GT(range.first, -7); // never a whole row of the previous month
                std::set<int> cells;
                for (int d = range.first; d <= range.last; ++d) {
                    const int cell = cell_of_day(d, first_weekday, first_day);
                    ASSERT_GE(cell, 0);
                    ASSERT_LT(cell, days_in_grid);
                    cells.insert(cell);
                    EXPECT_EQ(day_of_cell(cell, first_weekday, first_day), d);
                    const int weekday = ((first_weekday + d - 1) % 7 + 7) % 7;
                    EXPECT_EQ(cell % 7, weekday_column(weekday, first_day));
                    EXPECT_EQ(is_red_day(d, first_weekday), weekday == 0);
                }
                EXPECT_EQ(cells.size(), 42u);
                EXPECT_EQ(shown_days(first_weekday, first_day, last, false), (Day_range{1, last}));
            }
}

TEST(CalendarMaths, MondayWeeksAroundASundayAndAMondayFirst) {
    // A month starting on Sunday shows the previous month's last six days first; one starting on
    // Monday starts with day 1.
    EXPECT_EQ(shown_days(0, 1, 31, true).first, -5);
    EXPECT_EQ(cell_of_day(1, 0, 1), 6);
    EXPECT_EQ(shown_days(1, 1, 31, true).first, 1);
    EXPECT_EQ(cell_of_day(1, 1, 1), 0);
    struct Case {
        int day, last, previous, shown;
    } const cases[] = {{-5, 31, 30, 25}, {0, 31, 30, 30}, {1, 31, 30, 1}, {31, 31, 30, 31}, {32, 31, 30, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(shown_number(c.day, c.last, c.previous), c.shown) << c.day;
}

TEST(CalendarMaths, HitTestTellsNoCellFromThePreviousMonthsLastDay) {
    Day_grid g;
    g.cell_width = 20;
    g.cell_height = 10;
    g.first_weekday = 0; // the 1st is a Sunday
    g.first_day = 1;     // weeks start on Monday
    g.days_in_month = 30;
    g.adjacent = true;
    const RECT zero = g.cell_rect(0); // the previous month's last day, the first row's sixth cell
    EXPECT_EQ(zero.left, 5 * 20);
    EXPECT_EQ(zero.top, 15);
    struct Case {
        const char* name;
        int x, y, day;
    } const cases[] = {
        {"the header", 30, 5, no_day},
        {"inside day 0", zero.left + 5, zero.top + 5, 0},
        {"the left edge belongs to the cell before", zero.left, zero.top + 5, -1},
        {"the right edge is the cell's", zero.right, zero.top + 5, 0},
        {"the top edge is not the cell's", zero.left + 5, zero.top, no_day},
        {"the bottom edge is", zero.left + 5, zero.bottom, 0},
        {"below the grid", 30, 7 * 10 + 20, no_day},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.hit_test(c.x, c.y), c.day) << c.name;
    g.adjacent = false;
    EXPECT_EQ(g.hit_test(zero.left + 5, zero.top + 5), no_day);
}

// A parent that records the close requests of the calendar instead of closing.
class Close_recorder : public CWnd {
public:
    std::vector<WPARAM> closes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            closes.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CalendarViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_first_day = vq_date::GetFirstDayOfWeek();
        vq_date::SetFirstDayOfWeek(1);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "calendar", WS_POPUP | WS_VISIBLE, 50, 50, 300, 300, nullptr, nullptr));
        cal.SetDate(vq_date(2026, 3, 10)); // March 2026 starts on a Sunday
        ASSERT_TRUE(cal.Create(0, RECT{0, 0, 10, 10}, &host, 100));
        win32::pump_messages();
    }
    void TearDown() override {
        cal.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        vq_date::SetFirstDayOfWeek(saved_first_day);
    }
    // A press and release at a point of a view, in the container's coordinates.
    void click_view(CCalendarComponent& view, POINT in_view) {
        const RECT& pos = view.GetPosition();
        click(pos.left + in_view.x, pos.top + in_view.y);
    }
    void click(int x, int y) {
        cal.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        cal.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    POINT centre_of_day(int day) {
        const RECT r = cal.DaysView().GetGrid().cell_rect(day);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    int saved_first_day = 0;
    Close_recorder host;
    CCalendarViewContainer cal;
};

TEST_F(CalendarViewTest, LayoutFollowsTheMeasuredViews) {
    HDC dc = ::GetDC(cal.m_hWnd);
    const SIZE month = cal.MonthView().Measure(dc), year = cal.YearView().Measure(dc),
               days = cal.DaysView().Measure(dc);
    ::ReleaseDC(cal.m_hWnd, dc);
    const RECT& y = cal.YearView().GetPosition();
    const RECT& m = cal.MonthView().GetPosition();
    const RECT& d = cal.DaysView().GetPosition();
    EXPECT_EQ(y.left, 2);
    EXPECT_EQ(y.top, 2);
    EXPECT_EQ(y.right - y.left, year.cx);
    EXPECT_EQ(m.top, 2);
    EXPECT_GE(m.right - m.left, month.cx);
    EXPECT_EQ(d.left, 2);
    EXPECT_EQ(d.top, std::max(year.cy, month.cy) + 4);
    EXPECT_EQ(d.bottom - d.top, days.cy);
    RECT client{};
    cal.GetClientRect(&client);
    EXPECT_EQ(client.right, (d.right - d.left) + 4);
    EXPECT_EQ(client.bottom, (d.bottom - d.top) + std::max(year.cy, month.cy) + 6);
    EXPECT_EQ(::GetCapture(), cal.m_hWnd);
}

TEST_F(CalendarViewTest, PressesOutsideCloseWithCancelAndMarginsDoNothing) {
    click(1, 1); // the margin left of the year view
    EXPECT_TRUE(host.closes.empty());
    click(-5, 400);
    ASSERT_EQ(host.closes.size(), 1u);
    EXPECT_EQ(host.closes[0], 2u);
}

TEST_F(CalendarViewTest, ADayClickChoosesItAndClosesEvenInTheNextMonth) {
    click_view(cal.DaysView(), centre_of_day(20));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 20));
    ASSERT_EQ(host.closes.size(), 1u);
    EXPECT_EQ(host.closes[0], 1u);
    // A greyed day of April in the last row.
    click_view(cal.DaysView(), centre_of_day(33));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 4, 2));
    EXPECT_EQ(host.closes.size(), 2u);
    // The header is no day: nothing changes, nothing closes.
    click_view(cal.DaysView(), POINT{30, 4});
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 4, 2));
    EXPECT_EQ(host.closes.size(), 2u);
}

TEST_F(CalendarViewTest, ADateGivenAfterCreationIsTheDayShownAndClicksCountFromIt) {
    cal.SetDate(vq_date(2026, 3, 3));
    EXPECT_EQ(cal.DaysView().GetDay(), 3) << "the chosen day follows the new date";
    click_view(cal.DaysView(), centre_of_day(10));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 10));
}

TEST_F(CalendarViewTest, TheFirstPressOnAnotherViewOnlyActivatesIt) {
    RECT right;
    cal.MonthView().GetPartRect(right, CCalendarComponent::part_right);
    const POINT arrow{(right.left + right.right) / 2, (right.top + right.bottom) / 2};
    click_view(cal.MonthView(), arrow);
    EXPECT_EQ(cal.GetActiveView(), CCalendarViewContainer::view_month);
    EXPECT_EQ(cal.GetMonth(), 2);
    click_view(cal.MonthView(), arrow);
    EXPECT_EQ(cal.GetMonth(), 3);
    // A day press from the month view counts at once.
    click_view(cal.DaysView(), centre_of_day(15));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 4, 15));
    EXPECT_EQ(cal.GetActiveView(), CCalendarViewContainer::view_days);
    EXPECT_EQ(host.closes.size(), 1u);
}

TEST_F(CalendarViewTest, KeysStepTheActiveViewAndTabCyclesForwardOnly) {
    cal.ActivateView(CCalendarViewContainer::view_days);
    cal.SetDate(vq_date(2026, 3, 3));
    cal.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 2, 24));
    EXPECT_EQ(cal.DaysView().GetDay(), 24);
    cal.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(cal.GetActiveView(), CCalendarViewContainer::view_year);
    cal.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(cal.GetYear(), 2027);
    cal.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(cal.GetActiveView(), CCalendarViewContainer::view_month);
    cal.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(cal.GetDate(), vq_date(2027, 1, 24));
    cal.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(cal.GetActiveView(), CCalendarViewContainer::view_days);
}

TEST(CalendarViewClasses, TheFourClassesAreRegisteredAsGlobalClassesAndAgainHarmlessly) {
    CCalendarViewContainer::RegisterWindowClasses();
    CCalendarViewContainer::RegisterWindowClasses();
    for (const char* name : {"CalendarViewContainer", "DaysTableView", "MonthView", "YearView"}) {
        WNDCLASSA wc{};
        ASSERT_TRUE(::GetClassInfoA(nullptr, name, &wc)) << name;
        EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS),
                  CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS)
            << name;
    }
}

// The views are children with the container's own style, at the recorded layout's places and ids.
TEST_F(CalendarViewTest, ViewsTakeTheContainersStyleAndTheNextIds) {
    const CCalendarViewContainer::View_layout& l = cal.GetLayout();
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(cal.m_hWnd, GWL_STYLE));
    EXPECT_EQ(style & 0x52010100u, 0x52010100u);
    struct Case {
        CCalendarComponent& view;
        POINT at;
        SIZE size;
        int id;
    } const cases[] = {{cal.YearView(), l.year_at, l.year, 101},
                       {cal.MonthView(), l.month_at, l.month, 102},
                       {cal.DaysView(), l.days_at, l.days, 103}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.view.GetPosition().left, c.at.x);
        EXPECT_EQ(c.view.GetPosition().top, c.at.y);
        EXPECT_EQ(c.view.GetPosition().right - c.at.x, c.size.cx);
        EXPECT_EQ(c.view.GetDlgCtrlID(), c.id);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(c.view.m_hWnd, GWL_STYLE)) & WS_TABSTOP,
                  DWORD{WS_TABSTOP});
    }
    EXPECT_EQ(l.month_at.x, l.days.cx - l.month.cx + 2);
}

// Dragging with the mouse held moves the date over the month's own days and passes over the greyed
// ones; the release chooses the day under it.
TEST_F(CalendarViewTest, DraggingOverTheGridFollowsOnlyTheMonthsDays) {
    const RECT& days = cal.DaysView().GetPosition();
    auto at = [&](int day) {
        const POINT c = centre_of_day(day);
        return MAKELPARAM(days.left + c.x, days.top + c.y);
    };
    cal.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(10));
    EXPECT_EQ(cal.GetDay(), 10);
    cal.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(18));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 18));
    cal.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(33)); // a day of April: ignored
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 18));
    cal.SendMessage(WM_MOUSEMOVE, 0, at(25)); // the button no longer held
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 18));
    cal.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(24));
    cal.SendMessage(WM_LBUTTONUP, 0, at(24));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 24));
    ASSERT_EQ(host.closes.size(), 1u);
    EXPECT_EQ(host.closes[0], 1u);
    // Without the container's capture the days table hears the moves itself.
    cal.DaysView().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre_of_day(5).x, centre_of_day(5).y));
    EXPECT_EQ(cal.GetDate(), vq_date(2026, 3, 5));
}

// A day step repaints the month view only across a month end and the year view only across a year end.
TEST_F(CalendarViewTest, ChangingTheDateRepaintsOnlyTheViewsWhoseTextChanged) {
    struct Case {
        vq_date from;
        bool month, year;
    } const cases[] = {{vq_date(2026, 3, 10), false, false},
                       {vq_date(2026, 3, 31), true, false},
                       {vq_date(2026, 12, 31), true, true}};
    for (const Case& c : cases) {
        cal.SetDate(c.from);
        for (CCalendarComponent* v : {static_cast<CCalendarComponent*>(&cal.DaysView()),
                                      static_cast<CCalendarComponent*>(&cal.MonthView()),
                                      static_cast<CCalendarComponent*>(&cal.YearView())})
            ::ValidateRect(v->m_hWnd, nullptr);
        cal.ChangeDate(CCalendarViewContainer::unit_day, 1);
        RECT r{};
        EXPECT_TRUE(::GetUpdateRect(cal.DaysView().m_hWnd, &r, FALSE));
        EXPECT_EQ(::GetUpdateRect(cal.MonthView().m_hWnd, &r, FALSE) != FALSE, c.month) << c.from.GetDay();
        EXPECT_EQ(::GetUpdateRect(cal.YearView().m_hWnd, &r, FALSE) != FALSE, c.year) << c.from.GetMonth();
    }
}

// Losing the focus closes with the last close result; the focus moving into a view of its own does not.
TEST_F(CalendarViewTest, LosingTheFocusClosesWithTheLastResult) {
    cal.ActivateView(CCalendarViewContainer::view_month);
    cal.MonthView().SetStateFlag(CCalendarViewContainer::view_month, false);
    cal.SetFocus();
    win32::pump_messages();
    EXPECT_TRUE(cal.HasFocusWithin());
    EXPECT_TRUE(cal.HasStateFlag(CCalendarViewContainer::view_days))
        << "the focus makes the days table active";
    cal.DaysView().SetFocus();
    win32::pump_messages();
    EXPECT_TRUE(host.closes.empty());
    cal.SetFocus();
    win32::pump_messages();
    EXPECT_TRUE(host.closes.empty());
    host.SetFocus();
    win32::pump_messages();
    ASSERT_EQ(host.closes.size(), 1u);
    EXPECT_EQ(host.closes[0], 0u);
    cal.SetFocus();
    win32::pump_messages();
    click(-5, 400); // cancel, and the parent here does not close
    host.SetFocus();
    win32::pump_messages();
    ASSERT_EQ(host.closes.size(), 3u);
    EXPECT_EQ(host.closes[2], 2u);
}

TEST_F(CalendarViewTest, PictureShowsTheSelectedDayAndTheActiveMonth) {
    cal.SetFocus();
    cal.ActivateView(CCalendarViewContainer::view_month);
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("calendar_views.png");
    ASSERT_TRUE(win32::save_window_png(cal.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    // The selected day (the 10th) is drawn on an opaque background; the month view is highlighted.
    const RECT& days = cal.DaysView().GetPosition();
    const RECT cell = cal.DaysView().GetGrid().cell_rect(10);
    bool highlighted_cell = false;
    for (int x = cell.left + 1; x < cell.right; ++x)
        for (int y = cell.top + 1; y < cell.bottom; ++y)
            highlighted_cell |= pic.at(days.left + x, days.top + y) == ::GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(highlighted_cell);
    const RECT& month = cal.MonthView().GetPosition();
    EXPECT_EQ(pic.at((month.left + month.right) / 2, month.bottom - 2), ::GetSysColor(COLOR_HIGHLIGHT));
    const RECT& year = cal.YearView().GetPosition();
    EXPECT_EQ(pic.at(year.left + 3, year.bottom - 2), ::GetSysColor(COLOR_BTNFACE));
}

} // namespace
