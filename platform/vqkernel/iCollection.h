// Kernel objects that live on the calling thread's script-machine heap, and the kernel collection: an
// ordered array of records, kept in the order in which they were added.
#pragma once

#include "vqcore/dynamic_array.h"

#include <cstddef>
#include <cstdint>

namespace kernel {

// A kernel object: `new` takes its storage from the calling thread's heap, and the deleting destructor
// runs the object's destructor and gives the storage back to the thread heap (a block may be given back
// on any thread). Objects are made one at a time: arrays of them have no use here.
class iKernel_object {
public:
    iKernel_object() = default;
    iKernel_object(const iKernel_object&) = default;
    iKernel_object& operator=(const iKernel_object&) = default;
    virtual ~iKernel_object() = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    static void* operator new[](std::size_t) = delete;
    static void operator delete[](void*) = delete;
};

// A kernel collection of records of `T`, in the order in which they were added; its storage, like the
// collection itself, is on the thread heap.
template <class T> class iCollection : public iKernel_object {
public:
    iCollection() = default;

    std::int32_t get_elements_no() const noexcept { return m_elements.get_count(); }
    bool is_empty() const noexcept { return m_elements.get_count() == 0; }
    // The record at `index`; null outside the collection.
    const T* get_element(std::int32_t index) const noexcept {
        return index >= 0 && index < m_elements.get_count() ? &m_elements[index] : nullptr;
    }
    // The last record added; null when there is none.
    const T* get_last() const noexcept { return get_element(m_elements.get_count() - 1); }
    // Appends a record and answers its index.
    std::int32_t add_element(const T& record) { return m_elements.insert_at(record, -1); }
    // Empties the collection and gives its storage back.
    void remove_all() noexcept { m_elements.remove_all(); }

    const T* begin() const noexcept { return m_elements.begin(); }
    const T* end() const noexcept { return m_elements.end(); }

private:
    dynamic_array<T> m_elements;
};

} // namespace kernel
