#pragma once

#include "qvm_os/conditional_variable.h"
#include "vqcore/sync.h"

#include <cstdint>
#include <vector>

struct tIndex_lock_record;

// The lock fields of a kernel thread (embedded in the kernel's thread object).
struct qThread_lock_state {
    enum : std::uint32_t {
        lock_operation_running = 0x1,
        lock_operation_bit1 = 0x2,
        lock_released = 0x8,
    };
    struct Held_index {
        const tIndex_lock_record* index;
        int reads;     // shared holds of this thread
        int exclusive; // exclusive holds of this thread
    };

    std::uint32_t flags = 0;
    const void* waiting_on = nullptr;   // the lock this thread waits on
    const void* locking_item = nullptr; // the item being locked
    const char* last_operation = nullptr;
    // Every index this thread holds; kept complete, so that a thread holding the only shared holds
    // of an index can always take it exclusively.
    std::vector<Held_index> held_indexes;

    int read_holds(const tIndex_lock_record* index) const noexcept;
    int exclusive_holds(const tIndex_lock_record* index) const noexcept;
};

// The lock fields of a kernel item (embedded in the kernel's item).
struct qItem_lock_record {
    qConditional_variable cv;
    qThread_lock_state* owner_thread = nullptr; // the kernel thread that owns the item
    std::uint16_t readers = 0;
    std::uint8_t writer = 0;
    std::uint8_t kind3_count = 0;
};

// The lock fields of a kernel data index (embedded in the kernel's index).
struct tIndex_lock_record {
    qThread_lock_state* exclusive_holder = nullptr;
    std::int32_t readers = 0;
    qConditional_variable cv;
};

// Holds one of three lock kinds on an item: 1 shared (re-entrant for the owning kernel thread),
// 2 exclusive, 3 (one holder at a time, re-entrant for the owner). The kind is taken from bits 24-27
// of the flags. Waiting threads block on their own event.
class qItem_lock_guard {
public:
    enum : std::uint32_t { kind_shift = 24, kind_mask = 0x0F000000u };

    qItem_lock_guard() noexcept = default;
    // item_refs: a reference to the item that the caller hands to the guard; dropped when it ends.
    qItem_lock_guard(qThread_lock_state* thread, qItem_lock_record* item, std::uint32_t flags,
                     Sync_long* item_refs = nullptr);
    ~qItem_lock_guard();
    qItem_lock_guard(const qItem_lock_guard&) = delete;
    qItem_lock_guard& operator=(const qItem_lock_guard&) = delete;

    // Releases what is held and becomes a guard that holds nothing, for the given thread and flags.
    void prepare(qThread_lock_state* thread, std::uint32_t flags);
    void unlock();
    int kind() const noexcept { return static_cast<int>((m_nFlags & kind_mask) >> kind_shift); }
    bool holds() const noexcept { return m_pItem && kind() != 0; }

private:
    void release_kind();

    qItem_lock_record* m_pItem = nullptr;
    qThread_lock_state* m_pThread = nullptr;
    std::uint32_t m_nFlags = 0;
    std::uint32_t m_nCounted = 0; // the shared hold was counted (the thread did not own the item)
    Sync_long* m_pItemRefs = nullptr;
};

// Shared (1) or exclusive (2) hold of a data index.
class tIndex_guard_base {
public:
    tIndex_guard_base(qThread_lock_state* thread, tIndex_lock_record* index, int kind);
    ~tIndex_guard_base();
    tIndex_guard_base(const tIndex_guard_base&) = delete;
    tIndex_guard_base& operator=(const tIndex_guard_base&) = delete;

    // Takes the hold of the kind (1 shared, 2 exclusive) and records it; nothing while one is held.
    void acquire(int kind);
    void acquire_mode1();
    void acquire_mode2();
    void release_mode1();
    void release_mode2();
    // Releases the kind held.
    void release();
    int kind() const noexcept { return m_nKind; }

private:
    tIndex_lock_record* m_pIndex;
    qThread_lock_state* m_pThread;
    int m_nKind = 0;
};

template <class Entry> class tIndex_guard : public tIndex_guard_base {
public:
    using tIndex_guard_base::tIndex_guard_base;
};
