// The library's drawing statistics: it counts what it draws and tells the program's hook, which may
// note when the picture last changed. The program installs its own statistics at start-up.
#pragma once

#include <atomic>
#include <cstdint>

struct Draw_stats {
    Draw_stats() = default;
    Draw_stats(const Draw_stats&) = delete;
    Draw_stats& operator=(const Draw_stats&) = delete;
    virtual ~Draw_stats() = default;

    // Called by the library each time it has drawn (the counter already raised).
    virtual void drawn() {}
    // Starts counting afresh: answers the count up to now.
    virtual std::uint32_t reset() {
        const std::uint32_t old = drawing_counter.exchange(0);
        counter_at_reset = old;
        return old;
    }

    std::atomic<std::uint32_t> drawing_counter{0};
    std::atomic<std::uint32_t> counter_at_reset{0};
    std::atomic<std::uint32_t> spare{0};
    std::atomic<std::uint32_t> last_change_tick{0};
};

// The statistics the library reports to, or null.
inline std::atomic<Draw_stats*> draw_stats{nullptr};

// What the library's drawing calls once it has drawn.
inline void count_drawing() {
    if (Draw_stats* stats = draw_stats.load()) {
        ++stats->drawing_counter;
        stats->drawn();
    }
}
