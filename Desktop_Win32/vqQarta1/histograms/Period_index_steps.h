// A period index read as a step function, as both kinds of histogram read it: each step's load holds
// from its start to the next step's. The kernel leaves out the spans without load, so where an entry
// ends before the next one starts (or the last one ends) a step without load begins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class Acc_period_index;

struct Period_step {
    std::int64_t start;
    double load;
};

// The steps of an index its caller holds and has merged.
std::vector<Period_step> period_index_steps(const Acc_period_index& index);
// The steps of an index, held by the calling thread and merged while they are read; nothing when the
// index has no period (an index whose periods carry no load has periods, and may have no step).
std::optional<std::vector<Period_step>> read_period_steps(Acc_period_index& index);

// The steps taken period by period, in order: the load that holds where a period starts (a step
// starting there replaces the one carried), then the highest of those starting inside it; a step on
// the period's end belongs to the next.
class Period_step_walk {
public:
    explicit Period_step_walk(const std::vector<Period_step>& steps) noexcept : m_steps(steps) {}
    double load_in(std::int64_t from, std::int64_t to);
    // The load the last step taken leaves holding.
    double carried() const noexcept { return m_carried; }
    // The start of the next step not taken yet; false when all are.
    bool next_start(std::int64_t& start) const noexcept;

private:
    const std::vector<Period_step>& m_steps;
    std::size_t m_next = 0;
    double m_carried = 0;
};
