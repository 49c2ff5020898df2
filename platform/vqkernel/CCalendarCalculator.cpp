#include "vqkernel/CCalendarCalculator.h"

#include "vqcore/variant.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>

namespace {

constexpr std::int64_t minutes_per_day = vq_date::minutes_per_day;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

variant property(qItem* item, const char* name) {
    variant v;
    if (item)
        item->GetProperty(nullptr, name, v);
    return v;
}

bool long_property(qItem* item, const char* name, std::int32_t& out) {
    const variant v = property(item, name);
    if (v.GetType() != variant::vt_long && v.GetType() != variant::vt_value32)
        return false;
    out = static_cast<std::int32_t>(v.GetLong());
    return true;
}

void add_days_off(qItem* calendar, Calendar_definition& into) {
    qCollection* holidays = calendar ? calendar->get_collection("Holidays") : nullptr;
    if (!holidays)
        return;
    for (int i = 0; i < holidays->GetElementsNo(); ++i) {
        qItem* h = holidays->GetAt(i);
        if (!h || h->is_deleted())
            continue;
        const variant start = property(h, "Start");
        if (start.GetType() != variant::vt_date || start.GetDate().IsNull())
            continue;
        const variant end = property(h, "End");
        const std::int32_t first = CCalendarCalculator::day_of(start.GetDate());
        const std::int32_t last = end.GetType() == variant::vt_date && !end.GetDate().IsNull()
                                      ? std::max(first + 1, CCalendarCalculator::day_of(end.GetDate()))
                                      : first + 1;
        into.days_off.emplace_back(first, last);
    }
}

} // namespace

std::int32_t CCalendarCalculator::day_of(const vq_date& date) noexcept {
    return static_cast<std::int32_t>(floor_div(date.GetData(), minutes_per_day));
}

void CCalendarCalculator::Init(Calendar_definition definition) {
    definition.workday_start = std::clamp<std::int32_t>(definition.workday_start, 0, minutes_per_day);
    definition.workday_end = std::clamp<std::int32_t>(definition.workday_end, 0, minutes_per_day);
    definition.working_days &= 0x7F;
    // Sorted and merged, so a day is tested against each range once and ranges may overlap.
    auto& off = definition.days_off;
    std::erase_if(off, [](const auto& r) { return r.second <= r.first; });
    std::sort(off.begin(), off.end());
    std::vector<std::pair<std::int32_t, std::int32_t>> merged;
    for (const auto& r : off)
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    off = std::move(merged);
    definition_ = std::move(definition);
    valid_ = true;
    // Week 0 starts on day 0, a Monday.
    week_count_ = 0;
    for (int i = 0; i < 7; ++i) {
        week_prefix_[i] = week_count_;
        week_count_ += (definition_.working_days >> ((i + 1) % 7)) & 1u ? 1 : 0;
    }
    week_prefix_[7] = week_count_;
    lost_before_.clear();
    lost_total_ = 0;
    for (const auto& r : definition_.days_off) {
        lost_before_.push_back(lost_total_);
        lost_total_ += weekdays_before(r.second) - weekdays_before(r.first);
    }
}

std::int64_t CCalendarCalculator::weekdays_before(std::int64_t day) const noexcept {
    const std::int64_t weeks = floor_div(day, 7);
    return weeks * week_count_ + week_prefix_[day - weeks * 7];
}

std::int64_t CCalendarCalculator::weekday_at(std::int64_t ordinal) const noexcept {
    const std::int64_t weeks = floor_div(ordinal, week_count_);
    const std::int64_t rest = ordinal - weeks * week_count_;
    int i = 0;
    while (week_prefix_[i + 1] <= rest)
        ++i;
    return weeks * 7 + i;
}

