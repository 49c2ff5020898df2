// The core's file tracer: a tracer stands for the one trace file of the process, so assigning one
// tracer to another copies nothing.
#pragma once

#include <atomic>

// On while a planner's typed value runs through a cell's input script: the trace may record it.
inline std::atomic<bool> file_tracer_can_trace{false};

class CFileTracer {
public:
    CFileTracer() = default;
    CFileTracer(const CFileTracer&) = default;
    // Copies nothing; answers the tracer assigned to.
    CFileTracer& operator=(const CFileTracer& /*other*/) noexcept { return *this; }
    ~CFileTracer() = default;
};
