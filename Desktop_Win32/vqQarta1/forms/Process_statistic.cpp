#include "forms/Process_statistic.h"

#include "qvm_os/process_point.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Process_statistic& Process_statistic::instance() {
    static Process_statistic statistic;
    return statistic;
}

void Process_statistic::monitor_thread(std::uint16_t thread_index, int meter_slot) {
    std::lock_guard<std::mutex> lock(m_lock);
    meter_slot = std::clamp(meter_slot, 0, meter_slots - 1);
    for (auto& w : m_threads)
        if (w.thread_index == thread_index) {
            w.meter_slot = meter_slot;
            return;
        }
    m_threads.push_back(Watched{thread_index, meter_slot, vq_array<std::int32_t>()});
    Process_point_watch::notify();
}

void Process_statistic::forget_threads() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_threads.clear();
}

int Process_statistic::monitored_threads_no() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_threads.size());
}

std::uint16_t Process_statistic::monitored_thread(int i) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return i >= 0 && i < static_cast<int>(m_threads.size())
               ? m_threads[static_cast<std::size_t>(i)].thread_index
               : 0;
}

int Process_statistic::monitored_threads_in_meters(int i) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return i >= 0 && i < static_cast<int>(m_threads.size())
               ? m_threads[static_cast<std::size_t>(i)].meter_slot
               : 0;
}

std::vector<std::uint16_t> Process_statistic::monitored_thread_indexes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::uint16_t> out;
    for (const auto& w : m_threads)
        out.push_back(w.thread_index);
    return out;
}

void Process_statistic::scan_process_points(DWORD now) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& w : m_threads) {
        const std::int32_t point = Process_point::in_section(w.thread_index);
        const std::int32_t n = w.recent.get_size();
        if (n < sample_window) {
            w.recent.set_size(n + 1);
        } else {
            // The oldest sample leaves the window.
            std::memmove(w.recent.get_data(), w.recent.get_data() + 1,
                         static_cast<std::size_t>(n - 1) * sizeof(std::int32_t));
        }
        w.recent[w.recent.get_size() - 1] = point;
    }
    if (!m_bRateStarted) {
        m_bRateStarted = true;
        m_rateStamp = now;
        return;
    }
    const DWORD elapsed = now - m_rateStamp;
    if (elapsed >= 1000) {
        for (int p = 0; p < point_count; ++p) {
            m_rate[static_cast<std::size_t>(p)] = m_bytes[static_cast<std::size_t>(p)] * 1000 / elapsed;
            m_bytes[static_cast<std::size_t>(p)] = 0;
        }
        m_rateStamp = now;
    }
}

bool Process_statistic::is_steady() const {
    return steady(true);
}

bool Process_statistic::samples_steady() const {
    return steady(false);
}

bool Process_statistic::steady(bool as_now) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& w : m_threads) {
        if (w.recent.get_size() < sample_window)
            return false;
        const std::int32_t now =
            as_now ? Process_point::in_section(w.thread_index) : w.recent[w.recent.get_size() - 1];
        if (std::any_of(w.recent.begin(), w.recent.end(), [now](std::int32_t p) { return p != now; }))
            return false;
    }
    if (!m_messages.empty())
        return false; // one waits to be shown
    const auto zero = [](std::uint64_t v) { return v == 0; };
    return std::all_of(m_bytes.begin(), m_bytes.end(), zero) &&
           std::all_of(m_rate.begin(), m_rate.end(), zero);
}

int Process_statistic::get_percentage_statistic(int point, int entry) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (point < 1 || point >= point_count || entry < 0 || entry >= static_cast<int>(m_threads.size()))
        return 0;
    const auto& recent = m_threads[static_cast<std::size_t>(entry)].recent;
    if (recent.get_size() == 0)
        return 0;
    const auto n = std::count(recent.begin(), recent.end(), point);
    return static_cast<int>(n * 1000 / static_cast<long>(recent.get_size()));
}

void Process_statistic::post_process_monitor_message(Process_monitor_message message) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(std::move(message));
        while (m_messages.size() > message_limit)
            m_messages.pop_front();
    }
    Process_point_watch::notify(); // a sleeping scanner wakes the monitor's window to show it
}

std::optional<Process_monitor_message> Process_statistic::get_process_monitor_message() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_messages.empty())
        return std::nullopt;
    // Only the newest is shown; older ones would be replaced at once.
    Process_monitor_message newest = std::move(m_messages.back());
    m_messages.clear();
    return newest;
}

void Process_statistic::count_bytes(int point, std::uint64_t bytes) {
    if (point < 0 || point >= point_count)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bytes[static_cast<std::size_t>(point)] += bytes;
    }
    Process_point_watch::notify();
}

vq_string Process_statistic::get_speed_info(const int* points, const char* unit) const {
    std::uint64_t total = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const int* p = points; p != nullptr && *p != 0; ++p)
            if (*p > 0 && *p < point_count)
                total += m_rate[static_cast<std::size_t>(*p)];
    }
    char text[64];
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(total),
                  unit != nullptr ? unit : "");
    return vq_string(text);
}

void Process_statistic::reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_threads.clear();
    m_messages.clear();
    m_bytes.fill(0);
    m_rate.fill(0);
    m_bRateStarted = false;
}
