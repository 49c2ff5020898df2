#include "vqcore/item_lock.h"

#include "qvm_os/process_point.h"

#include <algorithm>

namespace {

constexpr const char* text_item_guard_end = "~qItem_lock_guard";

// Entered with the lock held and the condition not met; returns with the lock held and the
// condition met. A thread that was woken passes the wake-up on, so waiters wake one another.
template <class Condition>
bool wait_until(qConditional_variable& cv, qThread_lock_state* thread, const void* lock, Condition met) {
    bool waited = false;
    while (!met()) {
        if (thread)
            thread->waiting_on = lock;
        if (waited && cv.waiter_count() > 0)
            cv.wake_first();
        cv.wait(qConditional_variable::infinite);
        if (thread)
            thread->waiting_on = nullptr;
        waited = true;
    }
    return waited;
}

void begin_operation(qThread_lock_state* thread, const void* item) {
    if (!thread)
        return;
    thread->flags |= qThread_lock_state::lock_operation_running;
    thread->flags &= ~qThread_lock_state::lock_operation_bit1;
    thread->locking_item = item;
}

void end_release(qThread_lock_state* thread) {
    if (!thread)
        return;
    thread->flags &= ~(qThread_lock_state::lock_operation_running | qThread_lock_state::lock_operation_bit1);
    thread->flags |= qThread_lock_state::lock_released;
}

qThread_lock_state::Held_index* find_held(qThread_lock_state* thread, const tIndex_lock_record* index) {
    for (auto& h : thread->held_indexes)
        if (h.index == index)
            return &h;
    return nullptr;
}

qThread_lock_state::Held_index& held(qThread_lock_state* thread, const tIndex_lock_record* index) {
    if (auto* h = find_held(thread, index))
        return *h;
    thread->held_indexes.push_back({index, 0, 0});
    return thread->held_indexes.back();
}

void forget_if_unused(qThread_lock_state* thread, const tIndex_lock_record* index) {
    std::erase_if(thread->held_indexes,
                  [index](const auto& h) { return h.index == index && h.reads <= 0 && h.exclusive <= 0; });
}

} // namespace

int qThread_lock_state::read_holds(const tIndex_lock_record* index) const noexcept {
    for (const auto& h : held_indexes)
        if (h.index == index)
            return h.reads;
    return 0;
}

int qThread_lock_state::exclusive_holds(const tIndex_lock_record* index) const noexcept {
    for (const auto& h : held_indexes)
        if (h.index == index)
            return h.exclusive;
    return 0;
}

qItem_lock_guard::qItem_lock_guard(qThread_lock_state* thread, qItem_lock_record* item, std::uint32_t flags,
                                   Sync_long* item_refs)
    : m_pItem(item), m_pThread(thread), m_nFlags(flags), m_pItemRefs(item_refs) {
    if (!m_pItem)
        return;
    const int k = kind();
    if (k < 1 || k > 3) {
        m_nFlags &= ~kind_mask;
        return;
    }
    Process_point section(process_point_item_lock);
    begin_operation(m_pThread, m_pItem);
    qItem_lock_record& r = *m_pItem;
    r.cv.acquire();
    const bool owner = r.owner_thread && r.owner_thread == m_pThread;
    switch (k) {
    case 1: {
        bool waited = wait_until(r.cv, m_pThread, &r, [&] { return owner || !r.writer; });
        if (!owner) {
            ++r.readers;
            m_nCounted = 1;
        }
        if (waited && r.cv.waiter_count() > 0)
            r.cv.wake_first();
        break;
    }
    case 2:
        wait_until(r.cv, m_pThread, &r, [&] { return r.readers == 0 && !r.writer; });
        r.writer = 1;
        break;
    case 3:
        wait_until(r.cv, m_pThread, &r, [&] { return owner || r.kind3_count == 0; });
        ++r.kind3_count;
        break;
    }
    r.cv.release();
}

