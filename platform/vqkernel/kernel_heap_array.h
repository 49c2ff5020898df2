// The kernel's growable arrays on the C heap: data, count, a growth word whose low 24 bits are the
// growth step (the high 8 bits belong to whoever owns the array), a growth factor and the capacity.
// New elements are made by the element kind's maker, removed ones cleaned by its destroyer.
#pragma once

#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

template <class T> class Kernel_heap_array {
public:
    static constexpr std::uint32_t step_mask = 0x00FFFFFFu;

    // The step and the factor are at least 1.
    explicit Kernel_heap_array(std::uint32_t step = 1, std::int32_t factor = 1) noexcept
        : m_growth(clamp_step(step)), m_factor(factor >= 1 ? factor : 1) {}
    Kernel_heap_array(const Kernel_heap_array&) = delete;
    Kernel_heap_array& operator=(const Kernel_heap_array&) = delete;
    ~Kernel_heap_array() { set_size(0); }

    // 1. n = 0: the elements go, the data is freed, count and capacity are 0.
    // 2. No data yet: a block of (n / step + 1) x step, n elements made.
    // 3. Growing within the capacity: the new elements are made in place.
    // 4. Growing past the capacity: the step becomes factor x n, the block (n / step + 1) x step,
    //    the old elements move over and the new ones are made.
    // 5. Shrinking: the elements n and above go.
    // False, and nothing changed, for a negative size or one the heap cannot hold.
    bool set_size(std::int32_t n) {
        if (n < 0)
            return false;
        if (n == 0) {
            destroy(0, m_count);
            std::free(m_data);
            m_data = nullptr;
            m_count = m_capacity = 0;
            return true;
        }
        if (m_data == nullptr) {
            const std::int64_t capacity = capacity_for(n, step());
            T* data = allocate(capacity);
            if (data == nullptr)
                return false;
            m_data = data;
            m_capacity = static_cast<std::int32_t>(capacity);
            make(0, n);
            m_count = n;
            return true;
        }
        if (n <= m_count) {
            destroy(n, m_count);
            m_count = n;
            return true;
        }
        if (n <= m_capacity) {
            make(m_count, n);
            m_count = n;
            return true;
        }
        // The step is kept in 24 bits; one that would be 0 there would make no block at all.
        const std::uint32_t grown_step = clamp_step(
            static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t(m_factor) * n, step_mask)));
        const std::int64_t capacity = capacity_for(n, grown_step);
        T* data = allocate(capacity);
        if (data == nullptr)
            return false;
        for (std::int32_t i = 0; i < m_count; ++i) {
            ::new (static_cast<void*>(data + i)) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        std::free(m_data);
        m_data = data;
        m_capacity = static_cast<std::int32_t>(capacity);
        m_growth = (m_growth & ~step_mask) | grown_step;
        make(m_count, n);
        m_count = n;
        return true;
    }

    std::int32_t get_count() const noexcept { return m_count; }
    std::int32_t get_capacity() const noexcept { return m_capacity; }
    std::uint32_t step() const noexcept { return m_growth & step_mask; }
    std::uint32_t growth_word() const noexcept { return m_growth; }
    // The owner's high byte of the growth word; the step stays.
    void set_owner_bits(std::uint8_t bits) noexcept {
        m_growth = (m_growth & step_mask) | (std::uint32_t(bits) << 24);
    }
    std::int32_t factor() const noexcept { return m_factor; }
    T* get_data() noexcept { return m_data; }
    const T* get_data() const noexcept { return m_data; }
    T& operator[](std::int32_t i) noexcept { return m_data[i]; }
    const T& operator[](std::int32_t i) const noexcept { return m_data[i]; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_count; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_count; }

private:
    static std::uint32_t clamp_step(std::uint32_t step) noexcept {
        step &= step_mask;
        return step >= 1 ? step : 1;
    }
    static std::int64_t capacity_for(std::int32_t n, std::uint32_t step) noexcept {
        return (std::int64_t(n) / step + 1) * step;
    }
    static T* allocate(std::int64_t capacity) noexcept {
        if (capacity > std::numeric_limits<std::int32_t>::max() ||
            static_cast<std::uint64_t>(capacity) > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return nullptr;
        return static_cast<T*>(std::malloc(static_cast<std::size_t>(capacity) * sizeof(T)));
    }
    void make(std::int32_t from, std::int32_t to) noexcept {
        for (std::int32_t i = from; i < to; ++i)
            ::new (static_cast<void*>(m_data + i)) T();
    }
    void destroy(std::int32_t from, std::int32_t to) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (std::int32_t i = from; i < to; ++i)
                m_data[i].~T();
    }

    T* m_data = nullptr;
    std::int32_t m_count = 0;
    std::uint32_t m_growth = 1;
    std::int32_t m_factor = 1;
    std::int32_t m_capacity = 0;
};

// Plain pointers, made null.
class Pointer_array : public Kernel_heap_array<void*> {
public:
    using Kernel_heap_array::Kernel_heap_array;
};

// One archive of a project as the repository loading lists it: the repository's name and the date
// its archive carries. A new record has an empty name and the null date.
struct CLoadRepositoryStruct {
    vq_string name;
    vq_date date;
};

class CLoadRepositoryStruct_array : public Kernel_heap_array<CLoadRepositoryStruct> {
public:
    using Kernel_heap_array::Kernel_heap_array;
};
