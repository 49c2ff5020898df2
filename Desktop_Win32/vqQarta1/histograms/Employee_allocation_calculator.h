// An employee's allocations spread day by day over the working time of a calendar, for the load
// histograms and the resource operations.
#pragma once

#include "vqcore/vq_date.h"

#include <array>
#include <cstdint>
#include <vector>

class CCalendarCalculator;

namespace histograms {

// One allocation of an employee: a stretch of time and the amount spread over its working time.
// Amounts are whole units of the caller's choosing (the resource operations use hundredths).
struct Allocation_item {
    vq_date start;
    vq_date end;
    std::int64_t amount = 0;
};

// An employee's allocation per day over a window of 366 days from its first day. Day values are
// signed and 64 bits wide, so taking out more than was added shows as a negative day, never wraps.
class Allocation_block {
public:
    static constexpr int day_count = 366;

    bool is_computed() const noexcept { return computed_; }
    vq_date window_start() const noexcept { return start_; }
    vq_date window_end() const noexcept { return end_; }
    // The index of the day of `date` in the window, -1 outside it.
    int day_index(const vq_date& date) const noexcept;
    std::int64_t value(int index) const noexcept;
    std::int64_t value_on(const vq_date& date) const noexcept { return value(day_index(date)); }

private:
    friend class Employee_allocation_calculator;
    bool computed_ = false;
    vq_date start_;
    vq_date end_;
    std::array<std::int64_t, day_count> days_{};
};

// Spreads allocations over the days of a block by the working time of a calendar: a day gets the
// share of the item's amount that its working time is of the item's whole working time, truncated
// towards zero. An item longer than the window counts in full for its total but gives shares only to
// its first 365 days.
class Employee_allocation_calculator {
public:
    explicit Employee_allocation_calculator(const CCalendarCalculator& calendar) noexcept
        : calendar_(calendar) {}

    // The window runs from the day of `start` to 365 days later; every item is added afresh.
    void rebuild(Allocation_block& block, const vq_date& start,
                 const std::vector<Allocation_item>& items) const;
    void add_item(Allocation_block& block, const Allocation_item& item) const { apply(block, item, 1); }
    // The exact opposite of add_item, with the same tests, so adding and taking out an item leaves the
    // block as it was.
    void take_out_item(Allocation_block& block, const Allocation_item& item) const { apply(block, item, -1); }
    void update_item(Allocation_block& block, const Allocation_item& before,
                     const Allocation_item& now) const;

private:
    void apply(Allocation_block& block, Allocation_item item, int sign) const;

    const CCalendarCalculator& calendar_;
};

} // namespace histograms
