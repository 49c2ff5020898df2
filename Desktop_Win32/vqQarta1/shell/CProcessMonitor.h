// The process monitor: while it runs, a scanner thread samples the program's memory and thread counts
// so that they can be shown; the frame's command starts and stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CProcessMonitor {
public:
    struct Sample {
        std::uint64_t resident_bytes = 0;
        int threads = 0;
    };

    CProcessMonitor() = default;
    ~CProcessMonitor();
    CProcessMonitor(const CProcessMonitor&) = delete;
    CProcessMonitor& operator=(const CProcessMonitor&) = delete;

    // The program's monitor.
    static CProcessMonitor& instance();

    bool IsRunning() const noexcept { return m_scanner.joinable(); }
    // Unless running, starts the scanner; the first sample is taken at once.
    void Start();
    // Stops the scanner and forgets it.
    void Stop();

    Sample GetLastSample() const;
    int GetSampleCount() const noexcept { return m_nSamples.load(); }

    // Milliseconds between two samples.
    static constexpr int interval_ms = 1000;

private:
    void take_sample();

    std::thread m_scanner;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    Sample m_last;
    std::atomic<int> m_nSamples{0};
};
