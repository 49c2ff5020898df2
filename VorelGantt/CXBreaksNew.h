// The breaks of a working-time calendar as a Gantt chart steps over them: where a span of working time
// that begins (or ends) at a date ends (or begins). A link's lag is working time, so a lag of one day
// from a Friday evening reaches into Monday.
#pragma once

#include "vqcore/vq_date.h"

#include <cstdint>

class CCalendarCalculator;

class CXBreaksNew {
public:
    // Steps over this many days at most (ten years), so a calendar with no working time in reach, or a
    // span longer than any chart shows, ends the walk: beyond it the span counts as plain time.
    static constexpr std::int32_t max_days = 10 * 366;

    explicit CXBreaksNew(const CCalendarCalculator& calendar) noexcept : m_calendar(calendar) {}

    // False for a calendar with no working hours or days: its breaks cover all time.
    bool HasWorkingTime() const noexcept;
    // The date at which `minutes` (>= 0) of working time from `from` are done: a start in a break
    // moves to the next working time first. Plain `from` + `minutes` when the calendar has no working
    // time within reach.
    vq_date GetAreaEnd(const vq_date& from, std::int64_t minutes) const noexcept;
    // The date from which `minutes` (>= 0) of working time end at `to`, going back over the breaks.
    vq_date GetAreaBegin(const vq_date& to, std::int64_t minutes) const noexcept;

private:
    const CCalendarCalculator& m_calendar;
};
