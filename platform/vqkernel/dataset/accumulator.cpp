#include "vqkernel/dataset/accumulator.h"

#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/qThread.h"

#include "vqcore/vq_number.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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

// The units a time period may be counted in.
bool is_period_unit(Data_accumulator_definition::Unit unit) noexcept {
    switch (unit) {
    case Data_accumulator_definition::unit_hour:
    case Data_accumulator_definition::unit_day:
    case Data_accumulator_definition::unit_week:
    case Data_accumulator_definition::unit_month:
    case Data_accumulator_definition::unit_quarter:
    case Data_accumulator_definition::unit_year:
        return true;
    }
    return false;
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

void Data_accumulator_definition::set_display_column(int no, std::int32_t column) noexcept {
    if (no < 0 || no >= get_accumulators_count())
        return;
    std::int32_t& word = m_accumulators[static_cast<std::size_t>(no)].column;
    word = static_cast<std::int32_t>((static_cast<std::uint32_t>(word) & 0xFFFF0000u) |
                                     (static_cast<std::uint32_t>(column) & 0xFFFFu));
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

bool Data_accumulator_definition::is_phased(int no) const noexcept {
    if (no < 0 || no >= get_accumulators_count())
        return false;
    const Accumulator& a = m_accumulators[static_cast<std::size_t>(no)];
    return a.kind != kind_count && !a.from_expression.empty() && !a.to_expression.empty() &&
           (a.kind == kind_period_index || get_time_periods_no() > 0 || m_loc_count > 0);
}

bool Data_accumulator_definition::has_phased_accumulators() const noexcept {
    for (int i = 0; i < get_accumulators_count(); ++i)
        if (!m_accumulators[static_cast<std::size_t>(i)].from_expression.empty())
            return true;
    return false;
}

void Data_accumulator_definition::span_of(int no, double& from, double& to) const noexcept {
    const bool time = get_time_periods_no() > 0 || (is_time_phased() && !has_fixed_time_periods());
    if (get_kind(no) != kind_phased_load || !time || !std::isfinite(from) || !std::isfinite(to))
        return;
    const auto day = [](double date) { return std::floor(date / static_cast<double>(minutes_per_day)); };
    from = day(from) * minutes_per_day;
    to = (day(to) + 1) * minutes_per_day;
}

int Data_accumulator_definition::get_memory_size(int no) const noexcept {
    if (!is_phased(no) || get_kind(no) == kind_period_index)
        return 1;
    const int n = get_time_periods_no() > 0 ? get_time_periods_no() : m_loc_count;
    return n > 0 ? n : 1;
}

bool Data_accumulator_definition::set_time_phasing(Unit unit, int units_per_period) noexcept {
    if (!is_period_unit(unit) || units_per_period < 1)
        return false;
    m_phased_unit = unit;
    m_phased_per = units_per_period;
    return true;
}

std::shared_ptr<const Data_accumulator_definition>
Data_accumulator_definition::for_collection(const std::shared_ptr<const Data_accumulator_definition>& self,
                                            double from, double to, std::int64_t today) const {
    const bool spanned = from <= to && std::isfinite(from) && std::isfinite(to);
    const bool time = spanned && is_time_phased() && !has_fixed_time_periods();
    const bool location =
        spanned && !time && is_location_phased() && m_loc_count == 0 && get_time_periods_no() == 0;
    const bool report = m_report == 0 && has_phased_accumulators();
    if (!time && !location && !report)
        return self;
    auto copy = std::make_shared<Data_accumulator_definition>(*this);
    if (report)
        copy->m_report = today;
    if (!time && !location)
        return copy;
    if (time) {
        (void)copy->set_time_periods(static_cast<std::int64_t>(std::floor(from)),
                                     static_cast<std::int64_t>(std::ceil(to)),
                                     static_cast<Unit>(m_phased_unit), m_phased_per);
    } else {
        double length = m_phased_loc_length;
        if (length <= 0) {
            // The smallest 1-2-5 step that needs no more than 20 periods.
            const double span = std::max(1.0, to - from);
            length = 1;
            for (int k = 0; length * 20 < span && k < 40; ++k)
                length *= (k % 3 == 1) ? 2.5 : 2.0;
            length = std::ceil(length);
        }
        const double start = std::floor(from / length) * length;
        const double count = std::max(1.0, std::ceil((to - start) / length));
        // A bound on the period count keeps a hostile span from taking all memory.
        if (count <= double(1u << 20))
            copy->set_location_periods(start, length, static_cast<int>(count));
    }
    return copy;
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
    if (!is_period_unit(unit) || units_per_period < 1 || end < start)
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

iData_accumulator::~iData_accumulator() = default;

bool iData_accumulator::update_display_columns(const std::function<int(std::int32_t)>& column_of) {
    if (!m_definition || !column_of)
        return false;
    std::shared_ptr<Data_accumulator_definition> changed;
    for (int no = 0; no < m_definition->get_accumulators_count(); ++no) {
        const Data_accumulator_definition::Accumulator& a = m_definition->get_accumulator(no);
        const int column = column_of(a.column_id);
        if (column < -1)
            continue;
        const std::int32_t shown = column >= 0 && column < 0xFFFF ? column : 0xFFFF;
        if ((a.column & 0xFFFF) == shown)
            continue;
        if (!changed)
            changed = std::make_shared<Data_accumulator_definition>(*m_definition);
        changed->set_display_column(no, shown);
    }
    if (!changed)
        return false;
    m_definition = std::move(changed);
    return true;
}

std::vector<std::vector<variant>> iData_accumulator::start_values() const {
    const int n = m_definition ? m_definition->get_accumulators_count() : 0;
    std::vector<std::vector<variant>> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto size = static_cast<std::size_t>(m_definition->get_memory_size(i));
        const std::int32_t kind = m_definition->get_kind(i);
        // A count counts whole rows; a period index starts with none (handle 0).
        const bool whole =
            kind == Data_accumulator_definition::kind_count ||
            (kind == Data_accumulator_definition::kind_period_index && m_definition->is_phased(i));
        row[static_cast<std::size_t>(i)].assign(size, whole ? variant(0) : variant(vq_number(0.0)));
    }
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
    m_indexes.clear();
}

void iData_accumulator::add(std::uint32_t key, const std::vector<double>& values) {
    if (key == 0 || key > m_rows.size() || !m_definition)
        return;
    auto& row = m_rows[key - 1];
    for (std::size_t i = 0; i < row.size() && i < values.size(); ++i) {
        if (m_definition->is_phased(static_cast<int>(i)))
            continue;
        variant& v = row[i][0];
        if (m_definition->get_kind(static_cast<int>(i)) == Data_accumulator_definition::kind_count)
            v = variant(v.GetLong() + 1);
        else
            v = variant(vq_number(v.GetNumber()->GetDouble() + values[i]));
    }
}

Acc_period_index& iData_accumulator::index_of(variant& handle) {
    if (Acc_period_index* found = find_period_index(handle))
        return *found;
    m_indexes.push_back(std::make_unique<Acc_period_index>());
    handle = variant(static_cast<long>(m_indexes.size()));
    return *m_indexes.back();
}

Acc_period_index* iData_accumulator::find_period_index(const variant& handle) const noexcept {
    if (handle.IsEmpty() || (handle.GetFlags() & variant::flag_invalid))
        return nullptr;
    long h = 0;
    switch (handle.GetType()) {
    case variant::vt_long:
        h = handle.GetLong();
        break;
    case variant::vt_number:
    case variant::vt_currency:
        h = static_cast<long>(handle.GetNumber()->GetDouble());
        break;
    default:
        return nullptr;
    }
    if (h <= 0 || static_cast<std::size_t>(h) > m_indexes.size())
        return nullptr;
    return m_indexes[static_cast<std::size_t>(h) - 1].get();
}

void iData_accumulator::add_span(std::uint32_t key, int acc_no, double from, double to, double value,
                                 const CCalendarCalculator* calendar) {
    if (key == 0 || key > m_rows.size() || !m_definition || !m_definition->is_phased(acc_no) || !(from <= to))
        return;
    std::vector<variant>& memory = m_rows[key - 1][static_cast<std::size_t>(acc_no)];
    if (m_definition->get_kind(acc_no) == Data_accumulator_definition::kind_period_index) {
        index_of(memory[0]).insert_period(nullptr, static_cast<std::int64_t>(from), value,
                                          static_cast<std::int64_t>(to));
        return;
    }
    const int n = static_cast<int>(memory.size());
    const bool time = m_definition->get_time_periods_no() > 0;
    const auto bound = [&](int i) {
        return time ? static_cast<double>(m_definition->get_period_boundaries()[static_cast<std::size_t>(i)])
                    : m_definition->get_location_boundary(i);
    };
    const auto add_to = [&](int i, double part) {
        variant& v = memory[static_cast<std::size_t>(i)];
        v = variant(vq_number(v.GetNumber()->GetDouble() + part));
    };
    if (m_definition->get_kind(acc_no) == Data_accumulator_definition::kind_phased_load) {
        for (int i = 0; i < n; ++i) {
            const double a = std::max(from, bound(i)), b = std::min(to, bound(i + 1));
            if (!time) {
                // A location period holds the load wherever the span crosses it; a span of no length
                // lies in the period holding it.
                if (b > a || (from == to && from >= bound(i) && (from < bound(i + 1) || i + 1 == n)))
                    add_to(i, value);
                continue;
            }
            if (!(b > a))
                continue;
            // The days whose start lies in both the span and the period.
            const auto first = static_cast<std::int64_t>(std::ceil(a / minutes_per_day));
            const auto last = static_cast<std::int64_t>(std::ceil(b / minutes_per_day)) - 1;
            if (last < first)
                continue;
            const std::int64_t days = calendar != nullptr
                                          ? calendar->CountWorkingDays(static_cast<std::int32_t>(first),
                                                                       static_cast<std::int32_t>(last))
                                          : last - first + 1;
            if (days > 0)
                add_to(i, value * static_cast<double>(days));
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double a = bound(i), b = bound(i + 1);
        if (to == from) {
            // The end of the last period still belongs to it.
            if (from >= a && (from < b || (i + 1 == n && from == b)))
                add_to(i, value);
            continue;
        }
        const double part = std::min(to, b) - std::max(from, a);
        if (part > 0)
            add_to(i, value * part / (to - from));
    }
}

void iData_accumulator::add_key(std::uint32_t into, std::uint32_t from) {
    if (into == 0 || from == 0 || into > m_rows.size() || from > m_rows.size() || into == from)
        return;
    auto& a = m_rows[into - 1];
    const auto& b = m_rows[from - 1];
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const std::int32_t kind = m_definition->get_kind(static_cast<int>(i));
        if (kind == Data_accumulator_definition::kind_period_index &&
            m_definition->is_phased(static_cast<int>(i))) {
            const Acc_period_index* source = find_period_index(b[i][0]);
            if (source == nullptr)
                continue;
            const std::vector<Acc_period_index::Period> periods = source->periods();
            Acc_period_index& target = index_of(a[i][0]);
            for (const Acc_period_index::Period& p : periods)
                target.insert_period(nullptr, p.start, p.load, p.end);
            continue;
        }
        for (std::size_t j = 0; j < a[i].size() && j < b[i].size(); ++j) {
            variant& v = a[i][j];
            const variant& w = b[i][j];
            if (kind == Data_accumulator_definition::kind_count)
                v = variant(v.GetLong() + w.GetLong());
            else
                v = variant(vq_number(v.GetNumber()->GetDouble() + w.GetNumber()->GetDouble()));
        }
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
