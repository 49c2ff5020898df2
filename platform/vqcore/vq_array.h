// The core's growable array of pointers with a lower index bound: element i lives in slot
// i - lower bound. It grows by a step that the growth factor widens as it grows (the step becomes
// factor x the new size), and never owns what its elements point to.
//
// The owners use it as a sequence too: size, begin/end (plain pointers, so the standard algorithms
// apply), push_back (an insert at -1), clear (a size of 0, which frees the storage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

template <class T> class vq_array;

template <class T> class vq_array<T*> {
public:
    using value_type = T*;
    using iterator = T**;
    using const_iterator = T* const*;

    explicit vq_array(std::uint32_t step = 8, std::int32_t lower = 0, std::int32_t initial = 0,
                      std::uint8_t factor = 2)
        : m_growth(step & step_mask), m_factor(factor), m_lower(lower) {
        if (initial > 0)
            set_size(initial);
    }
    ~vq_array() { std::free(m_items); }
    vq_array(const vq_array& other)
        : m_growth(other.m_growth), m_factor(other.m_factor), m_lower(other.m_lower) {
        copy_from(other);
    }
    vq_array& operator=(const vq_array& other) {
        if (this != &other) {
            m_growth = other.m_growth;
            m_factor = other.m_factor;
            m_lower = other.m_lower;
            copy_from(other);
        }
        return *this;
    }
    vq_array(vq_array&& other) noexcept
        : m_items(std::exchange(other.m_items, nullptr)), m_count(std::exchange(other.m_count, 0)),
          m_growth(other.m_growth), m_factor(other.m_factor), m_capacity(std::exchange(other.m_capacity, 0)),
          m_lower(other.m_lower) {}
    vq_array& operator=(vq_array&& other) noexcept {
        if (this != &other) {
            std::free(m_items);
            m_items = std::exchange(other.m_items, nullptr);
            m_count = std::exchange(other.m_count, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_growth = other.m_growth;
            m_factor = other.m_factor;
            m_lower = other.m_lower;
        }
        return *this;
    }

    // n = 0 frees the storage; a size within the room zeroes the new slots; past it the array grows to
    // step x (n / step + 1) slots, the step first widened to factor x n. A smaller size only counts less.
    void set_size(std::int32_t n) {
        if (n <= 0) {
            remove_all();
            return;
        }
        if (m_items == nullptr) {
            const std::int32_t step = growth_step() > 0 ? growth_step() : 1;
            allocate(step * (n / step + 1), 0);
        } else if (n > m_count && n > m_capacity) {
            m_growth = (m_growth & ~step_mask) | ((static_cast<std::uint32_t>(m_factor) * n) & step_mask);
            const std::int32_t step = growth_step() > 0 ? growth_step() : 1;
            allocate(step * (n / step + 1), m_count);
        }
        if (n > m_count)
            std::memset(m_items + m_count, 0, sizeof(T*) * static_cast<std::size_t>(n - m_count));
        m_count = n;
    }
    // Inserts at the index (lower bound counted): an index before the first, at the end or -1 appends;
    // one past the end leaves zeroed slots between. Answers the index of the last element.
    std::int32_t insert_at(T* element, std::int32_t index) {
        const std::int32_t p = index - m_lower;
        if (index <= -1 || p < 0 || p == m_count) {
            set_size(m_count + 1);
            m_items[m_count - 1] = element;
        } else if (p < m_count) {
            set_size(m_count + 1);
            std::memmove(m_items + p + 1, m_items + p,
                         sizeof(T*) * static_cast<std::size_t>(m_count - 1 - p));
            m_items[p] = element;
        } else {
            set_size(p + 1);
            m_items[p] = element;
        }
        return m_lower + m_count - 1;
    }
    // Puts the element at the index, growing first when the index lies at or past the end.
    void set_at(T* element, std::int32_t index) {
        const std::int32_t p = index - m_lower;
        if (p < 0)
            return;
        if (p >= m_count)
            set_size(p + 1);
        m_items[p] = element;
    }
    // The element at the index (lower bound counted), null outside.
    T* get_at(std::int32_t index) const noexcept {
        const std::int32_t p = index - m_lower;
        return p >= 0 && p < m_count ? m_items[p] : nullptr;
    }
    // Takes out the element at the index (lower bound counted); the later ones move down by one.
    void remove_at(std::int32_t index) noexcept {
        const std::int32_t p = index - m_lower;
        if (p < 0 || p >= m_count)
            return;
        std::memmove(m_items + p, m_items + p + 1, sizeof(T*) * static_cast<std::size_t>(m_count - 1 - p));
        --m_count;
    }
    void remove_all() noexcept {
        std::free(m_items);
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    std::int32_t get_count() const noexcept { return m_count; }
    std::int32_t capacity() const noexcept { return m_capacity; }
    std::int32_t lower_bound() const noexcept { return m_lower; }
    std::int32_t growth_step() const noexcept { return static_cast<std::int32_t>(m_growth & step_mask); }

    // ---- as a sequence, from the first element
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_count); }
    bool empty() const noexcept { return m_count == 0; }
    iterator begin() noexcept { return m_items; }
    iterator end() noexcept { return m_items + m_count; }
    const_iterator begin() const noexcept { return m_items; }
    const_iterator end() const noexcept { return m_items + m_count; }
    T*& operator[](std::size_t i) noexcept { return m_items[i]; }
    T* operator[](std::size_t i) const noexcept { return m_items[i]; }
    T*& front() noexcept { return m_items[0]; }
    T*& back() noexcept { return m_items[m_count - 1]; }
    T* back() const noexcept { return m_items[m_count - 1]; }
    void push_back(T* element) { insert_at(element, -1); }
    void clear() noexcept { remove_all(); }
    // Keeps the elements the predicate refuses, in order.
    template <class Pred> void remove_if(Pred pred) {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < m_count; ++i)
            if (!pred(m_items[i]))
                m_items[kept++] = m_items[i];
        m_count = kept;
    }

    friend bool operator==(const vq_array& a, const vq_array& b) noexcept {
        return a.m_count == b.m_count &&
               (a.m_count == 0 || std::memcmp(a.m_items, b.m_items, sizeof(T*) * a.size()) == 0);
    }

private:
    static constexpr std::uint32_t step_mask = 0x00FFFFFF;

    void allocate(std::int32_t slots, std::int32_t keep) {
        auto* fresh = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<std::size_t>(slots)));
        if (fresh == nullptr)
            throw std::bad_alloc();
        if (keep > 0)
            std::memcpy(fresh, m_items, sizeof(T*) * static_cast<std::size_t>(keep));
        std::free(m_items);
        m_items = fresh;
        m_capacity = slots;
    }
    void copy_from(const vq_array& other) {
        remove_all();
        if (other.m_count > 0) {
            allocate(other.m_capacity, 0);
            std::memcpy(m_items, other.m_items, sizeof(T*) * other.size());
            m_count = other.m_count;
        }
    }

    T** m_items = nullptr;
    std::int32_t m_count = 0;
    std::uint32_t m_growth; // low 24 bits: the growth step; the high byte never changes
    std::uint8_t m_factor;
    std::int32_t m_capacity = 0;
    std::int32_t m_lower;
};
