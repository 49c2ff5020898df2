// Accumulators: column values summed (or counted) per group on the way up a collected tree, and
// period indexes, the loads of an item or a group over time as a step function.
#pragma once

#include "vqcore/item_lock.h"
#include "vqcore/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCalendarCalculator;
class qThread;

// What is accumulated, for which column, and the time periods the values are cut into.
class Data_accumulator_definition {
public:
    // A time-phased sum is a sum kept per time period.
    enum Kind : std::int32_t {
        kind_sum = 1,
        kind_count = 2,
        kind_time_phased_sum = 5,
        // A load held over the row's span rather than a total spread across it: a time period takes
        // it once for every day of the span in it (days from the span's first to its last, both
        // counted; only the working days of the row's calendar when it names one), a location
        // period whole when the span crosses it.
        kind_phased_load = 6,
        kind_period_index = 74
    };
    // Period units.
    enum Unit : std::int32_t {
        unit_hour = 1,
        unit_day = 2,
        unit_week = 4,
        unit_month = 8,
        unit_quarter = 32,
        unit_year = 64
    };

    struct Accumulator {
        std::int32_t column = 0;         // column word: the column is its low 16 bits
        std::int32_t expression_set = 0; // row kind whose expressions give the value
        std::int32_t column_id = 0;      // the id readers ask with
        std::int32_t kind = kind_sum;
        std::string expression; // evaluated on each item row ("self")
        // Where a row's value lies along the periods (dates for time periods, locations for location
        // periods); with both, the accumulator keeps one value per period and a row's value is
        // spread over the periods its span crosses. Empty: one value.
        std::string from_expression = {};
        std::string to_expression = {};
        // A load's calendar, evaluated on each row: the calendar item whose working days the load
        // is held on (a row that names none: Monday to Friday). Empty: every day.
        std::string calendar_expression = {};
    };

    // Adds an accumulator; its number.
    int add_accumulator(Accumulator a);
    int get_accumulators_count() const noexcept { return static_cast<int>(m_accumulators.size()); }
    const Accumulator& get_accumulator(int no) const {
        return m_accumulators.at(static_cast<std::size_t>(no));
    }
    // The number of the accumulator of a column (low 16 bits of the column word) and expression set;
    // -1 when there is none.
    int get_acc_no(std::int32_t column, std::int32_t expression_set) const noexcept;
    // Where an accumulator's values show: the low 16 bits of its column word become the column, the
    // flags above them stay. Nothing for a number outside the definition.
    void set_display_column(int no, std::int32_t column) noexcept;
    // The number of the accumulator readers know by its column id; -1 when there is none.
    int find_column_id(std::int32_t column_id) const noexcept;
    std::int32_t get_kind(int no) const noexcept;
    // Whether an accumulator keeps a value per period (it has a span and the definition periods).
    bool is_phased(int no) const noexcept;
    bool has_phased_accumulators() const noexcept;
    // A load over time covers whole days: the span a row's from and to give it runs from the start
    // of the first's day to the end of the last's. Other accumulators keep the span as given.
    void span_of(int no, double& from, double& to) const noexcept;
    // How many values an accumulator keeps per key: a phased one one per time period (per location
    // period when the definition has no time periods), a period index its handle, any other one.
    int get_memory_size(int no) const noexcept;

    // Time periods from start to end in whole units (dates in minutes, as vq_date holds them).
    // False (nothing changes) for an unknown unit, fewer than one unit per period or end before start.
    bool set_time_periods(std::int64_t start, std::int64_t end, Unit unit, int units_per_period);
    // Boundaries B0..Bn: one more than the number of periods; the last is the first not before end.
    const std::vector<std::int64_t>& get_period_boundaries() const noexcept { return m_boundaries; }
    int get_time_periods_no() const noexcept {
        return m_boundaries.empty() ? 0 : static_cast<int>(m_boundaries.size()) - 1;
    }
    bool has_fixed_time_periods() const noexcept { return !m_boundaries.empty(); }
    std::int64_t get_start_date() const noexcept { return m_start; }
    std::int64_t get_end_date() const noexcept { return m_end; }
    Unit get_time_unit() const noexcept { return m_unit; }
    int get_units_per_period() const noexcept { return m_units_per_period; }

