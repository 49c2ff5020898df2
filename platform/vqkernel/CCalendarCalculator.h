#pragma once

#include "vqcore/vq_date.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

class qItem;

// A working-time calendar: the working hours of a day (minutes after midnight, end not included), the
// working weekdays (bit 0 Sunday to bit 6 Saturday) and the days off, each a range of whole days
// [first, last) counted from 1 January 1900.
struct Calendar_definition {
    std::int32_t workday_start = 480;
    std::int32_t workday_end = 1020;
    std::uint32_t working_days = 0x3E;
    std::vector<std::pair<std::int32_t, std::int32_t>> days_off;
};

// Working time over a calendar. Times are wall-clock minutes of vq_date, which carries no time zone, so
// a day on which the clocks change keeps the working time of any other day.
class CCalendarCalculator {
public:
    explicit CCalendarCalculator(bool = false) {}

    void Init(Calendar_definition definition);
    // Reads a repository "Calendar" item: its hours and working days, its own days off and those of
    // its master calendar ("MasterCalendarId", a Calendar of the same type), so a calendar derived
    // from another keeps the holidays of the one it comes from. False (and the calculator left
    // without working time) when the item is missing.
    bool InitCalendarCalculatorFromOldCalendar(qItem* calendar);
    bool IsValid() const noexcept { return valid_; }
    const Calendar_definition& definition() const noexcept { return definition_; }

    bool IsWorkingDay(std::int32_t day) const noexcept;

    // Whole working days, counted as one number line per calendar: the count of working days before
    // `day` (from day 0, negative before it). Each takes the time of a few searches over the days
    // off, whatever the distance, so a duration of decades costs what one of a week does.
    std::int64_t WorkingDaysBefore(std::int32_t day) const noexcept;
    // The working day that has `ordinal` working days before it; no_day when the week has no working
    // day. The answer may lie past the last day a date holds: callers check it.
    std::int64_t WorkingDayAt(std::int64_t ordinal) const noexcept;
    // Working days from `first` to `last`, both counted; 0 when last comes before first.
    std::int64_t CountWorkingDays(std::int32_t first, std::int32_t last) const noexcept;
    // The day on which `days` (>= 1) working days from `first` end; no_day when there are none.
    std::int64_t LastOfWorkingDays(std::int32_t first, std::int64_t days) const noexcept;
    bool HasWorkingDays() const noexcept { return week_count_ > 0; }

    static constexpr std::int64_t no_day = INT64_MIN;
    // The last whole day a vq_date holds.
    static constexpr std::int32_t last_day = 0x7FFFFFFF / vq_date::minutes_per_day;
    // Working minutes from `from` to `to`; 0 when `to` is not after `from` or either is null.
    std::int64_t GetWorkTimeBetweenNew(const vq_date& from, const vq_date& to) const noexcept;

    static std::int32_t day_of(const vq_date& date) noexcept;
    // 0 Sunday to 6 Saturday.
    static int weekday_of(std::int32_t day) noexcept {
        return static_cast<int>(((static_cast<std::int64_t>(day) % 7) + 8) % 7);
    }

private:
    std::int64_t work_in(std::int64_t from, std::int64_t to) const noexcept;
    // Days of the working weekdays in [0, day), days off not taken out.
    std::int64_t weekdays_before(std::int64_t day) const noexcept;
    std::int64_t weekday_at(std::int64_t ordinal) const noexcept;

    Calendar_definition definition_;
    bool valid_ = false;
    int week_count_ = 0;                    // working weekdays in a week
    std::int64_t week_prefix_[8] = {};      // working weekdays among the first n days of a week
    std::vector<std::int64_t> lost_before_; // working weekdays of the days off before each range
    std::int64_t lost_total_ = 0;
};
