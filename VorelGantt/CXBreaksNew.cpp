#include "VorelGantt/CXBreaksNew.h"

#include "vqkernel/CCalendarCalculator.h"

#include <algorithm>

namespace {

constexpr std::int64_t day_minutes = vq_date::minutes_per_day;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

vq_date plain(std::int64_t minutes) noexcept {
    return vq_date::FromData(static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, 0, 0x7FFFFFFF)));
}

} // namespace

bool CXBreaksNew::HasWorkingTime() const noexcept {
    const Calendar_definition& d = m_calendar.definition();
    return m_calendar.IsValid() && d.workday_end > d.workday_start && (d.working_days & 0x7F) != 0;
}

vq_date CXBreaksNew::GetAreaEnd(const vq_date& from, std::int64_t minutes) const noexcept {
    if (from.IsNull() || minutes <= 0 || !HasWorkingTime())
        return from.IsNull()
                   ? from
                   : plain(static_cast<std::int64_t>(from.GetData()) + std::max<std::int64_t>(minutes, 0));
    const Calendar_definition& d = m_calendar.definition();
    std::int64_t at = from.GetData(), left = minutes;
    std::int64_t day = floor_div(at, day_minutes);
    for (std::int32_t n = 0; n < max_days; ++n, ++day) {
        if (!m_calendar.IsWorkingDay(static_cast<std::int32_t>(day)))
            continue;
        const std::int64_t a = std::max(at, day * day_minutes + d.workday_start);
        const std::int64_t b = day * day_minutes + d.workday_end;
        if (b <= a)
            continue;
        if (b - a >= left)
            return plain(a + left);
        left -= b - a;
    }
    return plain(static_cast<std::int64_t>(from.GetData()) + minutes);
}

vq_date CXBreaksNew::GetAreaBegin(const vq_date& to, std::int64_t minutes) const noexcept {
    if (to.IsNull() || minutes <= 0 || !HasWorkingTime())
        return to.IsNull()
                   ? to
                   : plain(static_cast<std::int64_t>(to.GetData()) - std::max<std::int64_t>(minutes, 0));
    const Calendar_definition& d = m_calendar.definition();
    std::int64_t at = to.GetData(), left = minutes;
    std::int64_t day = floor_div(at - 1, day_minutes);
    for (std::int32_t n = 0; n < max_days; ++n, --day) {
        if (!m_calendar.IsWorkingDay(static_cast<std::int32_t>(day)))
            continue;
        const std::int64_t a = day * day_minutes + d.workday_start;
        const std::int64_t b = std::min(at, day * day_minutes + d.workday_end);
        if (b <= a)
            continue;
        if (b - a >= left)
            return plain(b - left);
        left -= b - a;
    }
    return plain(static_cast<std::int64_t>(to.GetData()) - minutes);
}
