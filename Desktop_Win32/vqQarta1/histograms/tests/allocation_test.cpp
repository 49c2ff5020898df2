#include "histograms/Employee_allocation_calculator.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using histograms::Allocation_block;
using histograms::Allocation_item;
using histograms::Allocation_share_rule;
using histograms::Employee_allocation_calculator;

namespace {

constexpr int day = vq_date::minutes_per_day;

vq_date at(int y, int m, int d, int hour = 0, int minute = 0) {
    return vq_date(y, m, d, hour, minute);
}

// The repository's three calendars as the calculator reads them: Standard with New Year off,
// Six-day week derived from it (so New Year is off too) and Continuous.
Calendar_definition standard() {
    const std::int32_t ny = CCalendarCalculator::day_of(at(2025, 1, 1));
    return {480, 1020, 0x3E, {{ny, ny + 1}}};
}
Calendar_definition six_day() {
    Calendar_definition d = standard();
    d.workday_start = 420;
    d.working_days = 0x7E;
    return d;
}
Calendar_definition continuous() {
    return {0, 1440, 0x7F, {}};
}

CCalendarCalculator calculator(const Calendar_definition& d) {
    CCalendarCalculator c(false);
    c.Init(d);
    return c;
}

// Runs a body under a time zone and puts the old one back.
template <class F> auto under_zone(const char* zone, F body) {
    const char* old = std::getenv("TZ");
    const std::string keep = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    auto result = body();
    if (old)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    return result;
}

} // namespace

TEST(CalendarCalculator, WorkTimeBetweenHandWorkedCases) {
    struct Case {
        const char* what;
        Calendar_definition calendar;
        vq_date from, to;
        std::int64_t minutes;
    };
    const Case cases[] = {
        {"standard week over New Year", standard(), at(2024, 12, 30), at(2025, 1, 4), 4 * 540},
        {"standard inside one day", standard(), at(2025, 1, 2, 10), at(2025, 1, 2, 12), 120},
        {"standard before and after hours", standard(), at(2025, 1, 2, 7), at(2025, 1, 2, 18), 540},
        {"standard weekend", standard(), at(2025, 1, 4), at(2025, 1, 6), 0},
        {"reversed range", standard(), at(2025, 1, 4), at(2024, 12, 30), 0},
        {"six-day week keeps its master's New Year", six_day(), at(2024, 12, 30), at(2025, 1, 5), 5 * 600},
        {"continuous over a leap day", continuous(), at(2024, 2, 28), at(2024, 3, 1), 2 * 1440},
        {"continuous to the last minute", continuous(), at(2025, 1, 6), at(2025, 1, 6, 23, 59), 1439},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculator(c.calendar).GetWorkTimeBetweenNew(c.from, c.to), c.minutes) << c.what;
}

TEST(CalendarCalculator, DaysOnWhichTheClocksChangeKeepTheirHours) {
    // Spring forward and fall back in the zones that have them; minutes of a date carry no zone.
    const auto both = [] {
        const CCalendarCalculator c = calculator(continuous());
        return std::vector<std::int64_t>{c.GetWorkTimeBetweenNew(at(2025, 3, 30), at(2025, 3, 31)),
                                         c.GetWorkTimeBetweenNew(at(2025, 10, 26), at(2025, 10, 27)),
                                         at(2025, 3, 31) - at(2025, 3, 30)};
    };
    const auto rome = under_zone("Europe/Rome", both), utc = under_zone("UTC", both);
    EXPECT_EQ(rome, utc);
    EXPECT_EQ(rome, (std::vector<std::int64_t>{1440, 1440, 1440}));
}

TEST(CalendarCalculator, OverlappingDaysOffCountOnce) {
    Calendar_definition d = continuous();
    const std::int32_t first = CCalendarCalculator::day_of(at(2025, 1, 6));
    d.days_off = {{first + 1, first + 3}, {first, first + 2}};
    EXPECT_EQ(calculator(d).GetWorkTimeBetweenNew(at(2025, 1, 6), at(2025, 1, 10)), 1440);
}

