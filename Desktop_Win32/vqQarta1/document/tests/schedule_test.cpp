// The project's schedule: the passes over the links worked by hand, each kind of link with its lags,
// calendars with weekends, days off and a change of the clocks, constraints, floats and the critical
// path; then the same through the project's "Schedule" operation and the idle pass.
#include "document/planning_operations.h"
#include "document/schedule.h"
#include "document_test_support.h"
#include "histograms/resource_allocation.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"

#include <random>

namespace {

using namespace planning::schedule;
using Kind = planning::schedule::Link_kind;

std::int32_t d(int year, int month, int day) {
    return CCalendarCalculator::day_of(vq_date(year, month, day));
}

CCalendarCalculator calendar(std::uint32_t days,
                             std::vector<std::pair<std::int32_t, std::int32_t>> off = {}) {
    CCalendarCalculator c(false);
    c.Init(Calendar_definition{0, vq_date::minutes_per_day, days, std::move(off)});
    return c;
}

constexpr std::uint32_t weekdays = 0x3E, every_day = 0x7F;

// The calendar's day arithmetic against counting day by day, over calendars of every shape.
TEST(Calendar_days, OrdinalsAndTheirInverseAgreeWithCountingDayByDay) {
    std::mt19937 random(87);
    for (int round = 0; round < 40; ++round) {
        const auto days = static_cast<std::uint32_t>(random() % 127 + 1);
        std::vector<std::pair<std::int32_t, std::int32_t>> off;
        for (int h = 0; h < static_cast<int>(random() % 6); ++h) {
            const auto first = static_cast<std::int32_t>(45000 + random() % 400);
            off.emplace_back(first, first + static_cast<std::int32_t>(random() % 20));
        }
        const CCalendarCalculator c = calendar(days, off);
        const std::int32_t from = 44900;
        std::int64_t counted = c.WorkingDaysBefore(from);
        for (std::int32_t day = from; day < from + 700; ++day) {
            ASSERT_EQ(c.WorkingDaysBefore(day), counted) << "round " << round << " day " << day;
            if (c.IsWorkingDay(day)) {
                ASSERT_EQ(c.WorkingDayAt(counted), day) << "round " << round;
                ++counted;
            }
        }
    }
    EXPECT_EQ(calendar(0).WorkingDayAt(10), CCalendarCalculator::no_day);
    // Thirty thousand working days are some 115 years of weeks: computed, not searched day by day.
    EXPECT_EQ(calendar(weekdays).CountWorkingDays(
                  d(2027, 3, 1),
                  static_cast<std::int32_t>(calendar(weekdays).LastOfWorkingDays(d(2027, 3, 1), 30000))),
              30000);
}

struct Row {
    const char* name;
    Kind kind;
    std::int32_t lag;
    std::int32_t start, finish; // the successor's early dates
};

// A works Monday 1 to Friday 5 March 2027; B, three days, follows it by one link.
TEST(Schedule, EachKindOfLinkWithLeadsAndLagsOverAWorkingWeek) {
    const Row rows[] = {
        {"finish to start", Kind::finish_to_start, 0, d(2027, 3, 8), d(2027, 3, 10)},
        {"finish to start, two days after", Kind::finish_to_start, 2, d(2027, 3, 10), d(2027, 3, 12)},
        {"finish to start, two days' lead", Kind::finish_to_start, -2, d(2027, 3, 4), d(2027, 3, 8)},
        {"start to start", Kind::start_to_start, 0, d(2027, 3, 1), d(2027, 3, 3)},
        {"start to start, two days after", Kind::start_to_start, 2, d(2027, 3, 3), d(2027, 3, 5)},
        {"start to start, a day's lead over the weekend", Kind::start_to_start, -1, d(2027, 2, 26),
         d(2027, 3, 2)},
        {"finish to finish", Kind::finish_to_finish, 0, d(2027, 3, 3), d(2027, 3, 5)},
        {"finish to finish, a day after", Kind::finish_to_finish, 1, d(2027, 3, 4), d(2027, 3, 8)},
        {"finish to finish, a day's lead", Kind::finish_to_finish, -1, d(2027, 3, 2), d(2027, 3, 4)},
        {"start to finish", Kind::start_to_finish, 0, d(2027, 2, 24), d(2027, 2, 26)},
        {"start to finish, three days after", Kind::start_to_finish, 3, d(2027, 3, 1), d(2027, 3, 3)},
        {"start to finish, a day's lead", Kind::start_to_finish, -1, d(2027, 2, 23), d(2027, 2, 25)},
    };
    for (const Row& r : rows) {
        Network net;
        net.calendars.push_back(calendar(weekdays));
        net.tasks = {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 29), 3, 0}};
        net.links = {{0, 1, r.kind, r.lag}};
        const Result result = compute(net);
        ASSERT_EQ(result.error, "") << r.name;
        EXPECT_EQ(result.dates[0].early_start, d(2027, 3, 1)) << r.name;
        EXPECT_EQ(result.dates[1].early_start, r.start) << r.name;
        EXPECT_EQ(result.dates[1].early_finish, r.finish) << r.name;
    }
}

