#include "shell/CProcessMonitor.h"

#include <chrono>
#include <fstream>
#include <string>

#include <unistd.h>

CProcessMonitor::~CProcessMonitor() {
    Stop();
}

CProcessMonitor& CProcessMonitor::instance() {
    static CProcessMonitor monitor;
    return monitor;
}

void CProcessMonitor::take_sample() {
    Sample s;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::uint64_t kb = 0;
            status >> kb;
            s.resident_bytes = kb * 1024;
        } else if (key == "Threads:") {
            status >> s.threads;
        }
        status.ignore(4096, '\n');
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_last = s;
    ++m_nSamples;
}

void CProcessMonitor::Start() {
    if (IsRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = false;
    }
    m_scanner = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            lock.unlock();
            take_sample();
            lock.lock();
            if (m_wake.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return m_bStop; }))
                return;
        }
    });
}

void CProcessMonitor::Stop() {
    if (!IsRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    m_scanner.join();
}

CProcessMonitor::Sample CProcessMonitor::GetLastSample() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_last;
}