TEST(EmployeeAllocation, DayValuesMatchHandWorkedTables) {
    struct Case {
        const char* what;
        Calendar_definition calendar;
        vq_date window;
        std::vector<Allocation_item> items;
        std::vector<std::int64_t> first_days; // the window's first days, the rest 0
    };
    const Case cases[] = {
        {"a working week",
         standard(),
         at(2025, 1, 6),
         {{at(2025, 1, 6), at(2025, 1, 11), 1000}},
         {200, 200, 200, 200, 200, 0, 0}},
        {"New Year gets nothing",
         standard(),
         at(2024, 12, 30),
         {{at(2024, 12, 30), at(2025, 1, 4), 100}},
         {25, 25, 0, 25, 25, 0}},
        {"shares truncate", standard(), at(2025, 1, 6), {{at(2025, 1, 6), at(2025, 1, 9), 10}}, {3, 3, 3, 0}},
        {"parts of days",
         standard(),
         at(2025, 1, 6),
         {{at(2025, 1, 6, 12), at(2025, 1, 7, 12), 900}},
         {500, 400, 0}},
        {"an item begun before the window",
         standard(),
         at(2025, 1, 8),
         {{at(2025, 1, 6), at(2025, 1, 11), 1000}},
         {200, 200, 200, 0}},
        {"six-day week works Saturday",
         six_day(),
         at(2024, 12, 30),
         {{at(2024, 12, 30), at(2025, 1, 5), 500}},
         {100, 100, 0, 100, 100, 100, 0}},
        {"the whole day counts, to its last minute",
         continuous(),
         at(2025, 1, 6),
         {{at(2025, 1, 6), at(2025, 1, 7), 1440}},
         {1440, 0}},
        {"both days of clock changes",
         continuous(),
         at(2025, 3, 29),
         {{at(2025, 3, 29), at(2025, 4, 1), 300}},
         {100, 100, 100, 0}},
        {"items add up, reversed dates put in order",
         standard(),
         at(2025, 1, 6),
         {{at(2025, 1, 6), at(2025, 1, 8), 200}, {at(2025, 1, 8), at(2025, 1, 7), 50}},
         {100, 150, 0}},
        {"a negative amount adds nothing",
         standard(),
         at(2025, 1, 6),
         {{at(2025, 1, 6), at(2025, 1, 8), -200}},
         {0, 0, 0}},
        {"an item after the window adds nothing",
         standard(),
         at(2025, 1, 6),
         {{at(2026, 2, 2), at(2026, 2, 4), 200}},
         {0}},
    };
    for (const Case& c : cases) {
        const CCalendarCalculator calendar = calculator(c.calendar);
        Allocation_block block;
        Allocation_share_rule(calendar).rebuild(block, c.window, c.items);
        ASSERT_TRUE(block.is_computed()) << c.what;
        for (int d = 0; d < Allocation_block::day_count; ++d) {
            const std::int64_t want = d < static_cast<int>(c.first_days.size()) ? c.first_days[d] : 0;
            ASSERT_EQ(block.value(d), want) << c.what << ", day " << d;
        }
    }
}

TEST(EmployeeAllocation, WindowRunsThreeHundredSixtyFiveDaysWhateverTheYear) {
    const CCalendarCalculator calendar = calculator(continuous());
    Allocation_block block;
    Allocation_share_rule(calendar).rebuild(block, at(2024, 3, 1, 15), {});
    EXPECT_EQ(block.window_start(), at(2024, 3, 1));
    EXPECT_EQ(block.window_end(), at(2025, 3, 1));
    EXPECT_EQ(block.day_index(at(2025, 3, 1, 23, 59)), 365);
    EXPECT_EQ(block.day_index(at(2025, 3, 2)), -1);
    EXPECT_EQ(block.day_index(at(2024, 2, 29)), -1);
    EXPECT_EQ(block.value(-1), 0);
    EXPECT_EQ(block.value(366), 0);
}

TEST(EmployeeAllocation, ItemLongerThanAYearSharesOnlyItsFirstYear) {
    const CCalendarCalculator calendar = calculator(continuous());
    Allocation_block block;
    const vq_date w = at(2025, 1, 1);
    Allocation_share_rule(calendar).rebuild(block, w, {{w, w + 400 * day, 4000}});
    std::int64_t sum = 0;
    for (int d = 0; d < Allocation_block::day_count; ++d) {
        EXPECT_EQ(block.value(d), d < 365 ? 10 : 0) << d;
        sum += block.value(d);
    }
    EXPECT_EQ(sum, 3650);
}

