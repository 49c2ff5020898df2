#include "qvm_os/process_point.h"

#include "qvm_os/thread_heap.h"

#include <atomic>

namespace {

// Written by the owning thread, read by the profiler from any thread.
std::atomic<std::int32_t> g_current[qvm_max_threads];
std::int32_t g_rows[qvm_max_threads][Process_point::row_size];

// The watches alive, per thread and in all, and the count they wait on. A point change stores its value
// and then reads its thread's watch count, a watcher counts itself in and then reads the points, both
// sequentially consistent: either the changing thread sees the watch and moves the count, or the
// watcher sees the new point.
std::atomic<int> g_thread_watches[qvm_max_threads];
std::atomic<int> g_watches{0};
std::atomic<std::uint32_t> g_changes{0};

std::uint16_t checked(std::uint16_t index) {
    return index < qvm_max_threads ? index : 0;
}

} // namespace

Process_point::Process_point(std::uint16_t thread_index, int point) : m_nThread(checked(thread_index)) {
    m_nSaved = g_current[m_nThread].load(std::memory_order_relaxed);
    set_current(m_nThread, (point >= 0 && point < row_size) ? g_rows[m_nThread][point] : point);
}

Process_point::Process_point(int point) : Process_point(thread_heap()->thread_index, point) {}

Process_point::Process_point()
    : m_nThread(checked(thread_heap()->thread_index)),
      m_nSaved(g_current[m_nThread].load(std::memory_order_relaxed)) {}

Process_point::~Process_point() {
    set_current(m_nThread, m_nSaved);
}

void Process_point::set_current(std::uint16_t thread_index, std::int32_t value) {
    g_current[thread_index].store(value, std::memory_order_seq_cst);
    if (g_thread_watches[thread_index].load(std::memory_order_seq_cst) != 0)
        Process_point_watch::notify();
}

std::int32_t Process_point::in_section(std::uint16_t thread_index) {
    return g_current[checked(thread_index)].load(std::memory_order_seq_cst);
}

std::int32_t* Process_point::redirection(std::uint16_t thread_index) {
    return g_rows[checked(thread_index)];
}

void Process_point::reset_thread(std::uint16_t thread_index) {
    thread_index = checked(thread_index);
    for (int i = 0; i < row_size; ++i)
        g_rows[thread_index][i] = i;
    set_current(thread_index, 0);
}

Process_point_watch::Process_point_watch(std::vector<std::uint16_t> thread_indexes)
    : m_threads(std::move(thread_indexes)) {
    g_watches.fetch_add(1, std::memory_order_seq_cst);
    for (std::uint16_t& t : m_threads) {
        t = checked(t);
        g_thread_watches[t].fetch_add(1, std::memory_order_seq_cst);
    }
}

Process_point_watch::~Process_point_watch() {
    for (std::uint16_t t : m_threads)
        g_thread_watches[t].fetch_sub(1, std::memory_order_seq_cst);
    g_watches.fetch_sub(1, std::memory_order_seq_cst);
}

std::uint32_t Process_point_watch::change_count() {
    return g_changes.load(std::memory_order_seq_cst);
}

void Process_point_watch::wait_for_change(std::uint32_t seen) {
    g_changes.wait(seen, std::memory_order_seq_cst);
}

void Process_point_watch::notify() {
    if (g_watches.load(std::memory_order_seq_cst) == 0)
        return;
    g_changes.fetch_add(1, std::memory_order_seq_cst);
    g_changes.notify_all();
}
