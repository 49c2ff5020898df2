// What the process monitor shows: per monitored thread, the share of recent samples it spent in each
// process point; the messages posted for the monitor; and the throughput counted at process points.
// Sampling runs on the monitor's scanner thread, reading on the user-interface thread: one lock.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include "forms/vq_array.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

struct Process_monitor_message {
    int kind = 0;  // 10: a request ("R:")
    int level = 0; // 0, 10, 20, 50, 90, 100
    int code = 0;  // only the low byte is shown
    vq_string text;
};

class Process_statistic {
public:
    static constexpr int point_count = 40;   // points 1 to 39 are shown
    static constexpr int meter_slots = 12;   // meter slots 0 to 11
    static constexpr int sample_window = 40; // the shares cover the last 40 samples (1 s)
    static constexpr std::size_t message_limit = 64;

    static Process_statistic& instance();

    // Watches a thread (its thread-heap index) in a meter slot; a thread already watched moves.
    void monitor_thread(std::uint16_t thread_index, int meter_slot);
    void forget_threads();
    int monitored_threads_no() const;
    std::uint16_t monitored_thread(int i) const;
    int monitored_threads_in_meters(int i) const;
    std::vector<std::uint16_t> monitored_thread_indexes() const;

    // One sample of every monitored thread's current point.
    void scan_process_points(DWORD now);
    // Nothing another sample would change: every monitored thread spent its whole sample window in
    // the point it is in now, no bytes were counted or are still shown as a rate, and no message waits.
    bool is_steady() const;
    // The same but for the point each thread is in now: all of a thread's samples alike. The monitor's
    // window asks it from its own timer, which the thread that paints it runs in a point of its own.
    bool samples_steady() const;
    // Per mille of the thread entry's recent samples spent in the point (0 for points outside 1..39).
    int get_percentage_statistic(int point, int entry) const;

    // Messages: the newest is taken first; the oldest go when too many wait.
    void post_process_monitor_message(Process_monitor_message message);
    std::optional<Process_monitor_message> get_process_monitor_message();

    // Bytes counted at a process point (this wakes a sleeping scanner), and the rate of the listed points
    // (zero-terminated) in the second before the last scan that measured it.
    void count_bytes(int point, std::uint64_t bytes);
    vq_string get_speed_info(const int* points, const char* unit) const;

    void reset();

private:
    bool steady(bool as_now) const;
    struct Watched {
        std::uint16_t thread_index = 0;
        int meter_slot = 0;
        // The last samples, oldest first, at most a sample window of them.
        vq_array<std::int32_t> recent;
    };
    mutable std::mutex m_lock;
    std::vector<Watched> m_threads;
    std::deque<Process_monitor_message> m_messages;
    std::array<std::uint64_t, point_count> m_bytes{};
    std::array<std::uint64_t, point_count> m_rate{};
    DWORD m_rateStamp = 0;
    bool m_bRateStarted = false;
};
