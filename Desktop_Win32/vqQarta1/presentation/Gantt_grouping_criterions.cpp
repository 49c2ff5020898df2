#include "presentation/Gantt_grouping_criterions.h"

#include <algorithm>

void Gantt_grouping_criterions::clear_exceptions(std::int32_t criterion) {
    const auto it = std::find_if(m_exceptions.begin(), m_exceptions.end(),
                                 [criterion](const Exception& e) { return e.criterion == criterion; });
    if (it != m_exceptions.end())
        m_exceptions.erase(it);
}

void Gantt_grouping_criterions::set_ribbon_column_origin(std::int32_t criterion, std::int32_t origin) {
    for (Exception& e : m_exceptions) {
        if (e.criterion == criterion) {
            e.origin = origin;
            return;
        }
    }
    m_exceptions.push_back({criterion, origin});
}

const Gantt_grouping_criterions::Exception*
Gantt_grouping_criterions::find_criterion(std::int32_t criterion) const noexcept {
    for (const Exception& e : m_exceptions)
        if (e.criterion == criterion)
            return &e;
    return nullptr;
}

std::int32_t Gantt_grouping_criterions::get_criterion_depth(std::int32_t criterion) const noexcept {
    return criterion >= 0 && criterion <= max_criterions ? m_depths[static_cast<std::size_t>(criterion)] : 0;
}