TEST(Schedule, DaysOffTheLinksCalendarMilestonesConstraintsAndAChangeOfTheClocks) {
    const std::int32_t tue9 = d(2027, 3, 9), wed10 = d(2027, 3, 10);
    struct Case {
        const char* name;
        std::vector<CCalendarCalculator> calendars;
        std::vector<Task> tasks;
        std::vector<Link> links;
        int task;
        std::int32_t start, finish;
    };
    const Case cases[] = {
        {"a day off inside the successor",
         {calendar(weekdays, {{wed10, wed10 + 1}})},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 3, 0}},
         {{0, 1}},
         1,
         d(2027, 3, 8),
         d(2027, 3, 11)},
        {"the lag counts the successor's days off",
         {calendar(weekdays), calendar(weekdays, {{d(2027, 3, 8), d(2027, 3, 9)}})},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 1, 1}},
         {{0, 1, Kind::finish_to_start, 1}},
         1,
         wed10,
         wed10},
        {"the lag counts the link's calendar when it has one",
         {calendar(weekdays), calendar(weekdays, {{tue9, tue9 + 1}})},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 1, 0}},
         {{0, 1, Kind::finish_to_start, 2, 1}},
         1,
         d(2027, 3, 11),
         d(2027, 3, 11)},
        {"a successor working weekends starts on the Saturday",
         {calendar(weekdays), calendar(every_day)},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 2, 1}},
         {{0, 1}},
         1,
         d(2027, 3, 6),
         d(2027, 3, 7)},
        {"a milestone ends the day before it stands, its successor starts there",
         {calendar(weekdays)},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 0, 0}, {d(2027, 3, 1), 2, 0}},
         {{0, 1}, {1, 2}},
         2,
         d(2027, 3, 8),
         tue9},
        {"start no earlier than a Saturday: the Monday after",
         {calendar(weekdays)},
         {{d(2027, 3, 1), 5, 0}, {d(2027, 3, 1), 1, 0, d(2027, 3, 13)}},
         {{0, 1}},
         1,
         d(2027, 3, 15),
         d(2027, 3, 15)},
        {"a task no link drives keeps its start, on a working day",
         {calendar(weekdays)},
         {{d(2027, 3, 6), 2, 0}},
         {},
         0,
         d(2027, 3, 8),
         tue9},
        {"seven-day work over the night the clocks go forward",
         {calendar(every_day)},
         {{d(2027, 3, 26), 3, 0}, {d(2027, 3, 1), 2, 0}},
         {{0, 1}},
         1,
         d(2027, 3, 29),
         d(2027, 3, 30)},
    };
    for (const Case& c : cases) {
        const Result result = compute(Network{c.calendars, c.tasks, c.links});
        ASSERT_EQ(result.error, "") << c.name;
        EXPECT_EQ(result.dates[static_cast<std::size_t>(c.task)].early_start, c.start) << c.name;
        EXPECT_EQ(result.dates[static_cast<std::size_t>(c.task)].early_finish, c.finish) << c.name;
    }
}

