#include "histograms/Period_index_steps.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/qThread.h"

#include <algorithm>

std::vector<Period_step> period_index_steps(const Acc_period_index& index) {
    std::vector<Period_step> steps;
    for (int at = 0; const Acc_period_index::Period* p = index.get_period_entry_at_pos(0, at); ++at) {
        steps.push_back({p->start, p->load});
        const Acc_period_index::Period* next = index.get_period_entry_at_pos(0, at + 1);
        if (next == nullptr || next->start > p->end)
            steps.push_back({p->end, 0.0});
    }
    return steps;
}

std::optional<std::vector<Period_step>> read_period_steps(Acc_period_index& index) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    Acc_period_index_guard guard(thread, &index, 1);
    if (index.get_periods_no() == 0)
        return std::nullopt;
    index.merge_periods(thread);
    return period_index_steps(index);
}

double Period_step_walk::load_in(std::int64_t from, std::int64_t to) {
    for (; m_next < m_steps.size() && m_steps[m_next].start <= from; ++m_next)
        m_carried = m_steps[m_next].load;
    double load = m_carried;
    for (; m_next < m_steps.size() && m_steps[m_next].start < to; ++m_next) {
        load = std::max(load, m_steps[m_next].load);
        m_carried = m_steps[m_next].load;
    }
    return load;
}

bool Period_step_walk::next_start(std::int64_t& start) const noexcept {
    if (m_next >= m_steps.size())
        return false;
    start = m_steps[m_next].start;
    return true;
}
