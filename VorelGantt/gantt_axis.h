// The time axis of a Gantt column: the dates it spans (every activity of the collection its rows come
// from), where a date falls in the column's pixels, and the month or year marks of its header.
#pragma once

#include "VorelGantt/gantt_zoom.h"
#include "figura/Graphics_container.h"
#include "vqcore/vq_date.h"
#include "vqkernel/item_reference_reader.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

class qItem;
class variant;

namespace vorel_gantt {

inline constexpr std::int32_t minutes_per_day = 24 * 60;
inline constexpr int axis_pad = 4; // pixels kept free at both ends of the time axis

// Reads where an activity lies in time from its Start and End (its first and last day): from the start
// of its first day to the end of its last; the property numbers are looked up once per type.
class Task_dates {
public:
    // False for an item without both dates; an End before the Start gives no time (end == start).
    bool read(const qItem* item, vq_date& start, vq_date& end);

private:
    kernel::Property_reader m_start{"Start"}, m_end{"End"};
};

// A property of an item by name; empty when the item's type has none (or there is no item).
variant item_property(const qItem* item, const char* name);

struct Time_range {
    vq_date first, last;
    bool empty() const noexcept { return first.IsNull() || last.IsNull(); }
};

// The range over the collection of the first row whose item belongs to one (over the rows themselves
// when their items belong to none).
Time_range range_of(const Graphics_rows& rows);
// What range_of reads: the collection of the rows' activities (null when the rows have none), so that a
// caller can keep the range until that data changes.
const void* range_source(const Graphics_rows& rows);

// Rectangles are built along the time axis (t) and the row axis (r); a transposed sheet turns them.
inline RECT axis_rect(bool across, std::int32_t t0, std::int32_t t1, std::int32_t r0, std::int32_t r1) {
    return across ? RECT{r0, t0, r1, t1} : RECT{t0, r0, t1, r1};
}

struct Time_axis {
    bool across = false;
    std::int32_t lo = 0, hi = 1; // device span of the time axis
    std::int64_t first = 0, length = minutes_per_day;

    Time_axis() = default;
    // The range spread over the container, one pad in from each end.
    Time_axis(bool across, const RECT& container, const Time_range& range);
    // The range at `day_pixels` a day, its start one pad in from the container's start less `scroll`
    // pixels (the part of the scale scrolled out of view); the end lies where the days take it.
    static Time_axis scaled(bool across, const RECT& container, const Time_range& range, long day_pixels,
                            long scroll);
    // Pixels a day takes along the axis.
    double day_pixels() const noexcept {
        return static_cast<double>(hi - lo) * minutes_per_day / static_cast<double>(length);
    }
    std::int32_t at(vq_date d) const noexcept;
    // Minutes per pixel along the axis.
    double minutes_per_pixel() const noexcept { return static_cast<double>(length) / (hi - lo); }
    // Whole days a move of `pixels` along the axis stands for, rounded to the nearest day.
    std::int32_t days_for(std::int32_t pixels) const noexcept;

    // A chart by location lays the same span over chainages instead of dates (`by_location`):
    // `loc_first` at `lo`, `loc_first + loc_length` at `hi`; a reversed scale runs them the other way.
    bool by_location = false;
    bool loc_reversed = false;
    double loc_first = 0.0, loc_length = 1.0;
    void set_locations(const struct Location_range& range, bool reversed) noexcept;
    std::int32_t at_location(double chainage) const noexcept;
    // The chainage at a device coordinate along the axis, and the chainage a move of `pixels` stands
    // for (both to the hundredth).
    double location_at(std::int32_t device) const noexcept;
    double location_exact(std::int32_t device) const noexcept;
    double location_for(std::int32_t pixels) const noexcept;
};

// The chainages a chart by location spans: the project's locations and the activities' own.
struct Location_range {
    double first = 0.0, last = 0.0;
    bool valid = false;
    void widen(double a, double b) noexcept;
};
// The chainage of an activity's end (its "StartLocation" or "EndLocation" item's "Chainage"); false
// when the activity names no location there.
bool location_chainage(const qItem* activity, const char* end, double& chainage);
// The range over the project (the owner of the rows' collection): its "Locations", widened by the
// activities of the rows.
Location_range location_range_of(const Graphics_rows& rows);
// The project's places along the axis: each location's chainage and name, in chainage order.
struct Location_place {
    double chainage = 0.0;
    std::string name;
};
std::vector<Location_place> location_places(const Graphics_rows& rows);
// A chainage as the program writes one: kilometres and metres ("1+250", "0+075.50").
std::string chainage_text(double chainage);
// A value to the hundredth.
double to_hundredths(double v) noexcept;

// The header marks: days, weeks (from their first day) or months as the width of a day asks, or years
// when months would crowd. The first stands at the range's start; only marks whose span meets the
// device interval [from, to) along the axis are visited, the first of them marked `first`.
struct Axis_mark {
    vq_date date;
    bool year_only;
    bool first;
    std::int32_t room; // pixels to the next mark
    Scale_unit unit = Scale_unit::months;
};

template <class Visit>
void for_each_mark(const Time_axis& axis, const Time_range& range, Visit visit, std::int32_t from = INT32_MIN,
                   std::int32_t to = INT32_MAX) {
    const Scale_unit unit = scale_unit(axis.day_pixels());
    const double month_px = axis.day_pixels() * 30.0;
    if (unit == Scale_unit::years && month_px * 12 < 8.0)
        return; // too dense even for years
    const vq_date start = range.first.GetDatePart();
    vq_date d;
    switch (unit) {
    case Scale_unit::days:
        d = start;
        break;
    case Scale_unit::weeks: {
        // Weeks start on Mondays.
        const int back = (start.GetDayOfWeek() + 6) % 7;
        d = start - back * minutes_per_day;
        break;
    }
    case Scale_unit::months:
        d = vq_date(range.first.GetYear(), range.first.GetMonth() + 1, 1);
        break;
    case Scale_unit::years:
        d = vq_date(range.first.GetYear(), 1, 1);
        break;
    }
    bool first = true; // the first mark visited carries what the marks after it leave out (the year)
    for (int n = 0; n < 40000 && !(range.last < d); ++n) {
        vq_date next = d;
        if (unit == Scale_unit::days)
            next = d + minutes_per_day;
        else if (unit == Scale_unit::weeks)
            next = d + 7 * minutes_per_day;
        else if (!next.AddMonths(unit == Scale_unit::years ? 12 : 1))
            break;
        const vq_date shown = d < range.first ? range.first : d;
        const std::int32_t at = axis.at(shown), end = axis.at(next);
        if (at >= to)
            break;
        if (end > from) {
            visit(Axis_mark{shown, unit == Scale_unit::years, first, end - at, unit});
            first = false;
        }
        d = next;
    }
}

} // namespace vorel_gantt