// A(3) leads to B(3) and to C1(1) then C2(1); D(1) follows B and C2. The path through B is critical;
// C1 and C2 share a day of float, which is C2's own.
TEST(Schedule, FloatsAndTheCriticalPathOfASmallNetwork) {
    Network net;
    net.calendars.push_back(calendar(weekdays));
    net.tasks = {{d(2027, 3, 1), 3, 0}, {0, 3, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    net.links = {{0, 1}, {0, 2}, {2, 3}, {1, 4}, {3, 4}};
    const Result result = compute(net);
    ASSERT_EQ(result.error, "");
    struct Expect {
        const char* name;
        std::int32_t es, ef, ls, lf;
        std::int64_t total, free;
        bool critical;
    };
    const Expect expected[] = {
        {"A", d(2027, 3, 1), d(2027, 3, 3), d(2027, 3, 1), d(2027, 3, 3), 0, 0, true},
        {"B", d(2027, 3, 4), d(2027, 3, 8), d(2027, 3, 4), d(2027, 3, 8), 0, 0, true},
        {"C1", d(2027, 3, 4), d(2027, 3, 4), d(2027, 3, 5), d(2027, 3, 5), 1, 0, false},
        {"C2", d(2027, 3, 5), d(2027, 3, 5), d(2027, 3, 8), d(2027, 3, 8), 1, 1, false},
        {"D", d(2027, 3, 9), d(2027, 3, 9), d(2027, 3, 9), d(2027, 3, 9), 0, 0, true},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Dates& got = result.dates[i];
        const Expect& e = expected[i];
        EXPECT_EQ(got.early_start, e.es) << e.name;
        EXPECT_EQ(got.early_finish, e.ef) << e.name;
        EXPECT_EQ(got.late_start, e.ls) << e.name;
        EXPECT_EQ(got.late_finish, e.lf) << e.name;
        EXPECT_EQ(got.total_float, e.total) << e.name;
        EXPECT_EQ(got.free_float, e.free) << e.name;
        EXPECT_EQ(got.critical, e.critical) << e.name;
    }
    EXPECT_EQ(result.dates[3].free_finish, d(2027, 3, 8)) << "C2 may end as late as Monday";

    // Must finish by Tuesday 2: A is two days late, and every activity after it with it.
    net.tasks[0].finish_no_later = d(2027, 3, 2);
    const Result late = compute(net);
    ASSERT_EQ(late.error, "");
    EXPECT_EQ(late.dates[0].total_float, -1);
    EXPECT_EQ(late.dates[0].late_finish, d(2027, 3, 2));
    EXPECT_TRUE(late.dates[0].critical);
    EXPECT_EQ(late.dates[2].total_float, 1) << "a constraint on A leaves the float after it";
}

TEST(Schedule, LoopsAndCalendarsWithoutWorkingDaysAreRefused) {
    Network loop;
    loop.calendars.push_back(calendar(weekdays));
    loop.tasks = {{d(2027, 3, 1), 1, 0}, {d(2027, 3, 1), 1, 0}, {d(2027, 3, 1), 1, 0}};
    loop.links = {{0, 1}, {1, 2}, {2, 1}};
    const Result looped = compute(loop);
    EXPECT_NE(looped.error.find("ciclo"), std::string::npos);
    EXPECT_TRUE(looped.culprit == 1 || looped.culprit == 2);
    EXPECT_TRUE(looped.dates.empty());

    Network idle;
    idle.calendars.push_back(calendar(0));
    idle.tasks = {{d(2027, 3, 1), 1, 0}};
    const Result none = compute(idle);
    EXPECT_NE(none.error.find("giorni lavorativi"), std::string::npos);
    EXPECT_EQ(none.culprit, 0);
}

class Project_schedule : public Planning_project_fixture {
protected:
    void SetUp() override {
        Planning_project_fixture::SetUp();
        planning::register_planning_operations();
        planning::register_schedule_operations();
        m_pDoc = new_planning_project({"A", "B", "C"});
    }
    static kernel::script::Value evaluate(qItem* item, const std::string& text) {
        Qvm_expression code{text};
        return code.evaluate(kernel::script::Script_machine::current(), self_of(item));
    }
    std::int32_t day_of(qItem* item, const char* name) const {
        variant v;
        item->GetProperty(m_pThread, name, v);
        return v.GetType() == variant::vt_date ? CCalendarCalculator::day_of(v.GetDate()) : 0;
    }
    void dates(qItem* item, vq_date start, vq_date end) const {
        item->SetProperty(m_pThread, "Start", variant(start));
        item->SetProperty(m_pThread, "End", variant(end));
    }
};

// A from Monday 1 March 2027 for 12 days; B from 26 March for 6, after A by picking: scheduled, B
// starts the working day after A ends and keeps its six days.
TEST_F(Project_schedule, ASuccessorPickedInTheSheetMovesWhenTheProjectIsScheduled) {
    qItem* a = activity(0);
    qItem* b = activity(1);
    dates(a, vq_date(2027, 3, 1), vq_date(2027, 3, 16));
    dates(b, vq_date(2027, 3, 26), vq_date(2027, 4, 2));
    ASSERT_EQ(refusal(b, "dim x\nfor each x in self.Project.Activities\n  if x.Name = \"A\" then\n"
                         "    self.AddPredecessor(x)\n  end if\nnext"),
              "");
    EXPECT_EQ(kernel::script::to_long(evaluate(project_item(), "self.Schedule()")), 1) << "B moved";
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 17));
    EXPECT_EQ(day_of(b, "End"), d(2027, 3, 24));
    EXPECT_EQ(kernel::script::to_long(evaluate(b, "self.Duration")), 6);
    EXPECT_TRUE(kernel::script::to_bool(evaluate(a, "self.Critical")));
    EXPECT_TRUE(kernel::script::to_bool(evaluate(b, "self.Critical")));
    EXPECT_EQ(kernel::script::to_long(evaluate(project_item(), "self.Schedule()")), 0)
        << "scheduled again, nothing moves";

    // A link made some other way than picking (a file, a script) may close a loop: refused, nothing moves.
    qItem* back = project_item()->get_collection("Links")->CreateNewElement(m_pThread);
    back->SetProperty(m_pThread, "Predecessor", variant(b));
    back->SetProperty(m_pThread, "Successor", variant(a));
    const std::string why = refusal(project_item(), "self.Schedule()");
    EXPECT_NE(why.find("ciclo"), std::string::npos) << why;
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 17));
}

