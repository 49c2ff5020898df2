// The calendar behind a Gantt chart's rows: the days off of the project's working calendar shaded
// along the time axis, and grounds laid over it that leave them shaded.
#include "VorelGantt/CCalendarDo.h"

#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<std::int32_t, std::int32_t>>;

std::int32_t day(int y, int m, int d) {
    return CCalendarCalculator::day_of(vq_date(y, m, d));
}

// Monday 5 to Monday 19 January 2026 over a container whose axis gives each day `px` pixels.
vorel_gantt::Time_axis two_weeks(std::int32_t px, bool across = false) {
    const vorel_gantt::Time_range range{vq_date(2026, 1, 5), vq_date(2026, 1, 19)};
    const std::int32_t length = 14 * px + 2 * vorel_gantt::axis_pad;
    const RECT container = across ? RECT{0, 0, 50, length} : RECT{0, 0, length, 50};
    return vorel_gantt::Time_axis(across, container, range);
}

TEST(Gantt_calendar, ShadesTheDaysOffAlongTheAxisAndNoneWhenDaysAreTooNarrow) {
    struct Case {
        const char* what;
        std::int32_t px;
        std::vector<std::pair<std::int32_t, std::int32_t>> off; // days off besides the weekends
        std::uint32_t working = 0x3E;
        Spans spans;
    } cases[] = {
        {"Monday to Friday: the two weekends", 20, {}, 0x3E, {{104, 144}, {244, 284}}},
        {"a Wednesday off", 20, {{day(2026, 1, 7), day(2026, 1, 8)}}, 0x3E, {{44, 64}, {104, 144}, {244, 284}}},
        {"a Friday off joins its weekend", 20, {{day(2026, 1, 9), day(2026, 1, 10)}}, 0x3E,
         {{84, 144}, {244, 284}}},
        {"a six-day week", 20, {}, 0x7E, {{124, 144}, {264, 284}}},
        {"days of 3 pixels are still shaded", 3, {}, 0x3E, {{19, 25}, {40, 46}}},
        {"days of 2 pixels are not", 2, {}, 0x3E, {}},
    };
    for (const Case& k : cases) {
        CCalendarDo calendar(nullptr);
        Calendar_definition definition;
        definition.working_days = k.working;
        definition.days_off = k.off;
        calendar.set_calendar(definition);
        const vorel_gantt::Time_axis axis = two_weeks(k.px);
        calendar.lay_out(axis, RECT{0, 0, axis.hi + vorel_gantt::axis_pad, 50});
        EXPECT_EQ(calendar.days_off_between(axis.lo, axis.hi), k.spans) << k.what;
    }
    // Only what meets the span asked for, cut to it.
    CCalendarDo calendar(nullptr);
    calendar.lay_out(two_weeks(20), RECT{0, 0, 288, 50});
    EXPECT_EQ(calendar.days_off_between(120, 250), (Spans{{120, 144}, {244, 250}}));
    EXPECT_TRUE(calendar.days_off_between(250, 250).empty());
    EXPECT_EQ(calendar.GetShapeKind(), Calendar_shape::shape_kind);
    EXPECT_EQ(calendar.GetZOrder(), 2000);
    EXPECT_FALSE(calendar.CanBeSelected(nullptr));
}

struct Surface {
    const win32_test::Offscreen surface{300, 300};
    HDC dc = surface.dc();
    Surface() {
        const RECT all{0, 0, 300, 300};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST(Gantt_calendar, DrawsTheDaysOffAndFillsGroundsAroundThemInBothOrientations) {
    constexpr COLORREF white = RGB(255, 255, 255), red = RGB(220, 0, 0);
    for (const bool across : {false, true}) {
        CCalendarDo calendar(nullptr);
        const vorel_gantt::Time_axis axis = two_weeks(20, across);
        const RECT visible = across ? RECT{0, 0, 50, 288} : RECT{0, 0, 288, 50};
        calendar.lay_out(axis, visible);
        const auto at = [&](const Surface& s, int t, int r) { return across ? s.at(r, t) : s.at(t, r); };
        Surface drawn;
        calendar.Draw(drawn.dc, 0, nullptr);
        EXPECT_EQ(at(drawn, 50, 25), white) << across << ": a working day is left clear";
        EXPECT_NE(at(drawn, 120, 25), white) << across << ": a Saturday is shaded";
        EXPECT_EQ(at(drawn, 50, 60), white) << across << ": nothing outside the chart";

        Surface filled;
        calendar.fill_with_color_where_pattern_is_transparent(
            filled.dc, across ? RECT{10, 0, 40, 288} : RECT{0, 10, 288, 40}, red, 0, nullptr);
        EXPECT_EQ(at(filled, 50, 25), red) << across;
        EXPECT_EQ(at(filled, 120, 25), white) << across << ": the weekend is left to the pattern";
        EXPECT_EQ(at(filled, 150, 25), red) << across;
        EXPECT_EQ(at(filled, 50, 5), white) << across << ": only the rectangle";
    }
}

class Recording_observer : public Calendar_shape_observer {
public:
    void on_calendar_changed(Calendar_shape&) override { ++changed; }
    void on_calendar_gone(Calendar_shape& calendar) override {
        ++gone;
        EXPECT_TRUE(calendar.observers().empty()) << "the calendar holds no observer while it goes";
    }
    int changed = 0, gone = 0;
};

TEST(Gantt_calendar, TellsItsObserversOfChangedDaysOffAndOfItsGoing) {
    Recording_observer first, second;
    {
        CCalendarDo calendar(nullptr);
        calendar.add_observer(&first);
        calendar.add_observer(&first);
        calendar.add_observer(&second);
        ASSERT_EQ(calendar.observers().size(), 2u) << "an observer is held once";
        calendar.set_calendar(Calendar_definition{});
        EXPECT_EQ(first.changed, 0) << "the same calendar again changes nothing";
        Calendar_definition holiday;
        holiday.days_off = {{day(2026, 1, 7), day(2026, 1, 8)}};
        calendar.set_calendar(holiday);
        EXPECT_EQ(first.changed, 1);
        EXPECT_EQ(second.changed, 1);
        calendar.remove_observer(&first);
        calendar.set_calendar(Calendar_definition{});
        EXPECT_EQ(first.changed, 1) << "a removed observer is not told";
        EXPECT_EQ(second.changed, 2);
        // A project without a calendar of its own works Monday to Friday.
        calendar.set_project(nullptr);
        EXPECT_EQ(calendar.calendar().definition().working_days, 0x3Eu);
        EXPECT_TRUE(calendar.calendar().definition().days_off.empty());
    }
    EXPECT_EQ(first.gone, 0);
    EXPECT_EQ(second.gone, 1);
}

} // namespace
