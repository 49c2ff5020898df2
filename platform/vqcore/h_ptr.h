#pragma once

#include "vqcore/memory_cache.h"
#include "vqcore/sync.h"

#include <cstdint>

class h_entry;

// Base of the kernel's reference-counted objects: a back-link to the handle record that h_ptr
// pointers reach it through, a word of the family's own, and the reference count.
class h_target {
public:
    h_target() = default;
    h_target(const h_target&) : h_target() {}
    h_target& operator=(const h_target&) { return *this; }
    // Handles that still point here answer null from now on.
    virtual ~h_target();
    // Called once when the count drops to zero; the object decides whether to delete itself.
    virtual void last_reference_removed();

    // The handle record of this object, or null. Most families keep it in m_nLink; one whose objects
    // seldom have a record (the kernel's items) overrides the three, keeps its records apart and uses
    // m_nLink as a word of its own, which it leaves 0 when it goes.
    virtual h_entry* handle_record() const noexcept;
    virtual void keep_handle_record(h_entry* entry);
    virtual void forget_handle_record() noexcept;

    std::uint32_t m_nWord = 0;
    Sync_long m_refs;

protected:
    // The back-link (an h_entry) of a family that keeps it in line.
    std::uintptr_t m_nLink = 0;
};

// The handle record: the target (null once the target is gone) and the number of h_ptr holding it.
class h_entry {
public:
    explicit h_entry(h_target* target) noexcept : m_pTarget(target) {}
    ~h_entry() { m_pTarget = nullptr; }

    // Taken from the process-wide h_entry cache; null once the cache is gone.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    h_target* m_pTarget;
    Sync_long m_refs;
};

// A handle to an h_target through its h_entry; it may also hold a tagged value (one of the two low
// bits set), which is not an entry and is never touched as one.
class h_ptr {
public:
    h_ptr() noexcept = default;
    explicit h_ptr(h_target* target) { assign(target); }
    h_ptr(const h_ptr& other) noexcept;
    h_ptr& operator=(const h_ptr& other) noexcept;
    h_ptr& operator=(h_target* target);
    ~h_ptr() { release(); }

    static h_ptr from_tag(std::uintptr_t tagged) noexcept;

    // The target; null when empty, tagged or the target is gone.
    h_target* get() const noexcept;
    h_entry* entry() const noexcept { return is_entry() ? reinterpret_cast<h_entry*>(m_nValue) : nullptr; }
    bool is_tagged() const noexcept { return (m_nValue & 3u) != 0; }
    std::uintptr_t raw() const noexcept { return m_nValue; }

    void release() noexcept;

private:
    bool is_entry() const noexcept { return m_nValue && !(m_nValue & 3u); }
    void assign(h_target* target);

    std::uintptr_t m_nValue = 0;
};

void h_ptr_release(h_ptr& p) noexcept;

// The process-wide pool the handle records come from.
using h_entry_cache = Memory_cache<"h_entry", sizeof(h_entry)>;
