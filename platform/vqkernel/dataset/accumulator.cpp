#include "vqkernel/dataset/accumulator.h"

#include "vqkernel/qThread.h"

#include "vqcore/vq_number.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace {

using namespace std::chrono;

constexpr std::int64_t minutes_per_day = 24 * 60;
// Dates count minutes from 1 January 1900, a Monday.
const sys_days date_epoch = sys_days{year{1900} / January / 1};

year_month_day ymd_of(std::int64_t date) {
    return year_month_day{date_epoch + days{date >= 0 ? date / minutes_per_day
                                                      : -((-date + minutes_per_day - 1) / minutes_per_day)}};
}

std::int64_t date_of(const year_month_day& d) {
    return (sys_days{d} - date_epoch).count() * minutes_per_day;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int Data_accumulator_definition::add_accumulator(Accumulator a) {
    m_accumulators.push_back(std::move(a));
    return static_cast<int>(m_accumulators.size()) - 1;
}

int Data_accumulator_definition::get_acc_no(std::int32_t column, std::int32_t expression_set) const noexcept {
    for (std::size_t i = 0; i < m_accumulators.size(); ++i)
        if ((m_accumulators[i].column & 0xFFFF) == (column & 0xFFFF) &&
            m_accumulators[i].expression_set == expression_set)
            return static_cast<int>(i);
    return -1;
}

int Data_accumulator_definition::find_column_id(std::int32_t column_id) const noexcept {
    for (std::size_t i = 0; i < m_accumulators.size(); ++i)
        if (m_accumulators[i].column_id == column_id)
            return static_cast<int>(i);
    return -1;
}

std::int32_t Data_accumulator_definition::get_kind(int no) const noexcept {
    if (no < 0 || no >= get_accumulators_count())
        return 0;
    return m_accumulators[static_cast<std::size_t>(no)].kind;
}

std::int64_t Data_accumulator_definition::unit_start(std::int64_t date, Unit unit) {
    switch (unit) {
    case unit_hour:
        return floor_div(date, 60) * 60;
    case unit_day:
        return floor_div(date, minutes_per_day) * minutes_per_day;
    case unit_week:
        return floor_div(date, 7 * minutes_per_day) * 7 * minutes_per_day;
    case unit_month: {
        const auto d = ymd_of(date);
        return date_of(d.year() / d.month() / 1);
    }
    case unit_quarter: {
        const auto d = ymd_of(date);
        const unsigned m = static_cast<unsigned>(d.month());
        return date_of(d.year() / month{(m - 1) / 3 * 3 + 1} / 1);
    }
    case unit_year:
        return date_of(ymd_of(date).year() / January / 1);
    }
    return date;
}

std::int64_t Data_accumulator_definition::next_boundary(std::int64_t date, Unit unit) {
    const std::int64_t start = unit_start(date, unit);
    switch (unit) {
    case unit_hour:
        return start + 60;
    case unit_day:
        return start + minutes_per_day;
    case unit_week:
        return start + 7 * minutes_per_day;
    case unit_month:
        return date_of(year_month_day{sys_days{ymd_of(start)}} + months{1});
    case unit_quarter:
        return date_of(year_month_day{sys_days{ymd_of(start)}} + months{3});
    case unit_year:
        return date_of(year_month_day{sys_days{ymd_of(start)}} + years{1});
    }
    return date;
}

bool Data_accumulator_definition::set_time_periods(std::int64_t start, std::int64_t end, Unit unit,
                                                   int units_per_period) {
    switch (unit) {
    case unit_hour:
    case unit_day:
    case unit_week:
    case unit_month:
    case unit_quarter:
    case unit_year:
        break;
    default:
        return false;
    }
    if (units_per_period < 1 || end < start)
        return false;
    std::vector<std::int64_t> bounds;
    std::int64_t b = unit_start(start, unit);
    bounds.push_back(b);
    // A bound on the period count keeps a hostile range from taking all memory.
    constexpr std::size_t max_periods = 1u << 20;
    while (b < end) {
        for (int i = 0; i < units_per_period; ++i)
            b = next_boundary(b, unit);
        bounds.push_back(b);
        if (bounds.size() > max_periods)
            return false;
    }
    if (bounds.size() == 1)
        bounds.push_back(next_boundary(b, unit));
    m_boundaries = std::move(bounds);
    m_start = start;
    m_end = end;
    m_unit = unit;
    m_units_per_period = units_per_period;
    return true;
}

void Data_accumulator_definition::set_location_periods(double start, double length, int count) noexcept {
    m_loc_start = start;
    m_loc_length = length > 0 ? length : 0;
    m_loc_count = length > 0 && count > 0 ? count : 0;
}

iData_accumulator::iData_accumulator(std::shared_ptr<const Data_accumulator_definition> definition)
    : m_definition(std::move(definition)) {}

std::vector<std::vector<variant>> iData_accumulator::start_values() const {
    const int n = m_definition ? m_definition->get_accumulators_count() : 0;
    std::vector<std::vector<variant>> row(static_cast<std::size_t>(n),
                                          std::vector<variant>(1, variant(vq_number(0.0))));
    for (int i = 0; i < n; ++i)
        if (m_definition->get_kind(i) == Data_accumulator_definition::kind_count)
            row[static_cast<std::size_t>(i)][0] = variant(0);
    return row;
}

std::uint32_t iData_accumulator::new_key() {
    m_rows.push_back(start_values());
    return static_cast<std::uint32_t>(m_rows.size());
}

void iData_accumulator::reset_keys() {
    const auto start = start_values();
    for (auto& row : m_rows)
        row = start;
}

void iData_accumulator::add(std::uint32_t key, const std::vector<double>& values) {
    if (key == 0 || key > m_rows.size() || !m_definition)
        return;
    auto& row = m_rows[key - 1];
    for (std::size_t i = 0; i < row.size() && i < values.size(); ++i) {
        variant& v = row[i][0];
        if (m_definition->get_kind(static_cast<int>(i)) == Data_accumulator_definition::kind_count)
            v = variant(v.GetLong() + 1);
        else
            v = variant(vq_number(v.GetNumber()->GetDouble() + values[i]));
    }
}

void iData_accumulator::add_key(std::uint32_t into, std::uint32_t from) {
    if (into == 0 || from == 0 || into > m_rows.size() || from > m_rows.size() || into == from)
        return;
    auto& a = m_rows[into - 1];
    const auto& b = m_rows[from - 1];
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        variant& v = a[i][0];
        const variant& w = b[i][0];
        if (m_definition->get_kind(static_cast<int>(i)) == Data_accumulator_definition::kind_count)
            v = variant(v.GetLong() + w.GetLong());
        else
            v = variant(vq_number(v.GetNumber()->GetDouble() + w.GetNumber()->GetDouble()));
    }
}

