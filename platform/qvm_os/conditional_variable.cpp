#include "qvm_os/conditional_variable.h"

#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"

#include <chrono>
#include <thread>

void qWaiter_record::set_event() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = true;
    m_cv.notify_one();
}

bool qWaiter_record::wait_event(std::uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeout_ms == qConditional_variable::infinite)
        m_cv.wait(lock, [this] { return m_bSignalled; });
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return m_bSignalled; }))
        return false;
    m_bSignalled = false;
    return true;
}

void qConditional_variable::acquire() {
    Process_point section(process_point_spin_lock);
    while (m_nLock.fetch_add(1, std::memory_order_acquire) + 1 != 0) {
        m_nLock.fetch_sub(1, std::memory_order_relaxed);
        std::this_thread::yield();
    }
}

void qConditional_variable::release() {
    m_nLock.fetch_sub(1, std::memory_order_release);
}

void qConditional_variable::add_waiter(qWaiter_record& waiter) {
    if (waiter.m_pListedIn)
        return;
    waiter.m_pPrev = m_pLast;
    waiter.m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = &waiter;
    else
        m_pFirst = &waiter;
    m_pLast = &waiter;
    waiter.m_pListedIn = this;
    ++m_nCount;
}

bool qConditional_variable::remove_waiter(qWaiter_record& waiter) {
    if (waiter.m_pListedIn != this)
        return false;
    if (waiter.m_pPrev)
        waiter.m_pPrev->m_pNext = waiter.m_pNext;
    else
        m_pFirst = waiter.m_pNext;
    if (waiter.m_pNext)
        waiter.m_pNext->m_pPrev = waiter.m_pPrev;
    else
        m_pLast = waiter.m_pPrev;
    waiter.m_pNext = waiter.m_pPrev = nullptr;
    waiter.m_pListedIn = nullptr;
    --m_nCount;
    return true;
}

qWaiter_record* qConditional_variable::take_first() {
    qWaiter_record* first = m_pFirst;
    if (first)
        remove_waiter(*first);
    return first;
}

bool qConditional_variable::wake_first() {
    qWaiter_record* first = take_first();
    if (!first)
        return false;
    first->set_event();
    return true;
}

void qConditional_variable::signal() {
    qWaiter_record* first = take_first();
    release();
    if (first)
        first->set_event();
}

std::uint32_t qConditional_variable::wait(std::uint32_t timeout_ms) {
    qWaiter_record& self = get_adapter();
    add_waiter(self);
    release();
    bool woken;
    {
        Process_point section(process_point_wait_event);
        woken = self.wait_event(timeout_ms);
    }
    acquire();
    if (remove_waiter(self))
        return wait_timeout;
    if (!woken) {
        // A waker took the record off the list and is about to set the event: consume it now, so
        // that it cannot end a later wait early.
        release();
        self.wait_event(infinite);
        acquire();
    }
    return wait_signalled;
}

qWaiter_record& qConditional_variable::get_adapter() {
    return thread_heap()->waiter;
}
