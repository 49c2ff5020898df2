// The script machine's profiler as start-up asked for it.
#pragma once

#include <cstdint>
#include <string>

struct Qvm_profiling {
    std::string profile;    // empty while the profiler was not started
    std::uint32_t mask = 0; // what it records
};

// Starts the profiler; an empty profile leaves it stopped.
void qvm_start_profiling(const std::string& profile, std::uint32_t mask);
const Qvm_profiling& qvm_profiling();
// Stops the script machine's operating layer at the end of a run: the profiler stops.
void qvm_os_stop();