TEST(EmployeeAllocation, TakingOutAndUpdatingMirrorAdding) {
    const CCalendarCalculator calendar = calculator(standard());
    const Allocation_share_rule calc(calendar);
    const Allocation_item a{at(2025, 1, 6), at(2025, 1, 11), 1000};
    const Allocation_item moved{at(2025, 1, 13), at(2025, 1, 18), 1000};
    const Allocation_item negative{at(2025, 1, 6), at(2025, 1, 11), -1000};

    Allocation_block block, fresh;
    calc.rebuild(block, at(2025, 1, 6), {a});
    calc.take_out_item(block, negative); // refused both ways, so nothing is raised
    calc.take_out_item(block, a);
    calc.rebuild(fresh, at(2025, 1, 6), {});
    for (int d = 0; d < Allocation_block::day_count; ++d)
        ASSERT_EQ(block.value(d), fresh.value(d)) << d;

    calc.add_item(block, a);
    calc.update_item(block, a, moved);
    calc.rebuild(fresh, at(2025, 1, 6), {moved});
    for (int d = 0; d < Allocation_block::day_count; ++d)
        ASSERT_EQ(block.value(d), fresh.value(d)) << d;

    // More taken out than was added shows below zero instead of wrapping round.
    calc.take_out_item(block, moved);
    calc.take_out_item(block, moved);
    EXPECT_EQ(block.value(7), -200);
}

namespace {

// An employee bound through the calculator's template: allocations with a start, an end and hours,
// the calendar by its id.
constexpr const char* employee_model = R"(
type 0x40480F41 Calendar flags 0x100
  property Name text
  property MasterCalendarId long
  property WorkdayStart long
  property WorkdayEnd long
  property WorkingDays long
  collection Holidays of Holiday
end
type 0x40480F42 Holiday
  property Name text
  property Start date
  property End date
end
type 0x40480F43 Allocation
  property From date
  property To date
  property Hours number
end
type 0x40480F44 Employee flags 0x100
  property Name text
  property CalendarId long
  collection Allocations of Allocation
  collection Nothing of Allocation
end
item Calendar 1
  Name = "Standard"
  MasterCalendarId = 0
  WorkdayStart = 480
  WorkdayEnd = 1020
  WorkingDays = 0x3E
end
item Holiday 1 in Calendar:1.Holidays
  Name = "Capodanno"
  Start = date(2025-01-01)
  End = date(2025-01-02)
end
item Calendar 3
  Name = "Settimana di sei giorni"
  MasterCalendarId = 1
  WorkdayStart = 420
  WorkdayEnd = 1020
  WorkingDays = 0x7E
end
item Employee 1
  Name = "Rossi"
  CalendarId = 1
end
item Allocation 1 in Employee:1.Allocations
  From = date(2024-12-30)
  To = date(2025-01-05)
  Hours = 100
end
item Allocation 2 in Employee:1.Allocations
  From = date(2025-01-08)
  To = date(2025-01-07)
  Hours = 50.9
end
item Allocation 3 in Employee:1.Allocations
  From = date(2025-01-06)
  To = date(2025-01-08)
  Hours = -200
end
item SensorTemplate 1
  Id = 917504001
  Name = "EmployeeAllocation"
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "1"
  Expression = "self.Allocations"
end
item TemplateField 2 in SensorTemplate:1.Fields
  Key = "3"
  Expression = "self.CalendarId"
end
item TemplateField 3 in SensorTemplate:1.Fields
  Key = "5"
  Expression = "\"ByFrom\""
end
item TemplateField 4 in SensorTemplate:1.Fields
  Key = "6"
  Expression = "\"From\""
end
item TemplateField 5 in SensorTemplate:1.Fields
  Key = "7"
  Expression = "\"To\""
end
item TemplateField 6 in SensorTemplate:1.Fields
  Key = "8"
  Expression = "\"Hours\""
end
)";

class Bound_allocation : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs", std::ios::binary);
        std::stringstream system;
        system << in.rdbuf();
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(
            {{"10_system.qvrs", system.str()}, {"e.qvrs", employee_model}}, 1, errors))
            << (errors.empty() ? "" : errors.front());
        employee = qEngine_resources::instance().get_qitem(0x40480F44, 1);
        ASSERT_NE(employee, nullptr);
    }
    void TearDown() override {
        CEntityDocItem::RemoveAllItemCommunicators();
        Kernel_fixture::TearDown();
    }
    std::vector<std::int64_t> first_days(const Allocation_block& block, int count) const {
        std::vector<std::int64_t> days(static_cast<std::size_t>(count));
        for (int d = 0; d < count; ++d)
            days[static_cast<std::size_t>(d)] = block.value(d);
        return days;
    }
    qItem* allocation(std::uint32_t id) const {
        return qEngine_resources::instance().get_qitem(0x40480F43, id);
    }

    qItem* employee = nullptr;
};

} // namespace

