#pragma once

#include "qvm_os/memory_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vqcore::detail {

// Blocks of the calling thread's script-machine heap; header and elements in one block.
dynamic_array_header* dynamic_array_allocate(std::size_t capacity, std::size_t element_size);
void dynamic_array_free(dynamic_array_header* header) noexcept;

inline std::uint16_t reserve_of(std::size_t slots) noexcept {
    // The reserve field is 16 bits: a larger reserve is not recorded, so those slots stay unused
    // rather than being miscounted.
    return static_cast<std::uint16_t>(std::min<std::size_t>(slots, 0xFFFF));
}

} // namespace vqcore::detail

// The element of arrays of plain 32-bit words.
using Pod_word = std::uint32_t;

// The element maker of arrays of plain words: n words set to zero. Always 0.
inline int zero_words(std::uint32_t* words, int n) noexcept {
    if (words != nullptr && n > 0)
        std::memset(words, 0, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
    return 0;
}

// The clean-up of elements that need none.
inline void empty_cleanup(void*) noexcept {}

// A growable array held in one word: a pointer to a header followed by the elements, on the calling
// thread's script-machine heap. An array without storage points at the shared empty header of its
// growth class. Capacity grows in steps of 2 << growth class and never shrinks until the array is
// emptied. Slots that a resize or an insertion adds hold value-initialised elements (zero for plain
// words and records, empty for strings).
template <class T> class dynamic_array {
    static_assert(alignof(T) <= 8, "elements follow an 8-byte header");

public:
    explicit dynamic_array(std::uint8_t growth_class = 0) noexcept : m_pHeader(shared(growth_class)) {}
    // An array of `count` made elements in a block of exactly that size.
    dynamic_array(std::uint8_t growth_class, int count) : m_pHeader(shared(growth_class)) {
        if (count > 0)
            set_size(count);
    }
    dynamic_array(const dynamic_array& other) : m_pHeader(shared(other.growth_class())) { copy_from(other); }
    dynamic_array(dynamic_array&& other) noexcept : m_pHeader(other.m_pHeader) {
        other.m_pHeader = shared(growth_class());
    }
    // Resized to the other's count by the rules of set_size (a block with room enough is kept), then
    // each element takes a copy of the other's.
    dynamic_array& operator=(const dynamic_array& other) {
        if (this == &other)
            return *this;
        const int n = other.get_count();
        if (n == 0) {
            set_size(0);
            return *this;
        }
        if (!has_storage()) {
            copy_from(other);
            return *this;
        }
        set_size(n);
        std::copy_n(other.begin(), n, elements(m_pHeader));
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept {
        if (this != &other) {
            remove_all();
            std::uint8_t e = other.growth_class();
            m_pHeader = other.m_pHeader;
            other.m_pHeader = shared(e);
        }
        return *this;
    }
    ~dynamic_array() { remove_all(); }

    int get_count() const noexcept { return static_cast<int>(m_pHeader->count); }
    int get_reserve() const noexcept { return m_pHeader->reserve; }
    int get_capacity() const noexcept { return static_cast<int>(m_pHeader->count + m_pHeader->reserve); }
    std::uint8_t growth_class() const noexcept { return m_pHeader->exponent; }
    int growth_step() const noexcept { return 2 << growth_class(); }
    const dynamic_array_header* header() const noexcept { return m_pHeader; }
    bool has_storage() const noexcept { return get_capacity() != 0; }

    T* get_data() noexcept { return has_storage() ? elements(m_pHeader) : nullptr; }
    const T* get_data() const noexcept { return has_storage() ? elements(m_pHeader) : nullptr; }
    // Copies the element at i into out and answers out.
    T& get_at(T& out, int i) const {
        out = elements(m_pHeader)[i];
        return out;
    }
    T& operator[](int i) noexcept { return elements(m_pHeader)[i]; }
    const T& operator[](int i) const noexcept { return elements(m_pHeader)[i]; }
    T* begin() noexcept { return elements(m_pHeader); }
    T* end() noexcept { return elements(m_pHeader) + get_count(); }
    const T* begin() const noexcept { return elements(m_pHeader); }
    const T* end() const noexcept { return elements(m_pHeader) + get_count(); }

    // Sets the count; extra is the reserve taken when the array has no storage or becomes empty.
    void set_size(int n, int extra = 0);
    // Inserts at index (-1, any negative index or the count appends; past the count the array grows
    // to index + 1). Answers the index of the last element.
    int insert_at(const T& value, int index = -1);
    // Keeps an ascending array ascending; a value equal to elements goes in front of them.
    // Answers the index at which the value now stands.
    int insert_sorted(const T& value);
    // The first index whose element is not below key; the last index when all are below; -1 empty.
    template <class K> int lower_bound(const K& key) const;
    // The same ordered by an integer key of each element.
    template <class KeyOf> int insert_sorted_by_key(const T& value, KeyOf key_of);
    template <class KeyOf> int lower_bound_by_key(int key, KeyOf key_of) const;
    // Removes up to count elements from index; the block and its reserve stay as they are, so the
    // removed slots are taken again only once the array moves to a new block.
    void remove_at(int index, int count = 1);
    // Empties the array and gives its storage back.
    void remove_all() noexcept;

private:
    static constexpr bool plain = std::is_trivially_copyable_v<T>;

    static dynamic_array_header* shared(std::uint8_t e) noexcept {
        return const_cast<dynamic_array_header*>(&realloc_factors[e < realloc_factor_classes ? e : 0]);
    }
    static T* elements(dynamic_array_header* h) noexcept { return reinterpret_cast<T*>(h + 1); }
    static const T* elements(const dynamic_array_header* h) noexcept {
        return reinterpret_cast<const T*>(h + 1);
    }

    static dynamic_array_header* allocate(std::size_t capacity, std::uint8_t e) {
        dynamic_array_header* h = vqcore::detail::dynamic_array_allocate(capacity, sizeof(T));
        if (!h)
            throw std::bad_alloc();
        h->count = 0;
        h->reserve = 0;
        h->flags = dynamic_array_own_block;
        h->exponent = e;
        return h;
    }
    bool is_shared() const noexcept {
        auto p = reinterpret_cast<std::uintptr_t>(m_pHeader);
        auto first = reinterpret_cast<std::uintptr_t>(&realloc_factors[0]);
        return p >= first && p < first + sizeof(realloc_factors);
    }
    void release_block() noexcept {
        const std::uint8_t e = growth_class();
        if (!is_shared() && (m_pHeader->flags & dynamic_array_own_block))
            vqcore::detail::dynamic_array_free(m_pHeader);
        m_pHeader = shared(e);
    }
    static void relocate(T* dst, T* src, std::size_t n) noexcept {
        if constexpr (plain) {
            if (n)
                std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
                src[i].~T();
            }
        }
    }
    void copy_from(const dynamic_array& other) {
        int n = other.get_count();
        if (n == 0)
            return;
        dynamic_array_header* h = allocate(static_cast<std::size_t>(n), growth_class());
        try {
            std::uninitialized_copy_n(other.begin(), n, elements(h));
        } catch (...) {
            vqcore::detail::dynamic_array_free(h);
            throw;
        }
        h->count = static_cast<std::uint32_t>(n);
        m_pHeader = h;
    }

    dynamic_array_header* m_pHeader;
};

template <class T> void dynamic_array<T>::set_size(int n, int extra) {
    if (n < 0)
        return;
    if (extra < 0)
        extra = 0;
    dynamic_array_header* h = m_pHeader;
    const std::uint8_t e = h->exponent;
    const std::size_t count = h->count;
    const std::size_t capacity = count + h->reserve;
    const std::size_t want = static_cast<std::size_t>(n);

    if (want == 0) {
        // A block holding only spare room goes as well: size 0 keeps no storage beyond the reserve asked.
        if (capacity) {
            std::destroy_n(elements(h), count);
            release_block();
        }
        if (extra) {
            release_block();
            dynamic_array_header* fresh = allocate(static_cast<std::size_t>(extra), e);
            fresh->reserve = vqcore::detail::reserve_of(static_cast<std::size_t>(extra));
            m_pHeader = fresh;
        }
        return;
    }
    if (capacity == 0) {
        dynamic_array_header* fresh = allocate(want + static_cast<std::size_t>(extra), e);
        std::uninitialized_value_construct_n(elements(fresh), want);
        fresh->count = static_cast<std::uint32_t>(want);
        fresh->reserve = vqcore::detail::reserve_of(static_cast<std::size_t>(extra));
        m_pHeader = fresh;
        return;
    }
    if (want <= count) {
        std::destroy(elements(h) + want, elements(h) + count);
        h->reserve = vqcore::detail::reserve_of(h->reserve + count - want);
        h->count = static_cast<std::uint32_t>(want);
        return;
    }
    if (want <= capacity) {
        std::uninitialized_value_construct(elements(h) + count, elements(h) + want);
        h->reserve = static_cast<std::uint16_t>(capacity - want);
        h->count = static_cast<std::uint32_t>(want);
        return;
    }
    const std::size_t step = std::size_t(2) << e;
    const std::size_t grown = (want / step + 1) * step;
    dynamic_array_header* fresh = allocate(grown, e);
    relocate(elements(fresh), elements(h), count);
    try {
        std::uninitialized_value_construct(elements(fresh) + count, elements(fresh) + want);
    } catch (...) {
        relocate(elements(h), elements(fresh), count);
        vqcore::detail::dynamic_array_free(fresh);
        throw;
    }
    fresh->count = static_cast<std::uint32_t>(want);
    fresh->reserve = vqcore::detail::reserve_of(grown - want);
    h->count = 0;
    release_block();
    m_pHeader = fresh;
}

template <class T> int dynamic_array<T>::insert_at(const T& value, int index) {
    T copy(value); // the value may live in this very array
    const int c = get_count();
    if (index < 0 || index == c) {
        dynamic_array_header* h = m_pHeader;
        if (h->reserve) {
            ::new (static_cast<void*>(elements(h) + c)) T(std::move(copy));
            ++h->count;
            --h->reserve;
        } else {
            const std::size_t step = std::size_t(2) << h->exponent;
            const std::size_t want = static_cast<std::size_t>(c) + 1;
            const std::size_t grown = has_storage() ? (want / step + 1) * step : want;
            dynamic_array_header* fresh = allocate(grown, h->exponent);
            ::new (static_cast<void*>(elements(fresh) + c)) T(std::move(copy));
            relocate(elements(fresh), elements(h), static_cast<std::size_t>(c));
            fresh->count = static_cast<std::uint32_t>(want);
            fresh->reserve = vqcore::detail::reserve_of(grown - want);
            if (!is_shared())
                h->count = 0;
            release_block();
            m_pHeader = fresh;
        }
        return get_count() - 1;
    }
    if (index < c) {
        set_size(c + 1);
        T* data = elements(m_pHeader);
        std::move_backward(data + index, data + c, data + c + 1);
        data[index] = std::move(copy);
        return get_count() - 1;
    }
    set_size(index + 1);
    elements(m_pHeader)[index] = std::move(copy);
    return get_count() - 1;
}

template <class T> int dynamic_array<T>::insert_sorted(const T& value) {
    return insert_sorted_by_key(value, [](const T& v) -> const T& { return v; });
}

template <class T>
template <class KeyOf>
int dynamic_array<T>::insert_sorted_by_key(const T& value, KeyOf key_of) {
    const int c = get_count();
    if (c == 0) {
        insert_at(value, -1);
        return 0;
    }
    const T* e = elements(m_pHeader);
    const auto& key = key_of(value);
    if (c == 1) {
        if (key < key_of(e[0])) {
            insert_at(value, 0);
            return 0;
        }
        insert_at(value, -1);
        return 1;
    }
    int lo = 0, hi = c - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (!(key_of(e[mid]) < key))
            hi = mid;
        else
            lo = mid;
    }
    int pos = key_of(e[lo]) < key ? hi : lo;
    if (key_of(e[pos]) < key)
        ++pos;
    insert_at(value, pos);
    return pos;
}

template <class T> template <class K> int dynamic_array<T>::lower_bound(const K& key) const {
    return lower_bound_by_key(key, [](const T& v) -> const T& { return v; });
}

template <class T>
template <class KeyOf>
int dynamic_array<T>::lower_bound_by_key(int key, KeyOf key_of) const {
    const int c = get_count();
    if (c == 0)
        return -1;
    const T* e = elements(m_pHeader);
    int lo = 0, hi = c - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (key_of(e[mid]) < key)
            lo = mid;
        else
            hi = mid;
    }
    return !(key_of(e[lo]) < key) ? lo : hi;
}

template <class T> void dynamic_array<T>::remove_at(int index, int count) {
    const int c = get_count();
    if (index < 0 || index >= c || count < 1)
        return;
    if (static_cast<long long>(index) + count > c)
        count = c - index;
    T* data = elements(m_pHeader);
    std::move(data + index + count, data + c, data + index);
    std::destroy(data + c - count, data + c);
    m_pHeader->count = static_cast<std::uint32_t>(c - count);
}

template <class T> void dynamic_array<T>::remove_all() noexcept {
    if (is_shared())
        return;
    std::destroy_n(elements(m_pHeader), m_pHeader->count);
    m_pHeader->count = 0;
    release_block();
}
