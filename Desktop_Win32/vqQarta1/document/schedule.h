// The project's schedule: a forward and a backward pass over the links between activities, in working
// days over each activity's calendar, giving every activity its early and late dates, its total and
// free float and whether it is critical; the early dates become the activities' Start and End.
#pragma once

#include "vqkernel/CCalendarCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

class qItem;

namespace planning {

// Days are whole days from the kernel's date origin; an activity works from its start day to its end
// day, both counted, and one of no duration (a milestone) ends on the day before its start.
namespace schedule {

enum class Link_kind : std::uint8_t { finish_to_start, start_to_start, finish_to_finish, start_to_finish };

constexpr std::int32_t no_date_before = INT32_MIN;
constexpr std::int32_t no_date_after = INT32_MAX;

struct Task {
    std::int32_t start = 0;                         // the day it starts on when nothing drives it
    std::int32_t duration = 0;                      // working days
    int calendar = 0;                               // index into the calendars
    std::int32_t start_no_earlier = no_date_before; // a day
    std::int32_t finish_no_later = no_date_after;   // a day
};

struct Link {
    int predecessor = 0;
    int successor = 0;
    Link_kind kind = Link_kind::finish_to_start;
    std::int32_t lag = 0; // working days, negative for a lead
    int calendar = -1;    // whose working days the lag counts; -1 the successor's
};

struct Dates {
    std::int32_t early_start = 0, early_finish = 0, late_start = 0, late_finish = 0;
    std::int32_t free_finish = 0;                 // the last day it may end on without delaying a successor
    std::int64_t total_float = 0, free_float = 0; // working days of the task's calendar
    bool critical = false;
};

struct Network {
    std::vector<CCalendarCalculator> calendars;
    std::vector<Task> tasks;
    std::vector<Link> links;
};

// The dates of every task, in the tasks' order. A loop of links or a calendar without working days
// gives an error text (naming the task by its index in `culprit`) and no dates.
struct Result {
    std::vector<Dates> dates;
    std::string error;
    int culprit = -1;
};
Result compute(const Network& network);

} // namespace schedule

// Schedules the project's activities over its links and writes the results on them (Start, End,
// EarlyStart ... Critical); activities with neither a start nor a predecessor are left out. The error
// text (a loop, a calendar without working days), empty when scheduled; `moved` counts the activities
// whose dates changed.
std::string schedule_project(qItem* project, int* moved = nullptr);

// The idle pass's share: schedules the project again when its "AutoSchedule" switch is on and its data
// changed since the last pass. True when it ran.
bool schedule_project_when_due(qItem* project);

// Registers "Schedule" on projects with the script machine; again does nothing.
void register_schedule_operations();

} // namespace planning