    // Periods cut from the rows' own span: from the unit start on or before the earliest row start
    // to the latest row end, once a collection knows them (see with_span). False for an unknown unit
    // or fewer than one unit per period.
    bool set_time_phasing(Unit unit, int units_per_period) noexcept;
    bool is_time_phased() const noexcept { return m_phased_unit != 0; }
    // Location periods cut from the rows' span, `length` long (0 or less: the smallest 1-2-5 length
    // that needs no more than 20 periods).
    void set_location_phasing(double length) noexcept {
        m_location_phased = true;
        m_phased_loc_length = length > 0 ? length : 0;
    }
    bool is_location_phased() const noexcept { return m_location_phased; }
    // The definition one collection accumulates by: a copy whose periods are cut from the span
    // [from, to] of its rows (time or location, as the definition is phased) and whose report date is
    // `today` where none is given; the definition itself when nothing changes.
    std::shared_ptr<const Data_accumulator_definition>
    for_collection(const std::shared_ptr<const Data_accumulator_definition>& self, double from, double to,
                   std::int64_t today) const;

    // The date up to which the accumulated values count as done (minutes; 0: none given).
    void set_report_date(std::int64_t date) noexcept { m_report = date; }
    std::int64_t get_report_date() const noexcept { return m_report; }

    // Location periods: a start location and a period length (0: none).
    void set_location_periods(double start, double length, int count) noexcept;
    // The location where period i starts (i = count: where the last ends).
    double get_location_boundary(int i) const noexcept { return m_loc_start + i * m_loc_length; }
    int get_loc_periods_no() const noexcept { return m_loc_count; }
    double get_start_location() const noexcept { return m_loc_start; }
    double get_location_period_length() const noexcept { return m_loc_length; }

    // The next boundary after `date` for a unit (the start of the following hour, day, Monday,
    // month, quarter or year).
    static std::int64_t next_boundary(std::int64_t date, Unit unit);
    static std::int64_t unit_start(std::int64_t date, Unit unit);

private:
    std::vector<Accumulator> m_accumulators;
    std::vector<std::int64_t> m_boundaries;
    std::int64_t m_start = 0;
    std::int64_t m_end = 0;
    Unit m_unit = unit_day;
    int m_units_per_period = 1;
    double m_loc_start = 0;
    double m_loc_length = 0;
    int m_loc_count = 0;
    std::int32_t m_phased_unit = 0;
    int m_phased_per = 1;
    double m_phased_loc_length = 0;
    bool m_location_phased = false;
    std::int64_t m_report = 0;
};

class Acc_period_index;

// The accumulated values of one collection: a row of values per accumulator key.
class iData_accumulator {
public:
    explicit iData_accumulator(std::shared_ptr<const Data_accumulator_definition> definition);
    ~iData_accumulator();
    iData_accumulator(const iData_accumulator&) = delete;
    iData_accumulator& operator=(const iData_accumulator&) = delete;

    const Data_accumulator_definition* get_definition() const noexcept { return m_definition.get(); }
    // After the columns moved: every accumulator shows in the column that now carries its column id
    // (`column_of` answers the column for an id; -1 when no column carries it: the accumulator shows
    // nowhere, 0xFFFF; -2 when the id names no single column: it stays). The values stay; the definition is
    // replaced by a changed copy, so a collection that holds the old one goes on with it. True when a column
    // changed.
    bool update_display_columns(const std::function<int(std::int32_t column_id)>& column_of);
    std::shared_ptr<const Data_accumulator_definition> share_definition() const noexcept {
        return m_definition;
    }

