// The physics thread's clockwork: every open job gets a step of 20 ms of simulated time for every
// 20 ms of the monotonic clock. A late thread catches up a few steps, never a long burst.
#pragma once

#include "assistance/Animation_job.h"

#include <chrono>
#include <functional>
#include <vector>

namespace User_assistance {

class Physics_sim {
public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds period{20};
    static constexpr float step_ms = 20.0f;
    // Steps run at most at once after a stall; beyond that the clock is followed from now on.
    static constexpr int max_catch_up = 5;

    explicit Physics_sim(std::function<clock::time_point()> now = &clock::now);

    void add(Job_ptr job);
    // Closes and drops every job (a services reset).
    void close_all();
    std::size_t jobs() const noexcept { return m_jobs.size(); }
    // One step of every open job; closed jobs leave.
    void tick();
    // Runs the steps that are due by the clock; how many ran.
    int run_due();
    clock::time_point next_due() const noexcept { return m_next; }
    // The clock goes on from now (after a sleep without bodies).
    void restart() { m_next = m_now(); }

private:
    std::function<clock::time_point()> m_now;
    clock::time_point m_next;
    std::vector<Job_ptr> m_jobs;
};

} // namespace User_assistance
