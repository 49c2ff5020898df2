// An employee's allocations spread day by day over the working time of a calendar, for the load
// histograms and the resource operations.
#pragma once

#include "vqcore/vq_date.h"
#include "vqkernel/fit_binding.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCalendarCalculator;
class iSensor_class;
class qCollection;
class qItem;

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

    // Whether the block carries its tag: a rebuild computed it.
    bool is_computed() const noexcept { return tag_ == std::array<char, 4>{'A', 'L', 'L', 'O'}; }
    vq_date window_start() const noexcept { return start_; }
    vq_date window_end() const noexcept { return end_; }
    // The index of the day of `date` in the window, -1 outside it.
    int day_index(const vq_date& date) const noexcept;
    std::int64_t value(int index) const noexcept;
    std::int64_t value_on(const vq_date& date) const noexcept { return value(day_index(date)); }
    static int clamp_index(int index) noexcept {
        return index < 0 ? 0 : index > day_count - 1 ? day_count - 1 : index;
    }
    // The date of a day of the window (its midnight).
    vq_date date_of(int index) const noexcept;
    // The first minute of a day of the window and the minute after its last, the next midnight, so
    // that work up to midnight counts for the day.
    vq_date day_start(int index) const noexcept { return date_of(index); }
    vq_date day_end(int index) const noexcept { return date_of(index) + vq_date::minutes_per_day; }
    // Adds to or takes from one day; an index outside the window changes nothing.
    void add_to_day(int index, std::int64_t amount) noexcept;
    // The end of a range cut to at most 365 days after its start.
    static vq_date cut_range_end(const vq_date& start, const vq_date& end) noexcept;

private:
    friend class Allocation_share_rule;
    std::array<char, 4> tag_{};
    vq_date start_;
    vq_date end_;
    std::array<std::int64_t, day_count> days_{};
};

// Spreads allocations over the days of a block by the working time of a calendar: a day gets the
// share of the item's amount that its working time is of the item's whole working time, truncated
// towards zero. An item longer than the window counts in full for its total but gives shares only to
// its first 365 days.
class Allocation_share_rule {
public:
    explicit Allocation_share_rule(const CCalendarCalculator& calendar) noexcept : calendar_(calendar) {}

    // Sets every day to 0 and the window to run from the day of `start`, leaving the block untagged.
    static void reset(Allocation_block& block, const vq_date& start) noexcept;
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

// A data-bound calculator of an employee's allocation per day: its sensors name the items it reads and
// their properties, and the calendar the employee works by; it keeps the day values in a block the
// caller owns. The items are those of the collection of sensor 1, each with a start and an end date and
// a whole amount under the property names of sensors 6 to 8; the calendar is the "Calendar" item with
// the id of sensor 3.
class Employee_allocation_calculator : public CFitClient {
public:
    enum : long {
        sensor_items = 1,
        sensor_calendar_id = 3,
        sensor_calendar_argument = 4,
        sensor_index_name = 5,
        sensor_start_property = 6,
        sensor_end_property = 7,
        sensor_amount_property = 8,
    };
    // The template whose numbered fields give the sensors their expressions.
    static constexpr long default_template = 917504001;
    // The size of the block the calculator fills, as callers ask for it to make room.
    static constexpr int block_size = static_cast<int>(sizeof(Allocation_block));

    static iSensor_class& sensor_class();

    // Binds to the employee item (the sensors' "self") through the item's communicator, with the
    // expressions of the default template, and reads the sensors once. The block is the caller's and
    // must outlive the calculator.
    Employee_allocation_calculator(iSensor_class* owner, Allocation_block* block, qItem* employee);
    ~Employee_allocation_calculator() override;
    Employee_allocation_calculator(const Employee_allocation_calculator&) = delete;
    Employee_allocation_calculator& operator=(const Employee_allocation_calculator&) = delete;

    // Binds to another item with the expressions of another template.
    void init(qItem* employee, long template_id);
    // Reads the calendar and property-name sensors afresh.
    void refresh();
    // Computes the whole block for the window that starts on the day of `start`: every item of the
    // collection is added. Without a collection the block is left untagged.
    void rebuild(const vq_date& start);
    void add_item(qItem* item);
    void take_out_item(qItem* item);
    // Takes out what the item gave with its former dates and amount and adds what it gives now.
    void update_item(qItem* item, const vq_date& old_start, const vq_date& old_end, std::int64_t old_amount);
    bool is_tagged() const noexcept { return block_ && block_->is_computed(); }
    // Whether the item's range (put in order) meets the window.
    bool overlaps(qItem* item);

    // The collection of sensor 1; none when its value names no collection.
    qCollection* items_collection();
    // An item's start, end (put in order) and amount as the property-name sensors say.
    Allocation_item read_item(qItem* item);
    // The calendar of sensor 3: its hours, working days and days off, and those of its master.
    void prepare_calendar(CCalendarCalculator& calendar);

private:
    std::string text_sensor(long id);
    void apply(const Allocation_item& item, int sign);

    Allocation_block* block_;
};

} // namespace histograms