// A link's kind given by its type's number schedules as the kind's text does.
TEST_F(Project_schedule, ALinksKindGivenByItsNumberSchedulesAsItsText) {
    qItem* a = activity(0);
    qItem* b = activity(1);
    qItem* link = project_item()->get_collection("Links")->CreateNewElement(m_pThread);
    link->SetProperty(m_pThread, "Predecessor", variant(a));
    link->SetProperty(m_pThread, "Successor", variant(b));
    const auto scheduled = [&](const char* kind) {
        dates(a, vq_date(2027, 3, 1), vq_date(2027, 3, 16));
        dates(b, vq_date(2027, 3, 26), vq_date(2027, 4, 2));
        link->SetProperty(m_pThread, "Kind", variant(kind));
        EXPECT_EQ(refusal(project_item(), "self.Schedule()"), "") << kind;
        return std::pair{day_of(b, "Start"), day_of(b, "End")};
    };
    for (const auto& [text, number] : {std::pair{"SS", "1"}, std::pair{"SF", "2"}, std::pair{"FS", "3"},
                                       std::pair{"FF", "4"}, std::pair{"SS", "5"}})
        EXPECT_EQ(scheduled(number), scheduled(text)) << text << " " << number;
    EXPECT_NE(scheduled("1"), scheduled("3")) << "start to start is not finish to start";
}

// The shipped "Settimana di sei giorni" takes its days off from "Standard", its master: in the duration and
// in the end a typed duration gives, as in the loads and costs.
TEST_F(Project_schedule, AMasterCalendarsHolidaysCountInDurationsAndTypedDurations) {
    qItem* a = activity(0);
    qType* calendars = qEngine_resources::instance().get_qtype("Calendar");
    ASSERT_NE(calendars, nullptr);
    qItem* six = nullptr;
    qItem* standard = nullptr;
    for (int i = 0; i < calendars->GetQAllItemCollection()->GetElementsNo(); ++i) {
        qItem* c = calendars->GetQAllItemCollection()->GetAt(i);
        variant name;
        c->GetProperty(m_pThread, "Name", name);
        if (name.ToString().str() == "Settimana di sei giorni")
            six = c;
        if (name.ToString().str() == "Standard")
            standard = c;
    }
    ASSERT_TRUE(six && standard);
    qItem* holiday = standard->get_collection("Holidays")->CreateNewElement(m_pThread);
    holiday->SetProperty(m_pThread, "Start", variant(vq_date(2027, 3, 3)));
    holiday->SetProperty(m_pThread, "End", variant(vq_date(2027, 3, 4)));
    a->SetProperty(m_pThread, "Calendar", variant(six));
    dates(a, vq_date(2027, 3, 1), vq_date(2027, 3, 6));
    EXPECT_EQ(kernel::script::to_long(evaluate(a, "self.Duration")), 5) << "Monday to Saturday less the 3rd";
    ASSERT_EQ(refusal(a, "self.End = self.EndAfterWorkingDays(\"6\")"), "");
    EXPECT_EQ(day_of(a, "End"), d(2027, 3, 8)) << "six days pass over the master's holiday";

    // A duration of decades is computed; past the limit it is refused with the limit named.
    ASSERT_EQ(refusal(a, "self.End = self.EndAfterWorkingDays(\"30000\")"), "");
    EXPECT_EQ(kernel::script::to_long(evaluate(a, "self.Duration")), 30000);
    const std::string why = refusal(a, "self.End = self.EndAfterWorkingDays(\"250000\")");
    EXPECT_NE(why.find("100000"), std::string::npos) << why;
}