std::int64_t CCalendarCalculator::WorkingDaysBefore(std::int32_t day) const noexcept {
    const auto& off = definition_.days_off;
    std::int64_t lost = 0;
    auto it = std::upper_bound(off.begin(), off.end(), day,
                               [](std::int32_t d, const auto& r) { return d < r.first; });
    if (it != off.begin()) {
        const auto k = static_cast<std::size_t>(std::prev(it) - off.begin());
        const auto& r = off[k];
        lost = lost_before_[k] + weekdays_before(std::min(r.second, day)) - weekdays_before(r.first);
    }
    return weekdays_before(day) - lost;
}

std::int64_t CCalendarCalculator::WorkingDayAt(std::int64_t ordinal) const noexcept {
    if (week_count_ == 0)
        return no_day;
    // Days off only push the answer later, by at most the working weekdays they take.
    std::int64_t lo = weekday_at(ordinal), hi = weekday_at(ordinal + lost_total_);
    const auto before = [this](std::int64_t d) {
        return d > INT32_MAX ? INT64_MAX : WorkingDaysBefore(static_cast<std::int32_t>(d));
    };
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (before(mid + 1) > ordinal)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

std::int64_t CCalendarCalculator::CountWorkingDays(std::int32_t first, std::int32_t last) const noexcept {
    if (last < first)
        return 0;
    return WorkingDaysBefore(
               static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{last} + 1, INT32_MAX))) -
           WorkingDaysBefore(first);
}

std::int64_t CCalendarCalculator::LastOfWorkingDays(std::int32_t first, std::int64_t days) const noexcept {
    if (week_count_ == 0 || days < 1)
        return no_day;
    return WorkingDayAt(WorkingDaysBefore(first) + days - 1);
}

bool CCalendarCalculator::InitCalendarCalculatorFromOldCalendar(qItem* calendar) {
    if (!calendar || calendar->is_deleted()) {
        Init(Calendar_definition{0, 0, 0, {}});
        valid_ = false;
        return false;
    }
    Calendar_definition d;
    long_property(calendar, "WorkdayStart", d.workday_start);
    long_property(calendar, "WorkdayEnd", d.workday_end);
    std::int32_t days = 0;
    if (long_property(calendar, "WorkingDays", days))
        d.working_days = static_cast<std::uint32_t>(days);
    add_days_off(calendar, d);
    std::int32_t master_id = 0;
    if (long_property(calendar, "MasterCalendarId", master_id) && master_id > 0) {
        qItem* master = qEngine_resources::instance().get_qitem(calendar->get_id_hi(),
                                                                static_cast<std::uint32_t>(master_id));
        if (master && master != calendar)
            add_days_off(master, d);
    }
    Init(std::move(d));
    return true;
}

bool CCalendarCalculator::IsWorkingDay(std::int32_t day) const noexcept {
    // 1 January 1900 was a Monday.
    const int weekday = static_cast<int>(((static_cast<std::int64_t>(day) % 7) + 8) % 7);
    if (!(definition_.working_days & (1u << weekday)))
        return false;
    const auto& off = definition_.days_off;
    auto it = std::upper_bound(off.begin(), off.end(), day,
                               [](std::int32_t d, const auto& r) { return d < r.first; });
    return it == off.begin() || day >= std::prev(it)->second;
}

std::int64_t CCalendarCalculator::work_in(std::int64_t from, std::int64_t to) const noexcept {
    const std::int64_t ws = definition_.workday_start, we = definition_.workday_end;
    if (we <= ws || to <= from)
        return 0;
    std::int64_t total = 0;
    for (std::int64_t day = floor_div(from, minutes_per_day); day * minutes_per_day < to; ++day) {
        if (!IsWorkingDay(static_cast<std::int32_t>(day)))
            continue;
        const std::int64_t base = day * minutes_per_day;
        const std::int64_t a = std::max(from, base + ws), b = std::min(to, base + we);
        if (b > a)
            total += b - a;
    }
    return total;
}

std::int64_t CCalendarCalculator::GetWorkTimeBetweenNew(const vq_date& from,
                                                        const vq_date& to) const noexcept {
    if (!valid_ || from.IsNull() || to.IsNull())
        return 0;
    return work_in(from.GetData(), to.GetData());
}
