// The core's file tracer: a tracer stands for the one trace file of the process, so assigning one
// tracer to another copies nothing.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// On while a planner's typed value runs through a cell's input script: the trace may record it.
inline std::atomic<bool> file_tracer_can_trace{false};

class CFileTracer {
public:
    CFileTracer() = default;
    CFileTracer(const CFileTracer&) = default;
    // Copies nothing; answers the tracer assigned to.
    CFileTracer& operator=(const CFileTracer& /*other*/) noexcept { return *this; }
    ~CFileTracer() = default;

    // Adds a line to the process's trace; the trace keeps its last `kept_lines` lines.
    static void AppendTrace(std::string_view line) {
        const std::lock_guard<std::mutex> lock(trace_lock());
        auto& lines = trace_lines();
        lines.emplace_back(line);
        if (lines.size() > kept_lines)
            lines.pop_front();
    }
    static std::vector<std::string> Trace() {
        const std::lock_guard<std::mutex> lock(trace_lock());
        return {trace_lines().begin(), trace_lines().end()};
    }
    static void ClearTrace() {
        const std::lock_guard<std::mutex> lock(trace_lock());
        trace_lines().clear();
    }
    static constexpr std::size_t kept_lines = 1000;

private:
    static std::mutex& trace_lock() {
        static std::mutex lock;
        return lock;
    }
    static std::deque<std::string>& trace_lines() {
        static std::deque<std::string> lines;
        return lines;
    }
};