// With "Calcolo automatico" on, the idle pass schedules after a change, once; off, it leaves the dates.
TEST_F(Project_schedule, TheIdlePassSchedulesAfterAChangeWhenTheProjectAsks) {
    qItem* a = activity(0);
    qItem* b = activity(1);
    dates(a, vq_date(2027, 3, 1), vq_date(2027, 3, 5));
    dates(b, vq_date(2027, 3, 1), vq_date(2027, 3, 2));
    ASSERT_EQ(refusal(b, "dim x\nfor each x in self.Project.Activities\n  if x.Name = \"A\" then\n"
                         "    self.AddPredecessor(x)\n  end if\nnext"),
              "");
    m_pThread->commit_transaction();
    EXPECT_FALSE(planning::schedule_project_when_due(project_item())) << "the switch is off";
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 1));

    project_item()->SetProperty(m_pThread, "AutoSchedule", variant(true));
    EXPECT_TRUE(planning::schedule_project_when_due(project_item()));
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 8));
    EXPECT_FALSE(planning::schedule_project_when_due(project_item())) << "its own writes are no change";
    m_pThread->commit_transaction();
    const std::size_t steps = m_pThread->undo_steps();

    dates(a, vq_date(2027, 3, 2), vq_date(2027, 3, 8));
    m_pThread->commit_transaction();
    EXPECT_TRUE(planning::schedule_project_when_due(project_item()));
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 9));
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(day_of(b, "Start"), d(2027, 3, 8)) << "the schedule's step undone";
    EXPECT_FALSE(planning::schedule_project_when_due(project_item())) << "an undo is not scheduled over";
    ASSERT_TRUE(m_pThread->undo());
    EXPECT_EQ(day_of(a, "Start"), d(2027, 3, 1));
    EXPECT_EQ(m_pThread->undo_steps(), steps);
}

// AllocatedOn answers what the histograms page draws: the units of each assignment on every working day
// of its activity, not the units spread over the activity's days.
TEST_F(Project_schedule, AResourcesAllocationOnADayIsItsUnitsAsTheHistogramsLoadIt) {
    histograms::register_allocation_operations();
    ASSERT_EQ(refusal(project_item(), "dim r, x\n"
                                      "r = self.Resources.CreateNewElement()\n"
                                      "r.Name = \"Crew\"\n"
                                      "x = self.Activities.at(1).Assignments.CreateNewElement()\n"
                                      "x.Resource = r\n"
                                      "x.Units = 1\n"
                                      "x = self.Activities.at(2).Assignments.CreateNewElement()\n"
                                      "x.Resource = r\n"
                                      "x.Units = 2"),
              "");
    dates(activity(0), vq_date(2027, 3, 1), vq_date(2027, 3, 5));
    dates(activity(1), vq_date(2027, 3, 4), vq_date(2027, 3, 9));
    struct Case {
        const char* day;
        double units;
    };
    const Case cases[] = {
        {"#2027-03-01#", 1}, {"#2027-03-04#", 3}, {"#2027-03-06#", 0},
        {"#2027-03-09#", 2}, {"#2027-03-10#", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(kernel::script::to_double(evaluate(
                             project_item(), std::string("self.Resources.at(1).AllocatedOn(") + c.day + ")")),
                         c.units)
            << c.day;
}

} // namespace
