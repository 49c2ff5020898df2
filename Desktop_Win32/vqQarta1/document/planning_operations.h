// The planning model's own operations on activities, which its repository calls from the activities
// sheet: durations counted over the working-time calendar (setting one moves the end), and links
// between activities made by picking or typing, refused with a reason where they make no sense.
#pragma once

#include "vqcore/vq_date.h"
#include "vqkernel/CCalendarCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

class qItem;

namespace planning {

// Which days are worked: weekday bits (bit 0 Sunday to bit 6 Saturday) less the holidays, each a run
// of whole days [first, last) counted from the kernel's date origin.
struct Work_week {
    std::uint32_t working_days = 0x3E; // Monday to Friday
    std::vector<std::pair<std::int32_t, std::int32_t>> holidays;

    // The working-day arithmetic over these days.
    CCalendarCalculator calculator() const;
    // The calendar an activity works to: its own, else its project's, else Monday to Friday.
    static Work_week of_activity(qItem* activity);
};

// The calendar an activity works to (its own, else its project's, else Monday to Friday), with the
// days off of its master calendar.
void activity_calendar(qItem* activity, CCalendarCalculator& into);

// The day number of a date (whole days from the kernel's origin).
std::int32_t day_of(const vq_date& date) noexcept;

// Working days from start to end, both counted; 0 when end comes before start or a date is null.
std::int32_t working_days_between(const vq_date& start, const vq_date& end, const Work_week& week);

// The day on which `days` working days starting at `start` end (the start's time of day kept); 0 days
// end the day before the start (no day worked: a milestone). The null date when start is null or days
// is below 0; a week without working days gives null too.
vq_date end_after_working_days(const vq_date& start, std::int32_t days, const Work_week& week);

// The activities that must finish before `activity` starts, by the project's links, in link order.
std::vector<qItem*> predecessors_of(qItem* activity);

// Why `predecessor` may not become a predecessor of `successor` (itself, or a loop of links, the
// link being changed left out); empty when it may.
std::string link_refusal(qItem* predecessor, qItem* successor, const qItem* changed_link = nullptr);

// The activity of the project whose code, else whose name, is `text` (ignoring case and the blanks
// around it); null when none is.
qItem* find_activity(qItem* project, const std::string& text);

// Registers the operations with the script machine; called once at start-up (again does nothing).
void register_planning_operations();

} // namespace planning
