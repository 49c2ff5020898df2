#include "vqkernel/change_guard.h"

#include <atomic>

namespace kernel {

namespace {
std::atomic<Change_guard> g_guard{nullptr};
} // namespace

void set_change_guard(Change_guard guard) noexcept {
    g_guard.store(guard);
}

Change_guard get_change_guard() noexcept {
    return g_guard.load();
}

bool may_change(qItem& item) {
    const Change_guard guard = g_guard.load(std::memory_order_relaxed);
    return guard == nullptr || guard(item);
}

} // namespace kernel
