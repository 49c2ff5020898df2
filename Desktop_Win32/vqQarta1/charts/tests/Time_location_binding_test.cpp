// The chart's dates as its data object gives them.
#include "charts/Time_location_binding.h"

#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A project type with a start and activities that have a start and an end.
class Chart_dates : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        task = engine.create_type(0x40400230, "Task");
        task_start = task->add_property("Start", variant::vt_date);
        task_end = task->add_property("End", variant::vt_date);
        plan = engine.create_type(0x40400231, "Plan");
        plan_start = plan->add_property("Start", variant::vt_date);
        plan->add_collection("Activities", 0x40400230);
    }
    struct Span {
        vq_date start, end;
    };
    qItem* make_plan(std::optional<vq_date> start, const std::vector<Span>& tasks) {
        qItem* p = qEngine_resources::instance().create_item(thread, plan);
        if (start)
            p->set_property(thread, plan_start, variant(*start));
        for (const Span& s : tasks) {
            qItem* t = p->get_collection("Activities")->CreateNewElement(thread);
            t->set_property(thread, task_start, variant(s.start));
            t->set_property(thread, task_end, variant(s.end));
        }
        thread->commit_transaction();
        return p;
    }
    qType* task = nullptr;
    qType* plan = nullptr;
    int task_start = -1, task_end = -1, plan_start = -1;
};

TEST_F(Chart_dates, TheRangeRunsFromTheProjectsStartToItsLatestEnd) {
    const vq_date mar1(2026, 3, 1), mar2(2026, 3, 2), mar5(2026, 3, 5), mar20(2026, 3, 20), apr5(2026, 4, 5),
        apr6(2026, 4, 6);
    const vq_date month_after = mar1 + charts::default_chart_days * vq_date::minutes_per_day;
    struct Case {
        const char* name;
        std::optional<vq_date> start;
        std::vector<Span> tasks;
        vq_date expected_start, expected_end;
    };
    const Case cases[] = {
        {"the project's start and the end of the latest End's day",
         mar1,
         {{mar2, apr5}, {mar5, mar20}},
         mar1,
         apr6},
        {"no start of its own: the earliest activity's",
         std::nullopt,
         {{mar5, mar20}, {mar2, apr5}},
         mar2,
         apr6},
        {"no activities: a month from the start", mar1, {}, mar1, month_after},
        {"every end before the start: a month from the start",
         mar1,
         {{vq_date(2026, 1, 1), vq_date(2026, 2, 1)}},
         mar1,
         month_after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vq_date start, end;
        EXPECT_TRUE(charts::read_chart_dates(make_plan(c.start, c.tasks), start, end));
        EXPECT_EQ(start, c.expected_start);
        EXPECT_EQ(end, c.expected_end);
    }
    vq_date start, end;
    EXPECT_FALSE(charts::read_chart_dates(nullptr, start, end));
    EXPECT_EQ(end - start, charts::default_chart_days * vq_date::minutes_per_day);
}

} // namespace
