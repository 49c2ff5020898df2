#include "presentation/Gantt_grouping_criterions.h"

namespace {

int index_of(const dynamic_array<Gantt_grouping_criterions::Exception>& exceptions, std::int32_t criterion) {
    for (int i = 0; i < exceptions.get_count(); ++i)
        if (exceptions[i].criterion == criterion)
            return i;
    return -1;
}

} // namespace

void Gantt_grouping_criterions::clear_exceptions(std::int32_t criterion) {
    if (const int at = index_of(m_exceptions, criterion); at >= 0)
        m_exceptions.remove_at(at);
}

void Gantt_grouping_criterions::set_ribbon_column_origin(std::int32_t criterion, std::int32_t origin) {
    if (const int at = index_of(m_exceptions, criterion); at >= 0)
        m_exceptions[at].origin = origin;
    else
        m_exceptions.insert_at(Exception{criterion, origin});
}

const Gantt_grouping_criterions::Exception*
Gantt_grouping_criterions::find_criterion(std::int32_t criterion) const noexcept {
    const int at = index_of(m_exceptions, criterion);
    return at >= 0 ? &m_exceptions[at] : nullptr;
}

std::int32_t Gantt_grouping_criterions::get_criterion_depth(std::int32_t criterion) const noexcept {
    return criterion >= 0 && criterion <= max_criterions ? m_depths[static_cast<std::size_t>(criterion)] : 0;
}