TEST_F(Bound_allocation, RebuildReadsTheItemsAndCalendarTheSensorsName) {
    Allocation_block block;
    Employee_allocation_calculator calc(nullptr, &block, employee);
    // The class is found by its name; it has seven sensors, none with id 2.
    iSensor_class& sensors = Employee_allocation_calculator::sensor_class();
    EXPECT_EQ(iSensor_class::find("Employee_allocation_calculator"), &sensors);
    EXPECT_EQ(sensors.rows().size(), 7u);
    EXPECT_LT(sensors.id_to_index(2), 0);
    EXPECT_EQ(calc.SensorGetExpression(Employee_allocation_calculator::sensor_amount_property), "\"Hours\"");
    EXPECT_FALSE(calc.is_tagged());
    calc.rebuild(at(2024, 12, 30));
    ASSERT_TRUE(calc.is_tagged());
    // 100 over four working days (New Year off), 50 (of 50.9 hours) on the one day of a reversed
    // range, the negative amount none.
    EXPECT_EQ(first_days(block, 12), (std::vector<std::int64_t>{25, 25, 0, 25, 25, 0, 0, 0, 50, 0, 0, 0}));

    // A calendar derived from Standard works Saturdays from 7 and keeps its master's New Year.
    ASSERT_TRUE(employee->SetProperty(thread, "CalendarId", variant(3L)));
    thread->commit_transaction();
    calc.rebuild(at(2024, 12, 30));
    EXPECT_EQ(first_days(block, 6), (std::vector<std::int64_t>{20, 20, 0, 20, 20, 20}));

    // No such calendar: no working time, nothing allocated, the block still computed.
    ASSERT_TRUE(employee->SetProperty(thread, "CalendarId", variant(77L)));
    thread->commit_transaction();
    calc.rebuild(at(2024, 12, 30));
    EXPECT_TRUE(calc.is_tagged());
    EXPECT_EQ(first_days(block, 12), std::vector<std::int64_t>(12, 0));
}

TEST_F(Bound_allocation, WithoutACollectionTheBlockIsZeroedAndLeftUntagged) {
    Allocation_block block;
    Employee_allocation_calculator calc(nullptr, &block, employee);
    calc.rebuild(at(2024, 12, 30));
    ASSERT_TRUE(calc.is_tagged());
    ASSERT_TRUE(calc.SensorSetExpression(Employee_allocation_calculator::sensor_items, "self.Name"));
    calc.rebuild(at(2025, 3, 1));
    EXPECT_FALSE(calc.is_tagged());
    EXPECT_EQ(block.window_start(), at(2025, 3, 1));
    EXPECT_EQ(first_days(block, 12), std::vector<std::int64_t>(12, 0));
    // Adding to a block that was never computed changes nothing.
    calc.add_item(allocation(1));
    EXPECT_EQ(block.value(0), 0);
}

TEST_F(Bound_allocation, AddingTakingOutAndUpdatingItemsMatchARebuild) {
    Allocation_block block, fresh;
    Employee_allocation_calculator calc(nullptr, &block, employee), check(nullptr, &fresh, employee);
    calc.rebuild(at(2024, 12, 30));
    qItem* first = allocation(1);
    EXPECT_TRUE(calc.overlaps(first));

    // Moved a week on: the calculator is told the old dates and amount.
    ASSERT_TRUE(first->SetProperty(thread, "From", variant(at(2025, 1, 6))));
    ASSERT_TRUE(first->SetProperty(thread, "To", variant(at(2025, 1, 11))));
    thread->commit_transaction();
    calc.update_item(first, at(2024, 12, 30), at(2025, 1, 5), 100);
    check.rebuild(at(2024, 12, 30));
    for (int d = 0; d < Allocation_block::day_count; ++d)
        ASSERT_EQ(block.value(d), fresh.value(d)) << d;
    EXPECT_EQ(first_days(block, 14),
              (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0, 0, 20, 70, 20, 20, 20, 0, 0}));

    // Taking out the negative item raises nothing: it never added anything.
    calc.take_out_item(allocation(3));
    calc.take_out_item(first);
    calc.add_item(first);
    for (int d = 0; d < Allocation_block::day_count; ++d)
        ASSERT_EQ(block.value(d), fresh.value(d)) << d;

    ASSERT_TRUE(first->SetProperty(thread, "From", variant(at(2026, 2, 2))));
    ASSERT_TRUE(first->SetProperty(thread, "To", variant(at(2026, 2, 6))));
    EXPECT_FALSE(calc.overlaps(first)) << "after the window";
    ASSERT_TRUE(first->SetProperty(thread, "From", variant(at(2024, 2, 2))));
    EXPECT_TRUE(calc.overlaps(first)) << "reversed dates round the whole window";
}
