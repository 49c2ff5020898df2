#pragma once

#include <cstdint>
#include <vector>

// Points a thread reports to the profiler while it waits or locks.
enum : int {
    process_point_index_position = 11,
    process_point_wait_event = 12,
    process_point_spin_lock = 13,
    process_point_item_lock = 14,
    process_point_modal_dialog = 37, // a script waits on a modal dialog or property sheet
};

// A scoped section: the thread's current point becomes the row entry of the requested point, and the
// point that was current before comes back when the section ends, so sections nest.
class Process_point {
public:
    static constexpr int row_size = 40;

    Process_point(std::uint16_t thread_index, int point);
    explicit Process_point(int point); // the calling thread
    // Enters no point: keeps the calling thread's current one and puts it back when it ends, whatever
    // was entered and left meanwhile.
    Process_point();
    ~Process_point();
    Process_point(const Process_point&) = delete;
    Process_point& operator=(const Process_point&) = delete;

    // The current point of a thread index.
    static std::int32_t in_section(std::uint16_t thread_index);
    // The thread index's row of row_size point values (entry n is what entering point n stores).
    static std::int32_t* redirection(std::uint16_t thread_index);
    // Puts a thread index's current point to 0 and its row to the identity; done for every new thread.
    static void reset_thread(std::uint16_t thread_index);

private:
    static void set_current(std::uint16_t thread_index, std::int32_t value);

    std::uint16_t m_nThread;
    std::int32_t m_nSaved;
};

// Lets a sampler sleep while none of the threads it samples enters or leaves a point. While a watch on
// a thread exists, every change of that thread's point moves the change count on; a sampler takes the
// count, checks that what it samples is steady, and then waits for the count to move. A change made
// between taking the count and waiting moves it too, so no change is missed. Threads nobody watches
// change points at full speed.
class Process_point_watch {
public:
    explicit Process_point_watch(std::vector<std::uint16_t> thread_indexes);
    ~Process_point_watch();
    Process_point_watch(const Process_point_watch&) = delete;
    Process_point_watch& operator=(const Process_point_watch&) = delete;

    static std::uint32_t change_count();
    // Returns once the change count differs from `seen`.
    static void wait_for_change(std::uint32_t seen);
    // Moves the count on without a point change (a watcher is asked to stop, or something else it
    // samples changed); nothing while nobody watches.
    static void notify();

private:
    std::vector<std::uint16_t> m_threads;
};
