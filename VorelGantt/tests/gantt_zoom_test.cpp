// The zoom and scroll of a Gantt time axis: the ladder of day widths with its limits, the unit the scale
// marks at a width, the date under the mouse kept by a zoom, and a sheet's Gantt column zoomed with
// Ctrl and the wheel or + and -, scrolled with Shift and the wheel or the arrows, back to its whole span
// when zoomed out.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/gantt_axis.h"
#include "VorelGantt/gantt_zoom.h"
#include "VorelGantt/tests/gantt_sheet_fixture.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vorel_gantt;

TEST(Gantt_zoom, TheLadderStepsInAndOutAndStopsAtItsLimits) {
    struct Case {
        const char* what;
        long from;
        int steps;
        long lowest;
        long to;
    } cases[] = {
        {"one step in", 4, 1, 1, 6},
        {"one step out", 4, -1, 1, 3},
        {"four in", 4, 4, 1, 16},
        {"between steps, in: the step above", 5, 1, 1, 6},
        {"between steps, out: the step below", 5, -1, 1, 4},
        {"the top stays", 100, 1, 1, 100},
        {"the bottom stays", 1, -1, 1, 1},
        {"far out stops at the bottom", 64, -40, 1, 1},
        {"a lowest width bounds a zoom out", 12, -3, 6, 6},
        {"out of range comes into it", 500, 0, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoom_day_pixels(c.from, c.steps, c.lowest), c.to) << c.what;
}

TEST(Gantt_zoom, TheScaleMarksDaysWeeksMonthsOrYearsByTheWidthOfADay) {
    struct Case {
        double day_pixels;
        Scale_unit unit;
    } cases[] = {{100, Scale_unit::days}, {20, Scale_unit::days},  {16, Scale_unit::weeks},
                 {6, Scale_unit::weeks},  {4, Scale_unit::months}, {0.3, Scale_unit::months},
                 {0.2, Scale_unit::years}};
    for (const Case& c : cases)
        EXPECT_EQ(scale_unit(c.day_pixels), c.unit) << c.day_pixels;
}

TEST(Gantt_zoom, AZoomKeepsTheDateUnderTheAnchorWithinTheContent) {
    struct Case {
        const char* what;
        long start, anchor;
        double from, to;
        long content, view, expected;
    } cases[] = {
        // Pixel 100 of the scale doubles to 200 and stays 100 into the view.
        {"in about the anchor", 0, 100, 4, 8, 2000, 400, 100},
        {"out about the anchor", 100, 100, 8, 4, 1000, 400, 0},
        {"in from a scrolled view", 300, 200, 4, 16, 8000, 400, 1800},
        {"never before the start", 0, 0, 8, 4, 1000, 400, 0},
        {"never past the end", 500, 390, 4, 8, 1000, 400, 600},
        {"content inside the view", 50, 100, 4, 2, 300, 400, 0},
        {"an unusable width keeps the start", 120, 100, 0, 4, 1000, 400, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchored_view_start(c.start, c.anchor, c.from, c.to, c.content, c.view), c.expected)
            << c.what;
    EXPECT_EQ(wheel_zoom_steps(120), 1);
    EXPECT_EQ(wheel_zoom_steps(-240), -2);
    EXPECT_EQ(wheel_zoom_steps(30), 1) << "a fine wheel zooms a step too";
    EXPECT_EQ(wheel_zoom_steps(0), 0);
}

TEST(Gantt_zoom, AScaledAxisGivesEveryDayItsWidthAndTheMarksTheirUnit) {
    // 1 to 31 March 2027 (a Monday): 31 days.
    const Time_range range{vq_date(2027, 3, 1), vq_date(2027, 4, 1)};
    const RECT container{10, 0, 410, 100};
    struct Case {
        long day_pixels;
        Scale_unit unit;
        int marks;      // marks of the whole range (one may stand at its end)
        int first_room; // pixels from the first mark to the next
    } cases[] = {
        {24, Scale_unit::days, 32, 24},  // every day and the range's end
        {8, Scale_unit::weeks, 5, 56},   // Mondays 1, 8, 15, 22 and 29 March
        {4, Scale_unit::months, 2, 124}, // March, and April at the range's end
    };
    for (const Case& c : cases) {
        const Time_axis axis = Time_axis::scaled(false, container, range, c.day_pixels, 0);
        EXPECT_EQ(axis.lo, 10 + axis_pad);
        EXPECT_EQ(axis.at(vq_date(2027, 3, 11)) - axis.at(vq_date(2027, 3, 1)), 10 * c.day_pixels);
        EXPECT_DOUBLE_EQ(axis.day_pixels(), static_cast<double>(c.day_pixels));
        std::vector<Axis_mark> marks;
        for_each_mark(axis, range, [&](const Axis_mark& m) { marks.push_back(m); });
        ASSERT_EQ(static_cast<int>(marks.size()), c.marks) << c.day_pixels;
        EXPECT_EQ(marks.front().unit, c.unit) << c.day_pixels;
        EXPECT_EQ(marks.front().room, c.first_room) << c.day_pixels;
        EXPECT_TRUE(marks.front().first);
    }
    // Scrolled by 300 pixels at 24 a day, the view starts in 13 March (12.3 days in) and the first mark
    // visited from the view's start on is that day's, carrying what the first mark carries.
    const Time_axis scrolled = Time_axis::scaled(false, container, range, 24, 300);
    EXPECT_EQ(scrolled.at(vq_date(2027, 3, 1)), 10 + axis_pad - 300);
    std::vector<Axis_mark> shown;
    for_each_mark(
        scrolled, range, [&](const Axis_mark& m) { shown.push_back(m); }, container.left, container.right);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().date, vq_date(2027, 3, 13));
    EXPECT_TRUE(shown.front().first);
    EXPECT_EQ(shown.size(), 17u) << "13 to 29 March: the days that meet the 400 pixels";
}

// A sheet whose Gantt column (the sheet's last, about 490 pixels) shows activities over 1 March to
// 9 April 2027 (40 days: 12 pixels a day and a bit when spread), the last one from 5 April.
class Sheet_zoom : public gantt_test::Gantt_sheet_fixture {
protected:
    Sheet_zoom() : Gantt_sheet_fixture(160) {}
    void SetUp() override {
        Gantt_sheet_fixture::SetUp();
        qCollection* activities = add_site();
        const auto dated = [&](const char* text, int first, int last) {
            return add_dated(activities, text, vq_date(2027, 3, 1), first, last);
        };
        first = dated("First", 0, 4);
        dated("Middle", 10, 14);
        last = dated("Last", 35, 39);
        show(site, {first, last});
        paint();
    }
    POINT in_column(double fraction) {
        const RECT& r = container().get_rect();
        const Sheet_rect cell = table.cell_rect(0, 0);
        return POINT{r.left + static_cast<LONG>(fraction * (r.right - r.left)), (cell.top + cell.bottom) / 2};
    }
    // The minute of the axis at a device x.
    double minute_at(LONG x) {
        const Time_axis& axis = manager()->axis();
        return static_cast<double>(axis.first) + (x - axis.lo) * axis.minutes_per_pixel();
    }
    bool wheel(POINT p, UINT keys, short delta) {
        const bool taken = table.on_graphics_wheel(p, keys, delta);
        paint();
        return taken;
    }

    qItem *first = nullptr, *last = nullptr;
};

TEST_F(Sheet_zoom, CtrlAndTheWheelZoomTheColumnAboutTheMouseAndBackToItsWholeSpan) {
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const RECT r = container().get_rect();
    EXPECT_EQ(m->day_pixels(), 0) << "the column starts with its whole span";
    const double spread = m->axis().day_pixels();
    ASSERT_GT(spread, 12.0);
    ASSERT_LT(spread, 16.0);

    const POINT p = in_column(0.6);
    const double under = minute_at(p.x);
    EXPECT_FALSE(wheel(p, 0, 120)) << "the plain wheel is the sheet's";
    ASSERT_TRUE(wheel(p, MK_CONTROL, 120));
    EXPECT_EQ(m->day_pixels(), 16) << "the ladder's step above the spread width";
    EXPECT_NEAR(minute_at(p.x), under, 24 * 60 / 16.0) << "the date under the mouse stays there";
    ASSERT_TRUE(wheel(p, MK_CONTROL, 240));
    EXPECT_EQ(m->day_pixels(), 32);
    EXPECT_NEAR(minute_at(p.x), under, 24 * 60 / 32.0);
    EXPECT_GT(m->time_scroll(), 0);

    // The last activity's bar lies past the view now; Shift and the wheel bring it in, and stop at the
    // scale's end, which leaves room past the last day.
    const auto last_bar = [&] { return m->find_task(last->get_handle())->GetRect(); };
    EXPECT_GT(last_bar().left, r.right);
    for (int i = 0; i < 40; ++i)
        wheel(p, MK_SHIFT, -120);
    EXPECT_LT(last_bar().right + CGanttDrawManager::tail_room - 10, r.right) << "the end's room in view";
    EXPECT_GT(last_bar().left, r.left);
    const long at_end = m->time_scroll();
    EXPECT_TRUE(wheel(p, MK_SHIFT, -120)) << "taken at the end too";
    EXPECT_EQ(m->time_scroll(), at_end);

    // Zoomed out past the spread width, the column shows its whole span again.
    ASSERT_TRUE(wheel(p, MK_CONTROL, -120));
    EXPECT_EQ(m->day_pixels(), 24);
    ASSERT_TRUE(wheel(p, MK_CONTROL, -360));
    EXPECT_EQ(m->day_pixels(), 0);
    EXPECT_EQ(m->time_scroll(), 0);
    EXPECT_EQ(m->axis().lo, r.left + axis_pad);
    EXPECT_EQ(m->axis().hi, r.right - axis_pad);
    EXPECT_TRUE(wheel(p, MK_CONTROL, -120)) << "Ctrl and the wheel are the column's even at its limit";
    EXPECT_EQ(m->day_pixels(), 0);
    EXPECT_FALSE(wheel(p, MK_SHIFT, -120)) << "unzoomed, there is nothing to scroll";
}

// The sheet's own Shift-wheel over the column (the frame's path) turns the column's drawing by 700
// ten-thousandths of its scale: its manager moves the time and lays out the bars that come into view,
// and the sheet stays.
TEST_F(Sheet_zoom, ShiftAndTheWheelThroughTheSheetTurnTheColumnsTimeAndBringItsLaterBars) {
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    const RECT r = container().get_rect();
    const POINT p = in_column(0.6);
    const std::int32_t across = table.column_scroll();
    EXPECT_FALSE(table.on_shift_wheel(p, -120)) << "spread whole, the column has nothing to turn";
    EXPECT_EQ(m->time_scroll(), 0);

    ASSERT_TRUE(wheel(p, MK_CONTROL, 240));
    ASSERT_EQ(m->day_pixels(), 24);
    const auto days = static_cast<long>(m->axis().length / (24 * 60));
    const long step = std::lround(0.07 * static_cast<double>(CGanttDrawManager::scale_length(days, 24)));
    const long from = m->time_scroll();
    EXPECT_TRUE(table.on_shift_wheel(p, -120));
    EXPECT_EQ(m->time_scroll(), from + step) << "towards the user: later, by 700 of the whole scale";
    EXPECT_TRUE(table.on_shift_wheel(p, 120));
    EXPECT_EQ(m->time_scroll(), from) << "away from the user: back";

    const auto last_bar = [&] { return m->find_task(last->get_handle())->GetRect(); };
    ASSERT_GT(last_bar().left, r.right);
    for (int i = 0; i < 40 && last_bar().left >= r.right; ++i) {
        EXPECT_TRUE(table.on_shift_wheel(p, -120));
        paint();
    }
    EXPECT_LT(last_bar().left, r.right) << "the last activity's bar is laid out in view";
    EXPECT_EQ(table.column_scroll(), across) << "the sheet itself stays";
}

TEST_F(Sheet_zoom, PlusMinusAndTheArrowsZoomAndScrollTheFocusedColumn) {
    CGanttDrawManager* m = manager();
    ASSERT_NE(m, nullptr);
    // A press beside the bars gives the column the keys.
    table.on_left_button_down(in_column(0.5), {});
    table.on_left_button_up(in_column(0.5));
    ASSERT_TRUE(table.graphics_cells().has_focus());
    const double middle = minute_at(in_column(0.5).x);

    struct Step {
        const char* what;
        unsigned key;
        long day_pixels;
    } steps[] = {
        {"+ zooms in", VK_OEM_PLUS, 16},
        {"the keypad's + too", VK_ADD, 24},
        {"- zooms out", VK_OEM_MINUS, 16},
        {"- past the spread width: the whole span", VK_SUBTRACT, 0},
        {"- at the whole span stays", VK_OEM_MINUS, 0},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(table.on_key_down(s.key, {})) << s.what;
        paint();
        EXPECT_EQ(m->day_pixels(), s.day_pixels) << s.what;
    }
    EXPECT_FALSE(table.on_char(U'-', {})) << "no typing into the sheet";
    EXPECT_FALSE(table.is_editing());

    ASSERT_TRUE(table.on_key_down(VK_ADD, {}));
    paint();
    EXPECT_NEAR(minute_at(container().get_rect().left +
                          (container().get_rect().right - container().get_rect().left) / 2),
                middle, 24 * 60 / 16.0 + 1)
        << "+ zooms about the column's middle";
    const long scroll = m->time_scroll();
    EXPECT_TRUE(table.on_key_down(VK_RIGHT, {}));
    paint();
    EXPECT_GT(m->time_scroll(), scroll) << "Right scrolls later";
    EXPECT_TRUE(table.on_key_down(VK_LEFT, {}));
    paint();
    EXPECT_EQ(m->time_scroll(), scroll) << "Left back";
    EXPECT_TRUE(presenter.navigations.empty()) << "the sheet's cursor did not move";
}

} // namespace
