#pragma once

#include "vqcore/list_links.h"

#include <atomic>
#include <cstdint>

// A 32-bit counter changed only by atomic read-modify-write operations, apart from the plain get and
// set. Used as reference count, ticket counter and spin-lock word.
class Sync_long {
public:
    constexpr Sync_long() noexcept = default;
    constexpr explicit Sync_long(std::int32_t value) noexcept : m_nValue(value) {}
    // Copies carry the value; the copy is a counter of its own.
    Sync_long(const Sync_long& other) noexcept : m_nValue(other.get()) {}
    Sync_long& operator=(const Sync_long& other) noexcept {
        set(other.get());
        return *this;
    }

    Sync_long& increment() noexcept {
        m_nValue.fetch_add(1);
        return *this;
    }
    void inc_ref(int) noexcept { m_nValue.fetch_add(1); }
    Sync_long& decrement() noexcept {
        m_nValue.fetch_sub(1);
        return *this;
    }
    bool decrement_and_test() noexcept { return m_nValue.fetch_sub(1) == 1; }
    std::int32_t post_increment() noexcept { return m_nValue.fetch_add(1); }
    std::int32_t exchange_add(std::int32_t amount) noexcept { return m_nValue.fetch_add(amount); }

    std::int32_t get() const noexcept { return m_nValue.load(std::memory_order_relaxed); }
    void set(std::int32_t value) noexcept { m_nValue.store(value, std::memory_order_relaxed); }
    bool is_one() const noexcept { return get() == 1; }

private:
    std::atomic<std::int32_t> m_nValue{0};
};
static_assert(sizeof(Sync_long) == 4);

inline Sync_long& sync_increment(Sync_long& counter) noexcept {
    return counter.increment();
}
inline Sync_long& sync_decrement(Sync_long& counter) noexcept {
    return counter.decrement();
}
inline bool sync_decrement_and_test(Sync_long& counter) noexcept {
    return counter.decrement_and_test();
}
inline std::int32_t sync_exchange_add(Sync_long& counter, std::int32_t amount) noexcept {
    return counter.exchange_add(amount);
}

// The 8-bit sibling (reference count of an assistance message).
class Sync_byte {
public:
    constexpr Sync_byte() noexcept = default;
    constexpr explicit Sync_byte(std::uint8_t value) noexcept : m_nValue(value) {}

    bool decrement_and_test() noexcept { return static_cast<std::uint8_t>(m_nValue.fetch_sub(1) - 1) == 0; }
    std::uint8_t get() const noexcept { return m_nValue.load(std::memory_order_relaxed); }
    void set(std::uint8_t value) noexcept { m_nValue.store(value, std::memory_order_relaxed); }

private:
    std::atomic<std::uint8_t> m_nValue{0};
};

inline bool sync_byte_decrement_and_test(Sync_byte& counter) noexcept {
    return counter.decrement_and_test();
}

// Spin lock on one word: free at -1, held at 0. Not re-entrant, no owner, no fairness; the critical
// sections it guards are short and never wait for anything else.
inline constexpr std::int32_t spin_lock_free = -1;

inline void spin_lock_init(Sync_long& lock) noexcept {
    lock.set(spin_lock_free);
}
void spin_lock_acquire(Sync_long& lock) noexcept;
// spin_lock_acquire inside the spin-lock process point of the calling thread.
void spin_lock_acquire_profiled(Sync_long& lock) noexcept;
inline void spin_lock_release(Sync_long& lock) noexcept {
    sync_decrement(lock);
}

// A spin lock word that starts free.
class Spin_lock : public Sync_long {
public:
    constexpr Spin_lock() noexcept : Sync_long(spin_lock_free) {}
};

class Sync_list_lock_guard {
public:
    explicit Sync_list_lock_guard(Sync_long& lock) noexcept : m_pLock(&lock) {
        spin_lock_acquire_profiled(lock);
        m_bHolding = true;
    }
    ~Sync_list_lock_guard() { unlock(); }
    Sync_list_lock_guard(const Sync_list_lock_guard&) = delete;
    Sync_list_lock_guard& operator=(const Sync_list_lock_guard&) = delete;

    void unlock() noexcept {
        if (m_bHolding)
            spin_lock_release(*m_pLock);
        m_bHolding = false;
    }

private:
    Sync_long* m_pLock;
    bool m_bHolding = false;
};

// Keeps an owner word it does not interpret; a null lock guards nothing.
class Cache_lock_guard {
public:
    Cache_lock_guard(void* owner, Sync_long* lock) noexcept : m_pOwner(owner), m_pLock(lock) {
        if (m_pLock)
            spin_lock_acquire_profiled(*m_pLock);
    }
    ~Cache_lock_guard() {
        if (m_pLock)
            spin_lock_release(*m_pLock);
    }
    Cache_lock_guard(const Cache_lock_guard&) = delete;
    Cache_lock_guard& operator=(const Cache_lock_guard&) = delete;

    void* owner() const noexcept { return m_pOwner; }

private:
    void* m_pOwner;
    Sync_long* m_pLock;
};

// Lock tracing: names the lock the calling thread is entering, for diagnostics; it locks nothing.
class Sync_guard {
public:
    Sync_guard(const char* operation, const char* lock_name) noexcept;
    ~Sync_guard();
    Sync_guard(const Sync_guard&) = delete;
    Sync_guard& operator=(const Sync_guard&) = delete;

    // The innermost traced lock of the calling thread (null outside any).
    static const Sync_guard* current() noexcept;
    const char* operation() const noexcept { return m_pOperation; }
    const char* lock_name() const noexcept { return m_pLockName; }

private:
    const char* m_pOperation;
    const char* m_pLockName;
    const Sync_guard* m_pOuter;
};

// Elements of a Sync_list carry their links.
struct Sync_list_node {
    Sync_list_node* next = nullptr;
    Sync_list_node* prev = nullptr;
};

// A two-way list shared between threads, serialised by its spin lock (free at -1; a thread waits for
// it inside its spin-lock process point). The elements carry `next` and `prev` themselves and belong
// to whoever made them: the list only links them.
template <class Node = Sync_list_node> class Sync_list {
public:
    void push_back(Node* node) noexcept {
        Sync_list_lock_guard guard(m_lock);
        vqcore::detail::link_back(m_pHead, m_pTail, node);
    }
    // Puts the chain that starts at `first`, linked through `next`, at the head of the list and
    // answers `first`. The first element's `prev` stays as it is: one to be listed has none.
    Node* push_front(Node* first) noexcept {
        Node* last = first;
        Sync_list_lock_guard guard(m_lock);
        while (last->next != nullptr)
            last = last->next;
        if (m_pHead != nullptr)
            m_pHead->prev = last;
        last->next = m_pHead;
        m_pHead = first;
        if (m_pTail == nullptr)
            m_pTail = last;
        return first;
    }
    // Unlinks the element (its links are cleared) and answers it; one that is not listed leaves the
    // list as it is.
    Node* remove(Node* node) noexcept {
        Sync_list_lock_guard guard(m_lock);
        vqcore::detail::unlink(m_pHead, m_pTail, node);
        return node;
    }
    Node* head() const noexcept { return m_pHead; }
    Node* tail() const noexcept { return m_pTail; }
    Sync_long& lock() noexcept { return m_lock; }

private:
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Spin_lock m_lock;
};
