#include "vqkernel/change_guard.h"

namespace kernel {

namespace detail {
std::atomic<Change_guard> g_change_guard{nullptr};
} // namespace detail

void set_change_guard(Change_guard guard) noexcept {
    detail::g_change_guard.store(guard);
}

bool may_change(qItem& item) {
    const Change_guard guard = detail::g_change_guard.load(std::memory_order_relaxed);
    return guard == nullptr || guard(item);
}

} // namespace kernel
