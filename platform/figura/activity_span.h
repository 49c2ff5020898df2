// Where an activity lies on a time axis, from the two days a planner gives it: its first day and its
// last day, both worked, so that an activity of one day has the same first and last day. Its time runs
// from the start of the first day to the end of the last (the next midnight); a last day before the
// first leaves no time at all: the activity has no duration and stands at its start (a milestone).
#pragma once

#include "vqcore/vq_date.h"

namespace activity_span {

// The moment the work of an activity whose last day is `last_day` ends; null for a null last day.
inline vq_date finish_of(vq_date start, vq_date last_day) noexcept {
    if (last_day.IsNull())
        return last_day;
    const vq_date finish = last_day.GetDatePart() + vq_date::minutes_per_day;
    return !start.IsNull() && finish < start ? start : finish;
}

// The last day of work of an activity whose time ends at `finish`: the day before a finish at
// midnight, the finish's own day otherwise. The inverse of finish_of.
inline vq_date last_day_of(vq_date finish) noexcept {
    if (finish.IsNull())
        return finish;
    const vq_date day = finish.GetDatePart();
    return day == finish ? day - vq_date::minutes_per_day : day;
}

} // namespace activity_span
