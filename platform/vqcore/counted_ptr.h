#pragma once

#include "vqcore/h_ptr.h"
#include "vqcore/sync.h"

// Calls the object's own choice of what happens once its count reached zero.
inline void release_last_reference(h_target* object) {
    object->last_reference_removed();
}

namespace vqcore::detail {

// A pointer over an object's own reference count: the new object's count goes up before the old one's
// goes down, so assigning the held object again never reaches zero on the way. `Release` decides what
// happens at zero.
template <class T, void (*Release)(T*)> class basic_counted_ptr {
public:
    basic_counted_ptr() noexcept = default;
    explicit basic_counted_ptr(T* object) { *this = object; }
    basic_counted_ptr(const basic_counted_ptr& other) { *this = other.m_pObject; }
    ~basic_counted_ptr() { reset(); }

    basic_counted_ptr& operator=(T* object) {
        if (object)
            object->m_refs.increment();
        T* old = m_pObject;
        m_pObject = object;
        drop(old);
        return *this;
    }
    basic_counted_ptr& operator=(const basic_counted_ptr& other) { return *this = other.m_pObject; }
    void reset() {
        T* old = m_pObject;
        m_pObject = nullptr;
        drop(old);
    }
    T* get() const noexcept { return m_pObject; }
    T* operator->() const noexcept { return m_pObject; }
    explicit operator bool() const noexcept { return m_pObject != nullptr; }

private:
    static void drop(T* old) {
        if (old && old->m_refs.decrement_and_test())
            Release(old);
    }
    T* m_pObject = nullptr;
};

template <class T> void call_last_reference_removed(T* object) {
    release_last_reference(object);
}
template <class T> void delete_object(T* object) {
    delete object;
}

} // namespace vqcore::detail

// At zero the object's last_reference_removed runs.
template <class T = h_target>
class ipointer : public vqcore::detail::basic_counted_ptr<T, vqcore::detail::call_last_reference_removed<T>> {
    using base = vqcore::detail::basic_counted_ptr<T, vqcore::detail::call_last_reference_removed<T>>;

public:
    using base::base;
    using base::operator=;
    void assign_from(const ipointer& other) { *this = other.get(); }
};

// At zero the object is deleted (through its virtual destructor).
template <class T = h_target>
using counted_ptr = vqcore::detail::basic_counted_ptr<T, vqcore::detail::delete_object<T>>;

class tIndex_position;

// The positions registered with one index node, under the list's spin lock.
struct Observer_list {
    Spin_lock lock;
    tIndex_position* first = nullptr;
    tIndex_position* last = nullptr;

    // Links the position at the head, under the lock.
    static void add(Observer_list& list, tIndex_position& position);
    // The same, for a caller that holds the lock.
    static void link(Observer_list& list, tIndex_position& position) noexcept;
    // The caller holds the lock.
    static void unlink(Observer_list& list, tIndex_position& position);
    // Unlinks the position under the lock when it is linked here; false when it was not.
    static bool remove(Observer_list& list, tIndex_position& position);
    static bool contains(const Observer_list& list, const tIndex_position& position);
};

// An index node that registered positions point into; the index walks `observers` (under its lock)
// to move the positions when entries move.
struct Observable {
    Observer_list observers;

    // Leaves the position unlinked (and registering) when it was linked here.
    void remove_observer(tIndex_position& position);
};

// What the data-set worker left on a registered position: entries inserted beside the position's
// entry, or the entry taken away. Shared and counted: a reader holds it while it reads it.
class Index_change_record : public h_target {
public:
    enum : std::uint8_t { inserted_before = 0x1, inserted_after = 0x2, taken_away = 0x4 };
    enum : int { state_pending = 0, state_complete = 1 };
    int state = state_pending; // complete once the change may be shown
    std::uint8_t flags = 0;
};

// A position in a kernel data index: the entry, the node holding it, its links in that node's
// observer list and a counted reference to the index. A registering position is linked in its node's
// list whenever it has a node; a passive one never is.
class tIndex_position {
public:
    explicit tIndex_position(bool registering = true) noexcept : m_bRegistering(registering) {}
    tIndex_position(const tIndex_position& other) : m_bRegistering(other.m_bRegistering) { *this = other; }
    ~tIndex_position();
    tIndex_position& operator=(const tIndex_position& other);

    void set_target(Observable* node);
    void set_entry(void* entry) noexcept { m_pEntry = entry; }
    void set_index(h_target* index) { m_index = index; }
    // Leaves the node's observer list (unless passive) and forgets node and entry.
    void clear();

    void* entry() const noexcept { return m_pEntry; }
    Observable* node() const noexcept { return m_pNode; }
    h_target* index() const noexcept { return m_index.get(); }
    bool is_registering() const noexcept { return m_bRegistering; }
    tIndex_position* next_observer() const noexcept { return m_pNext; }
    tIndex_position* prev_observer() const noexcept { return m_pPrev; }
    // The change the worker left here; it goes along when the position is copied and goes with clear.
    Index_change_record* change_record() const noexcept { return m_change.get(); }
    void set_change_record(Index_change_record* record) { m_change = record; }

private:
    friend struct Observer_list;
    friend struct Observable;
    friend struct tIndex_position_access; // the data index re-homes positions under its leaf locks

    void* m_pEntry = nullptr;
    Observable* m_pNode = nullptr;
    tIndex_position* m_pPrev = nullptr;
    tIndex_position* m_pNext = nullptr;
    ipointer<h_target> m_index;
    ipointer<Index_change_record> m_change;
    bool m_bRegistering;
};

// The kernel's observer pointers: its generic ones and those of the data sets are the same positions.
using Observer_ptr = tIndex_position;
using Data_observer_ptr = tIndex_position;
using Data_observer_list = Observer_list;
using Data_observable = Observable;
// The positions of a data window's rows and the lists they are linked in.
using Index_observer_ptr = tIndex_position;
using Window_observer_list = Observer_list;
