// Items that are read only until they are checked out: before an item is changed, the guard the
// application installed is asked, and a change it refuses is not made.
#pragma once

class qItem;

namespace kernel {

// Answers whether the item may change now (it may check the item out first). Installed once at
// start-up; null lets every change through.
using Change_guard = bool (*)(qItem& item);
void set_change_guard(Change_guard guard) noexcept;
Change_guard get_change_guard() noexcept;
// The guard's answer for the item; true without a guard.
bool may_change(qItem& item);

} // namespace kernel
