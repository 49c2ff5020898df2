#pragma once

#include "vqcore/vq_date.h"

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
    // Working minutes from `from` to `to`; 0 when `to` is not after `from` or either is null.
    std::int64_t GetWorkTimeBetweenNew(const vq_date& from, const vq_date& to) const noexcept;

    static std::int32_t day_of(const vq_date& date) noexcept;

private:
    std::int64_t work_in(std::int64_t from, std::int64_t to) const noexcept;

    Calendar_definition definition_;
    bool valid_ = false;
};