variant iData_accumulator::get_accumulated_value(std::int32_t column_id, std::uint32_t key) const {
    if (!m_definition || key == 0 || key > m_rows.size())
        return variant();
    const int no = m_definition->find_column_id(column_id);
    if (no < 0)
        return variant();
    return m_rows[key - 1][static_cast<std::size_t>(no)][0];
}

const std::vector<variant>* iData_accumulator::get_time_loc_accumulated_memory(int acc_no,
                                                                               std::uint32_t key) const {
    if (key == 0 || key > m_rows.size() || acc_no < 0)
        return nullptr;
    const auto& row = m_rows[key - 1];
    if (static_cast<std::size_t>(acc_no) >= row.size())
        return nullptr;
    return &row[static_cast<std::size_t>(acc_no)];
}

void Acc_period_index::insert_period(qThread*, std::int64_t start, double load, std::int64_t end) {
    if (end < start)
        return;
    m_periods.push_back(Period{start, end, load});
}

void Acc_period_index::merge_periods(qThread*) {
    // Load changes at each date, then the running sum between consecutive dates.
    std::map<std::int64_t, double> steps;
    for (const Period& p : m_periods) {
        if (p.end == p.start)
            continue;
        steps[p.start] += p.load;
        steps[p.end] -= p.load;
    }
    std::vector<Period> merged;
    double load = 0;
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        load += it->second;
        const auto next = std::next(it);
        if (next == steps.end())
            break;
        // Sums of decimal loads leave crumbs near zero; they carry no load.
        if (std::abs(load) < 1e-9)
            continue;
        if (!merged.empty() && merged.back().end == it->first && merged.back().load == load)
            merged.back().end = next->first;
        else
            merged.push_back(Period{it->first, next->first, load});
    }
    m_periods = std::move(merged);
}

const Acc_period_index::Period* Acc_period_index::get_period_entry_at_pos(int, int position) const noexcept {
    if (position < 0 || position >= get_periods_no())
        return nullptr;
    return &m_periods[static_cast<std::size_t>(position)];
}

Acc_period_index_guard::Acc_period_index_guard(qThread* thread, Acc_period_index* index, int mode)
    : tIndex_guard_base(&Qarta_server::lock_state_of(thread), index ? &index->lock_record() : nullptr, mode) {
}
