#include "qvm_os/process_point.h"

#include "qvm_os/thread_heap.h"

#include <atomic>

namespace {

// Written by the owning thread, read by the profiler from any thread.
std::atomic<std::int32_t> g_current[qvm_max_threads];
std::int32_t g_rows[qvm_max_threads][Process_point::row_size];

std::uint16_t checked(std::uint16_t index) {
    return index < qvm_max_threads ? index : 0;
}

} // namespace

Process_point::Process_point(std::uint16_t thread_index, int point) : m_nThread(checked(thread_index)) {
    m_nSaved = g_current[m_nThread].load(std::memory_order_relaxed);
    std::int32_t value = (point >= 0 && point < row_size) ? g_rows[m_nThread][point] : point;
    g_current[m_nThread].store(value, std::memory_order_relaxed);
}

Process_point::Process_point(int point) : Process_point(thread_heap()->thread_index, point) {}

Process_point::~Process_point() {
    g_current[m_nThread].store(m_nSaved, std::memory_order_relaxed);
}

std::int32_t Process_point::in_section(std::uint16_t thread_index) {
    return g_current[checked(thread_index)].load(std::memory_order_relaxed);
}

std::int32_t* Process_point::redirection(std::uint16_t thread_index) {
    return g_rows[checked(thread_index)];
}

void Process_point::reset_thread(std::uint16_t thread_index) {
    thread_index = checked(thread_index);
    g_current[thread_index].store(0, std::memory_order_relaxed);
    for (int i = 0; i < row_size; ++i)
        g_rows[thread_index][i] = i;
}