    // A new key (numbered from 1) with every accumulator at its start value.
    std::uint32_t new_key();
    std::size_t key_count() const noexcept { return m_rows.size(); }
    // Every key back to its start values, for a recount.
    void reset_keys();
    // Adds one item's values (one per accumulator) into a key.
    // Phased accumulators take no part: their values come with a span (add_span).
    void add(std::uint32_t key, const std::vector<double>& values);
    // Adds one row's value of a phased accumulator into a key: spread over the periods [from, to]
    // crosses in proportion to the part in each (a span of no length puts it all in the period
    // holding it); a period index takes it as a period from `from` to `to`; a load is held on each
    // day of the span (of those the calendar gives as working, when there is one). Nothing for an
    // accumulator that is not phased, a span outside the periods or a reversed span.
    void add_span(std::uint32_t key, int acc_no, double from, double to, double value,
                  const CCalendarCalculator* calendar = nullptr);
    void add_key(std::uint32_t into, std::uint32_t from);
    // The key of the row that totals every row of the collection (0: none).
    void set_total_key(std::uint32_t key) noexcept { m_total_key = key; }
    std::uint32_t total_key() const noexcept { return m_total_key; }

    // The period index a memory value names: the value read as a whole number is a handle into this
    // accumulator's own table of indexes; null for 0, an undefined value or a handle it never gave.
    Acc_period_index* find_period_index(const variant& handle) const noexcept;
    std::size_t period_index_count() const noexcept { return m_indexes.size(); }

    // A view re-reads its rows, and with them the values of their keys: begin and end bracket it
    // (they nest), so that a reader knows the values are being shown meanwhile.
    void begin_reread() noexcept {
        ++m_rereads;
        ++m_rereads_begun;
    }
    void end_reread() noexcept {
        if (m_rereads > 0)
            --m_rereads;
    }
    bool is_rereading() const noexcept { return m_rereads > 0; }
    // How many re-reads began over the accumulator's life.
    std::uint32_t rereads_begun() const noexcept { return m_rereads_begun; }

    // The value of the accumulator with the column id for a key; an empty variant for an unknown key
    // or column id.
    variant get_accumulated_value(std::int32_t column_id, std::uint32_t key) const;
    // The values of one accumulator for a key (one per time period for time-phased ones); null for an
    // unknown key or number.
    const std::vector<variant>* get_time_loc_accumulated_memory(int acc_no, std::uint32_t key) const;

private:
    std::vector<std::vector<variant>> start_values() const;
    Acc_period_index& index_of(variant& handle);

    std::shared_ptr<const Data_accumulator_definition> m_definition;
    // Per key, per accumulator: the values.
    std::vector<std::vector<std::vector<variant>>> m_rows;
    // The period indexes of the keys; a key's memory holds position + 1.
    std::vector<std::unique_ptr<Acc_period_index>> m_indexes;
    std::uint32_t m_total_key = 0;
    std::uint32_t m_rereads = 0;
    std::uint32_t m_rereads_begun = 0;
};

// The loads of one row over time: entries {start, end, load}, ordered by start after merge_periods.
class Acc_period_index {
public:
    struct Period {
        std::int64_t start = 0;
        std::int64_t end = 0;
        double load = 0;
    };

    // Adds a period; ignored when end is before start.
    void insert_period(qThread* thread, std::int64_t start, double load, std::int64_t end);
    int get_periods_no() const noexcept { return static_cast<int>(m_periods.size()); }
    const std::vector<Period>& periods() const noexcept { return m_periods; }
    // Turns overlapping periods into a step function: non-overlapping pieces carrying the summed
    // load, neighbours with equal loads joined; pieces without load are dropped.
    void merge_periods(qThread* thread);
    // Null outside 0..count-1.
    const Period* get_period_entry_at_pos(int reserved, int position) const noexcept;

    tIndex_lock_record& lock_record() noexcept { return m_lock; }

private:
    std::vector<Period> m_periods;
    tIndex_lock_record m_lock;
};

// Shared (1) or exclusive (2) hold of a period index for a kernel thread (null: the calling one).
class Acc_period_index_guard : public tIndex_guard_base {
public:
    Acc_period_index_guard(qThread* thread, Acc_period_index* index, int mode);
};
