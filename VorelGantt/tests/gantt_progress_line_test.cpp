// The progress line's choice of the task each row group bends to, and the points of its walk over the
// groups, on entries made by hand (status coordinate s = 100, time along x).
#include "VorelGantt/CProgressLineDo.h"
#include "VorelGantt/CWFTaskDo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Target : h_target {};

using Entry = CProgressLineDo::Entry;

struct Row_task {
    std::int32_t task_start, progress, percent;
};

// One group's entries (row 0 to 10), their task alive.
struct Group {
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<Entry> entries;
    std::vector<const Entry*> pointers;

    Group(std::initializer_list<Row_task> tasks, std::int32_t row = 0) {
        for (const Row_task& t : tasks) {
            targets.push_back(std::make_unique<Target>());
            Entry e;
            e.task = targets.back().get();
            e.row_start = row;
            e.row_end = row + 10;
            e.row_key = row;
            e.task_start = t.task_start;
            e.progress = t.progress;
            e.percent = t.percent;
            e.placed = true;
            entries.push_back(e);
        }
        for (const Entry& e : entries)
            pointers.push_back(&e);
    }
    // The index of the entry chosen, -1 none.
    int choice(bool reversed = false) const {
        const Entry* c = CProgressLineDo::choose(pointers.data(), pointers.data() + pointers.size(), 100, reversed);
        for (std::size_t i = 0; i < pointers.size(); ++i)
            if (c == pointers[i])
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST(ProgressLine, EachRowGroupBendsToItsMostTellingTask) {
    struct Case {
        const char* what;
        Group group;
        int forward, reversed;
    } cases[] = {
        {"no tasks", Group{}, -1, -1},
        {"all complete and before the status date: no bend", Group{{20, 50, 100}, {60, 90, 100}}, -1, 0},
        {"a task at 40 per cent behind the date wins over tasks ahead",
         Group{{20, 140, 60}, {50, 70, 40}, {120, 150, 0}},
         1, 2},
        {"of two behind, the one furthest behind", Group{{10, 80, 40}, {10, 60, 20}}, 1, 0},
        {"a complete task past the date bends forward to it", Group{{90, 130, 100}}, 0, 0},
        {"only tasks not begun past the date: no bend", Group{{120, 120, 0}, {130, 130, 0}}, -1, 1},
        {"complete and open past the date: the smaller progress", Group{{80, 140, 100}, {90, 120, 50}}, 1, 1},
        {"an open task past the date", Group{{90, 130, 30}}, 0, 0},
    };
    // A reversed scale turns before and after round: what lay ahead now lies behind.
    for (const Case& k : cases) {
        EXPECT_EQ(k.group.choice(false), k.forward) << k.what;
        EXPECT_EQ(k.group.choice(true), k.reversed) << "reversed: " << k.what;
    }
}

TEST(ProgressLine, TheWalkGoesFromTopToBottomOverTheChosenProgressPoints) {
    Group behind({{50, 70, 40}}, 10);   // row 10-20 bends back to 70
    Group done({{20, 60, 100}}, 20);    // row 20-30: nothing to bend to
    Group ahead({{110, 130, 100}}, 30); // row 30-40 bends forward to 130
    std::vector<const Entry*> all{behind.pointers[0], done.pointers[0], ahead.pointers[0]};
    const auto xy = [](const std::vector<POINT>& pts) {
        std::vector<std::pair<long, long>> out;
        for (const POINT& p : pts)
            out.emplace_back(p.x, p.y);
        return out;
    };
    using P = std::vector<std::pair<long, long>>;
    EXPECT_EQ(xy(CProgressLineDo::walk(all, 100, 0, 50, false, false, false)),
              (P{{100, 0}, {100, 10}, {70, 10}, {70, 20}, {100, 20}, {100, 30}, {130, 30}, {130, 40}, {100, 40},
                 {100, 50}}));
    EXPECT_EQ(xy(CProgressLineDo::walk(all, 100, 0, 50, false, true, false)),
              (P{{100, 0}, {100, 0}, {100, 50}}))
        << "straight: the tasks are not looked at";
    EXPECT_EQ(xy(CProgressLineDo::walk({}, 100, 0, 50, false, false, false)), (P{{100, 0}, {100, 0}, {100, 50}}))
        << "no tasks: a straight line";
    // Time running down the chart: the same walk with x and y exchanged.
    EXPECT_EQ(xy(CProgressLineDo::walk({behind.pointers[0]}, 100, 0, 50, true, false, false)),
              (P{{0, 100}, {10, 100}, {10, 70}, {20, 70}, {20, 100}, {50, 100}}));
    // A chosen task that is gone gives no bend.
    behind.targets[0].reset();
    EXPECT_EQ(xy(CProgressLineDo::walk({behind.pointers[0]}, 100, 0, 50, false, false, false)),
              (P{{100, 0}, {100, 0}, {100, 0}, {100, 50}}));
}

// A bar that will not bend the line is passed over; once the line has bent, a refusing bar that is no
// Gantt task ends the line at the status date, while a Gantt task lets the walk go on.
TEST(ProgressLine, ARefusedBendIsPassedOverOrEndsTheLine) {
    struct Refusing : CWFTaskDo {
        explicit Refusing(bool gantt) : CWFTaskDo(nullptr, nullptr), gantt(gantt) {}
        bool IsAllowed(long) override { return false; }
        bool IsGanttTask() const override { return gantt; }
        bool gantt;
    };
    const auto entry = [](h_target* task, std::int32_t row, std::int32_t progress) {
        Entry e;
        e.task = task;
        e.row_start = e.row_key = row;
        e.row_end = row + 10;
        e.task_start = progress - 10;
        e.progress = progress;
        e.percent = 40;
        e.placed = true;
        return e;
    };
    using P = std::vector<std::pair<long, long>>;
    const auto xy = [](const std::vector<POINT>& pts) {
        P out;
        for (const POINT& p : pts)
            out.emplace_back(p.x, p.y);
        return out;
    };
    Target bends, later;
    const struct {
        const char* what;
        bool gantt, bent_first;
        P points;
    } cases[] = {
        {"a Gantt task refusing after a bend: passed over", true, true,
         P{{100, 0}, {100, 0}, {70, 0}, {70, 10}, {70, 20}, {60, 20}, {60, 30}, {100, 30}, {100, 50}}},
        {"a task bar refusing after a bend: the line ends at the date", false, true,
         P{{100, 0}, {100, 0}, {70, 0}, {70, 10}, {100, 10}, {100, 10}, {100, 50}}},
        {"a task bar refusing before any bend: passed over", false, false,
         P{{100, 0}, {100, 0}, {100, 20}, {60, 20}, {60, 30}, {100, 30}, {100, 50}}},
    };
    for (const auto& c : cases) {
        Refusing refusing(c.gantt);
        const Entry first = entry(c.bent_first ? static_cast<h_target*>(&bends) : nullptr, 0, 70);
        const Entry second = entry(&refusing, 10, 80), third = entry(&later, 20, 60);
        std::vector<const Entry*> all{&first, &second, &third};
        EXPECT_EQ(xy(CProgressLineDo::walk(all, 100, 0, 50, false, false, false)), c.points) << c.what;
    }
}
