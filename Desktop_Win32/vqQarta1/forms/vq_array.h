// A growable array of plain 32-bit values with the shell's growth rule: the first storage holds
// (n / g + 1) x g elements for a grow-by count g, and growing past the capacity makes the grow-by count
// factor x n, so that each reallocation for n elements holds about 2n. Added elements are zero.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

template <class T> class vq_array {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4, "vq_array holds plain 32-bit values");

public:
    explicit vq_array(std::int64_t grow_by = 8, std::int32_t factor = 1, std::uint8_t flags = 0) noexcept
        : m_nGrowBy(grow_by), m_nFactor(factor), m_nFlags(flags) {}
    vq_array(const vq_array&) = delete;
    vq_array& operator=(const vq_array&) = delete;
    // The storage moves with the array; the one moved from is left empty.
    vq_array(vq_array&& other) noexcept
        : m_pData(other.m_pData), m_nSize(other.m_nSize), m_nGrowBy(other.m_nGrowBy),
          m_nFactor(other.m_nFactor), m_nFlags(other.m_nFlags), m_nCapacity(other.m_nCapacity) {
        other.m_pData = nullptr;
        other.m_nSize = 0;
        other.m_nCapacity = 0;
    }
    vq_array& operator=(vq_array&& other) noexcept {
        if (this != &other) {
            remove_all();
            m_pData = other.m_pData;
            m_nSize = other.m_nSize;
            m_nGrowBy = other.m_nGrowBy;
            m_nFactor = other.m_nFactor;
            m_nFlags = other.m_nFlags;
            m_nCapacity = other.m_nCapacity;
            other.m_pData = nullptr;
            other.m_nSize = 0;
            other.m_nCapacity = 0;
        }
        return *this;
    }
    ~vq_array() { remove_all(); }

    // Grows with zeroed elements or shrinks, keeping the storage; 0 frees it. A size that cannot be
    // held throws std::length_error, a failed allocation std::bad_alloc; the array is then unchanged.
    void set_size(std::int32_t n);
    void remove_all() noexcept {
        std::free(m_pData);
        m_pData = nullptr;
        m_nSize = 0;
        m_nCapacity = 0;
    }

    std::int32_t get_size() const noexcept { return m_nSize; }
    std::int32_t get_capacity() const noexcept { return m_nCapacity; }
    // The grow-by count is kept in full; the flags beside it are the owner's and never touched.
    std::int64_t get_grow_by() const noexcept { return m_nGrowBy; }
    std::uint8_t get_flags() const noexcept { return m_nFlags; }
    std::int32_t get_factor() const noexcept { return m_nFactor; }
    T* get_data() noexcept { return m_pData; }
    const T* get_data() const noexcept { return m_pData; }
    const T* begin() const noexcept { return m_pData; }
    const T* end() const noexcept { return m_pData + m_nSize; }
    T& operator[](std::int32_t i) noexcept { return m_pData[i]; }
    const T& operator[](std::int32_t i) const noexcept { return m_pData[i]; }

private:
    // (n / g + 1) x g in 64 bits; a grow-by count below 1 counts as 1.
    static std::int64_t capacity_for(std::int64_t n, std::int64_t g) noexcept {
        if (g < 1)
            g = 1;
        return (n / g + 1) * g;
    }
    void reallocate(std::int64_t capacity);

    T* m_pData = nullptr;
    std::int32_t m_nSize = 0;
    std::int64_t m_nGrowBy;
    std::int32_t m_nFactor;
    std::uint8_t m_nFlags;
    std::int32_t m_nCapacity = 0;
};

template <class T> void vq_array<T>::reallocate(std::int64_t capacity) {
    if (capacity > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::uint64_t>(capacity) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::length_error("vq_array::set_size - too many elements");
    T* p = static_cast<T*>(std::malloc(static_cast<std::size_t>(capacity) * sizeof(T)));
    if (p == nullptr)
        throw std::bad_alloc();
    if (m_nSize > 0)
        std::memcpy(p, m_pData, static_cast<std::size_t>(m_nSize) * sizeof(T));
    std::free(m_pData);
    m_pData = p;
    m_nCapacity = static_cast<std::int32_t>(capacity);
}

template <class T> void vq_array<T>::set_size(std::int32_t n) {
    if (n < 0)
        throw std::length_error("vq_array::set_size - negative size");
    if (n == 0) {
        remove_all();
        return;
    }
    if (m_pData == nullptr) {
        m_nSize = 0;
        reallocate(capacity_for(n, m_nGrowBy));
    } else if (n > m_nCapacity) {
        // A zero or negative factor would give a grow-by count of 0; one element per element grown
        // is the least that still grows.
        const std::int64_t factor = m_nFactor < 1 ? 1 : m_nFactor;
        const std::int64_t grow_by = factor * static_cast<std::int64_t>(n);
        reallocate(capacity_for(n, grow_by));
        m_nGrowBy = grow_by;
    }
    if (n > m_nSize)
        std::memset(m_pData + m_nSize, 0, static_cast<std::size_t>(n - m_nSize) * sizeof(T));
    m_nSize = n;
}
