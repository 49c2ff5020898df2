#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class qConditional_variable;

// A thread's waiter record: an auto-reset event and its links in one condition variable's list.
class qWaiter_record {
public:
    void set_event();
    // True when the event was set within the time-out (0xFFFFFFFF waits without one); resets it.
    bool wait_event(std::uint32_t timeout_ms);

private:
    friend class qConditional_variable;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled = false;
    qWaiter_record* m_pNext = nullptr;
    qWaiter_record* m_pPrev = nullptr;
    qConditional_variable* m_pListedIn = nullptr;
};

// A spin lock (free value -1) guarding a list of waiting threads. Waiters block on their own event;
// a waker takes one waiter off the list and sets its event. Callers keep their condition under the
// lock and test it again after every wake-up.
class qConditional_variable {
public:
    enum : std::uint32_t { wait_signalled = 0, wait_timeout = 258, infinite = 0xFFFFFFFFu };

    qConditional_variable() = default;
    qConditional_variable(const qConditional_variable&) = delete;
    qConditional_variable& operator=(const qConditional_variable&) = delete;

    void acquire(); // inside the spin-lock process point
    void release();
    std::int32_t lock_word() const noexcept { return m_nLock.load(std::memory_order_relaxed); }

    // The rest runs with the lock held.
    void add_waiter(qWaiter_record& waiter);
    bool remove_waiter(qWaiter_record& waiter); // true when it was in the list
    qWaiter_record* take_first();
    int waiter_count() const noexcept { return m_nCount; }
    bool is_listed(const qWaiter_record& waiter) const noexcept { return waiter.m_pListedIn == this; }
    // Takes the first waiter off and sets its event; the lock stays held.
    bool wake_first();
    // Takes the first waiter off, releases the lock, then sets the waiter's event.
    void signal();
    // Registers the calling thread's record, releases the lock, waits (wait process point), retakes
    // the lock and leaves the list. wait_signalled when woken, wait_timeout otherwise.
    std::uint32_t wait(std::uint32_t timeout_ms = infinite);

    // The calling thread's waiter record (kept in its thread heap record).
    static qWaiter_record& get_adapter();

    // A word guarded by the lock that owners of the variable use as they see fit.
    std::int32_t flag = 0;

private:
    std::atomic<std::int32_t> m_nLock{-1};
    qWaiter_record* m_pFirst = nullptr;
    qWaiter_record* m_pLast = nullptr;
    int m_nCount = 0;
};
