// Items that are read only until they are checked out: before an item is changed, the guard the
// application installed is asked, and a change it refuses is not made.
#pragma once

#include <atomic>

class qItem;

namespace kernel {

// Answers whether the item may change now (it may check the item out first). Installed once at
// start-up; null lets every change through.
using Change_guard = bool (*)(qItem& item);
void set_change_guard(Change_guard guard) noexcept;

namespace detail {
// The guard installed; read in place by every journaled write (see get_change_guard).
extern std::atomic<Change_guard> g_change_guard;
} // namespace detail

// In place: the writes of a script's loop ask it on every turn, where a call cost more than the rest of
// the test.
[[gnu::always_inline]] inline Change_guard get_change_guard() noexcept {
    return detail::g_change_guard.load();
}
// The guard's answer for the item; true without a guard.
bool may_change(qItem& item);

} // namespace kernel
