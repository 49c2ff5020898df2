#include "assistance/Physics_sim.h"

#include <algorithm>

namespace User_assistance {

Physics_sim::Physics_sim(std::function<clock::time_point()> now) : m_now(std::move(now)), m_next(m_now()) {}

void Physics_sim::add(Job_ptr job) {
    if (job && !job->is_closed())
        m_jobs.push_back(std::move(job));
}

void Physics_sim::close_all() {
    for (auto& job : m_jobs)
        job->close();
    m_jobs.clear();
}

void Physics_sim::tick() {
    std::erase_if(m_jobs, [](const Job_ptr& job) { return job->is_closed(); });
    for (auto& job : m_jobs)
        job->step(step_ms);
}

int Physics_sim::run_due() {
    const clock::time_point now = m_now();
    int ran = 0;
    while (m_next <= now && ran < max_catch_up) {
        tick();
        m_next += period;
        ++ran;
    }
    if (m_next <= now)
        m_next = now + period;
    return ran;
}

} // namespace User_assistance
