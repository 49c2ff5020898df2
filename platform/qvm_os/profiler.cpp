#include "qvm_os/profiler.h"

namespace {
Qvm_profiling profiling_state;
} // namespace

void qvm_start_profiling(const std::string& profile, std::uint32_t mask) {
    if (profile.empty())
        return;
    profiling_state.profile = profile;
    profiling_state.mask = mask;
}

const Qvm_profiling& qvm_profiling() {
    return profiling_state;
}

void qvm_os_stop() {
    profiling_state = Qvm_profiling{};
}
