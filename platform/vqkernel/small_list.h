// An ordered list that keeps one element in place and more in a block of its own: most collections of
// an item and most lists of the collections an item is in hold one element, and these then cost no
// allocation beside their owner. Sixteen bytes, against a vector's twenty-four and its block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kernel {

template <class T> class Small_list {
public:
    Small_list() noexcept {}
    ~Small_list() {
        clear();
        if (!is_inline())
            ::operator delete(m_many);
    }
    Small_list(const Small_list&) = delete;
    Small_list& operator=(const Small_list&) = delete;

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    std::size_t capacity() const noexcept { return is_inline() ? 1 : m_cap; }

    T* data() noexcept { return is_inline() ? std::launder(reinterpret_cast<T*>(m_one)) : m_many; }
    const T* data() const noexcept {
        return is_inline() ? std::launder(reinterpret_cast<const T*>(m_one)) : m_many;
    }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + m_size; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + m_size; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }
    T& front() noexcept { return data()[0]; }

    // Room for `count` elements in all.
    void reserve(std::size_t count) {
        if (count > capacity())
            move_to(count);
    }

    // Inserts before `pos`; answers where the new element is.
    T* insert(const T* pos, T value) {
        const std::size_t at = static_cast<std::size_t>(pos - data());
        if (m_size == capacity()) {
            if (m_size == max_count())
                throw std::length_error("a list holds at most 2^32 - 1 elements");
            move_to(std::min(max_count(), capacity() * 2));
        }
        T* d = data();
        if (at == m_size) {
            ::new (static_cast<void*>(d + m_size)) T(std::move(value));
        } else {
            ::new (static_cast<void*>(d + m_size)) T(std::move(d[m_size - 1]));
            std::move_backward(d + at, d + m_size - 1, d + m_size);
            d[at] = std::move(value);
        }
        ++m_size;
        return d + at;
    }
    void push_back(T value) { insert(end(), std::move(value)); }

    T* erase(const T* pos) { return erase(pos, pos + 1); }
    T* erase(const T* first, const T* last) {
        T* d = data();
        const std::size_t a = static_cast<std::size_t>(first - d), b = static_cast<std::size_t>(last - d);
        if (a == b)
            return d + a;
        std::move(d + b, d + m_size, d + a);
        const std::size_t gone = b - a;
        for (std::size_t i = m_size - gone; i < m_size; ++i)
            d[i].~T();
        m_size -= static_cast<std::uint32_t>(gone);
        return d + a;
    }
    template <class Pred> void erase_if(Pred pred) {
        T* kept = std::remove_if(begin(), end(), pred);
        erase(kept, end());
    }
    void clear() noexcept {
        T* d = data();
        for (std::size_t i = m_size; i-- > 0;)
            d[i].~T();
        m_size = 0;
    }

private:
    static constexpr std::size_t max_count() noexcept { return std::numeric_limits<std::uint32_t>::max(); }
    bool is_inline() const noexcept { return m_cap == 0; }

    void move_to(std::size_t cap) {
        if (cap > max_count())
            throw std::length_error("a list holds at most 2^32 - 1 elements");
        T* fresh = static_cast<T*>(::operator new(cap * sizeof(T)));
        T* old = data();
        for (std::size_t i = 0; i < m_size; ++i) {
            ::new (static_cast<void*>(fresh + i)) T(std::move(old[i]));
            old[i].~T();
        }
        if (!is_inline())
            ::operator delete(m_many);
        m_many = fresh;
        m_cap = static_cast<std::uint32_t>(cap);
    }

    static_assert(sizeof(T) <= sizeof(T*) && alignof(T) <= alignof(T*),
                  "the element kept in place must fit a pointer's room");
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);
    union {
        alignas(T) unsigned char m_one[sizeof(T)];
        T* m_many;
    };
    std::uint32_t m_size = 0;
    std::uint32_t m_cap = 0; // 0: the one element in place
};

} // namespace kernel