void qItem_lock_guard::release_kind() {
    qItem_lock_record& r = *m_pItem;
    Process_point section(process_point_item_lock);
    r.cv.acquire();
    bool wake = false;
    switch (kind()) {
    case 1:
        if (m_nCounted && r.readers > 0)
            --r.readers;
        wake = r.readers == 0;
        break;
    case 2:
        r.writer = 0;
        wake = true;
        break;
    case 3:
        if (r.kind3_count > 0)
            --r.kind3_count;
        wake = true;
        break;
    }
    if (wake)
        r.cv.signal(); // releases the lock
    else
        r.cv.release();
    m_nFlags &= ~kind_mask;
    m_nCounted = 0;
    end_release(m_pThread);
}

void qItem_lock_guard::unlock() {
    if (holds())
        release_kind();
    if (m_pThread) {
        m_pThread->last_operation = text_item_guard_end;
        m_pThread->locking_item = nullptr;
    }
}

qItem_lock_guard::~qItem_lock_guard() {
    if (m_pItemRefs)
        m_pItemRefs->decrement();
    m_pItemRefs = nullptr;
    unlock();
}

void qItem_lock_guard::prepare(qThread_lock_state* thread, std::uint32_t flags) {
    if (holds())
        release_kind();
    m_pItem = nullptr;
    m_pThread = thread;
    m_nFlags = flags;
    m_nCounted = 0;
}

tIndex_guard_base::tIndex_guard_base(qThread_lock_state* thread, tIndex_lock_record* index, int kind)
    : m_pIndex(index), m_pThread(thread) {
    acquire(kind);
}

void tIndex_guard_base::acquire(int kind) {
    if (!m_pIndex || !m_pThread)
        return;
    if (kind == 1)
        acquire_mode1();
    else if (kind == 2)
        acquire_mode2();
}

tIndex_guard_base::~tIndex_guard_base() {
    release();
}

void tIndex_guard_base::release() {
    if (m_nKind == 1)
        release_mode1();
    else if (m_nKind == 2)
        release_mode2();
}

void tIndex_guard_base::acquire_mode1() {
    if (m_nKind)
        return;
    Process_point section(process_point_item_lock);
    tIndex_lock_record& r = *m_pIndex;
    r.cv.acquire();
    bool waited = wait_until(r.cv, m_pThread, &r,
                             [&] { return !r.exclusive_holder || r.exclusive_holder == m_pThread; });
    ++r.readers;
    if (waited && r.cv.waiter_count() > 0)
        r.cv.wake_first();
    ++held(m_pThread, &r).reads;
    r.cv.release();
    m_nKind = 1;
}

void tIndex_guard_base::acquire_mode2() {
    if (m_nKind)
        return;
    Process_point section(process_point_item_lock);
    tIndex_lock_record& r = *m_pIndex;
    r.cv.acquire();
    wait_until(r.cv, m_pThread, &r, [&] {
        return (!r.exclusive_holder || r.exclusive_holder == m_pThread) &&
               r.readers == m_pThread->read_holds(&r);
    });
    r.exclusive_holder = m_pThread;
    ++held(m_pThread, &r).exclusive;
    r.cv.release();
    m_nKind = 2;
}

void tIndex_guard_base::release_mode1() {
    if (m_nKind != 1)
        return;
    Process_point section(process_point_item_lock);
    tIndex_lock_record& r = *m_pIndex;
    r.cv.acquire();
    if (r.readers > 0)
        --r.readers;
    if (auto* h = find_held(m_pThread, &r)) {
        --h->reads;
        forget_if_unused(m_pThread, &r);
    }
    m_nKind = 0;
    // Waking only when the readers reach zero would strand a thread that holds read locks itself and
    // waits for the exclusive hold: it is waiting for the count to fall to its own holds.
    if (r.readers == 0 || r.cv.waiter_count() > 0)
        r.cv.signal();
    else
        r.cv.release();
}

void tIndex_guard_base::release_mode2() {
    if (m_nKind != 2)
        return;
    Process_point section(process_point_item_lock);
    tIndex_lock_record& r = *m_pIndex;
    r.cv.acquire();
    m_nKind = 0;
    auto* h = find_held(m_pThread, &r);
    if (h && --h->exclusive > 0) {
        r.cv.release();
        return;
    }
    forget_if_unused(m_pThread, &r);
    r.exclusive_holder = nullptr;
    r.cv.signal();
}
