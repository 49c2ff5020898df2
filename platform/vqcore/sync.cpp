#include "vqcore/sync.h"

#include "qvm_os/process_point.h"

#include <sched.h>

void spin_lock_acquire(Sync_long& lock) noexcept {
    for (;;) {
        if (sync_exchange_add(lock, 1) + 1 == 0)
            return;
        sync_decrement(lock);
        sched_yield();
    }
}

void spin_lock_acquire_profiled(Sync_long& lock) noexcept {
    Process_point section(process_point_spin_lock);
    spin_lock_acquire(lock);
}

namespace {
thread_local const Sync_guard* t_current_guard = nullptr;
}

Sync_guard::Sync_guard(const char* operation, const char* lock_name) noexcept
    : m_pOperation(operation), m_pLockName(lock_name), m_pOuter(t_current_guard) {
    t_current_guard = this;
}

Sync_guard::~Sync_guard() {
    t_current_guard = m_pOuter;
}

const Sync_guard* Sync_guard::current() noexcept {
    return t_current_guard;
}
