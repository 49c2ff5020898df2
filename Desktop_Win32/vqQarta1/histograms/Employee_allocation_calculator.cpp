#include "histograms/Employee_allocation_calculator.h"

#include "vqkernel/CCalendarCalculator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace histograms {

namespace {

constexpr int block_day_minutes = vq_date::minutes_per_day;
constexpr int last_day = Allocation_block::day_count - 1;

} // namespace

int Allocation_block::day_index(const vq_date& date) const noexcept {
    if (!computed_ || date.IsNull())
        return -1;
    const std::int32_t d = CCalendarCalculator::day_of(date) - CCalendarCalculator::day_of(start_);
    return d >= 0 && d <= last_day ? d : -1;
}

std::int64_t Allocation_block::value(int index) const noexcept {
    return index >= 0 && index < day_count ? days_[static_cast<std::size_t>(index)] : 0;
}

void Employee_allocation_calculator::rebuild(Allocation_block& block, const vq_date& start,
                                             const std::vector<Allocation_item>& items) const {
    block.days_.fill(0);
    block.start_ = start.GetDatePart();
    block.end_ = block.start_ + last_day * block_day_minutes;
    block.computed_ = !start.IsNull();
    if (!block.computed_)
        return;
    for (const Allocation_item& item : items)
        add_item(block, item);
}

void Employee_allocation_calculator::update_item(Allocation_block& block, const Allocation_item& before,
                                                 const Allocation_item& now) const {
    take_out_item(block, before);
    add_item(block, now);
}

void Employee_allocation_calculator::apply(Allocation_block& block, Allocation_item item, int sign) const {
    if (!block.computed_ || item.start.IsNull() || item.end.IsNull() || item.amount <= 0)
        return;
    if (item.end < item.start)
        std::swap(item.start, item.end);
    // Whole days: the window's last day ends at midnight after it.
    const std::int64_t window_from = block.start_.GetData();
    const std::int64_t window_to =
        window_from + std::int64_t{Allocation_block::day_count} * block_day_minutes;
    if (item.end.GetData() <= window_from || item.start.GetData() >= window_to)
        return;
    const std::int64_t total = calendar_.GetWorkTimeBetweenNew(item.start, item.end);
    if (total <= 0)
        return;
    const std::int64_t cut = std::min<std::int64_t>(item.end.GetData(), std::int64_t{item.start.GetData()} +
                                                                            365LL * block_day_minutes);
    const std::int32_t window_day = CCalendarCalculator::day_of(block.start_);
    const int first = std::clamp(CCalendarCalculator::day_of(item.start) - window_day, 0, last_day);
    const int last = std::clamp(
        CCalendarCalculator::day_of(vq_date::FromData(static_cast<std::int32_t>(cut))) - window_day, 0,
        last_day);
    const double amount = static_cast<double>(item.amount);
    for (int d = first; d <= last; ++d) {
        const std::int64_t day_from = window_from + std::int64_t{d} * block_day_minutes;
        const std::int64_t from = std::max<std::int64_t>(item.start.GetData(), day_from);
        const std::int64_t to = std::min<std::int64_t>(cut, day_from + block_day_minutes);
        if (to <= from)
            continue;
        const std::int64_t work =
            calendar_.GetWorkTimeBetweenNew(vq_date::FromData(static_cast<std::int32_t>(from)),
                                            vq_date::FromData(static_cast<std::int32_t>(to)));
        const auto share = static_cast<std::int64_t>(
            std::trunc(static_cast<double>(work) / static_cast<double>(total) * amount));
        block.days_[static_cast<std::size_t>(d)] += sign * share;
    }
}

} // namespace histograms
