// The core's hashed map whose buckets are binary trees: a key's hash picks its bucket (|hash| modulo the
// bucket count, fixed at construction), and inside a bucket the nodes are ordered by hash, then by the
// key. Whole-number and pointer keys hash as their value taken as a signed 32-bit number and order as
// unsigned numbers. Text keys (vq_string) hash their characters from both ends (see text_hash) and are
// equal when they have the same length and the process-wide collation gives 0; otherwise the
// collation orders them, and texts it holds equal order by length. Values are plain pointers: the map
// never owns them.
//
// The bucket array is built by init_hash_table; a map without one ignores set_at and finds nothing.
#pragma once

#include "vqcore/string_collate.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

template <class K, class V> class vq_map_binary_tree;

// The hash of a text key: h = h x 729 + 27 x c[i] + c[length - 1 - i] for i below (length + 1) / 2,
// the characters taken as signed bytes, in 32-bit arithmetic that wraps; 0 for the empty text.
inline std::int32_t text_hash(const vq_string& key) noexcept {
    const int length = key.GetLength();
    const char* c = key.c_str();
    std::uint32_t h = 0;
    for (int i = 0; i < (length + 1) / 2; ++i)
        h = h * 729u +
            27u * static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c[i]))) +
            static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<signed char>(c[length - 1 - i])));
    return static_cast<std::int32_t>(h);
}

template <class K, class V> class vq_map_binary_tree<K, V*> {
    static_assert(std::is_integral_v<K> || std::is_pointer_v<K> || std::is_same_v<K, vq_string>,
                  "whole-number, pointer or text keys");
    using Key_arg = std::conditional_t<std::is_same_v<K, vq_string>, const K&, K>;

public:
    explicit vq_map_binary_tree(std::int32_t buckets = 7) noexcept
        : m_bucket_count(buckets > 0 ? buckets : 1) {}
    vq_map_binary_tree(const vq_map_binary_tree&) = delete;
    vq_map_binary_tree& operator=(const vq_map_binary_tree&) = delete;
    vq_map_binary_tree(vq_map_binary_tree&& other) noexcept { swap(other); }
    vq_map_binary_tree& operator=(vq_map_binary_tree&& other) noexcept {
        swap(other);
        return *this;
    }

    static std::int32_t hash_of(Key_arg key) noexcept {
        if constexpr (std::is_same_v<K, vq_string>)
            return text_hash(key);
        else if constexpr (std::is_pointer_v<K>)
            return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(key));
        else
            return static_cast<std::int32_t>(key);
    }
    std::int32_t bucket_of(Key_arg key) const noexcept {
        const std::int64_t h = hash_of(key);
        return static_cast<std::int32_t>((h < 0 ? -h : h) % m_bucket_count);
    }

    void init_hash_table() {
        if (!m_buckets)
            m_buckets = std::make_unique<Bucket[]>(static_cast<std::size_t>(m_bucket_count));
    }
    bool has_buckets() const noexcept { return m_buckets != nullptr; }
    std::int32_t bucket_count() const noexcept { return m_bucket_count; }

    // Inserts, or replaces the node of an equal key: the new key and value stand for it, the size stays.
    void set_at(Key_arg key, V* value) {
        if (!m_buckets)
            return;
        Bucket& bucket = m_buckets[bucket_of(key)];
        Node_key node{hash_of(key), key};
        if (const auto it = bucket.find(node); it != bucket.end()) {
            auto replaced = bucket.extract(it);
            replaced.key() = std::move(node);
            replaced.mapped() = value;
            bucket.insert(std::move(replaced));
            return;
        }
        bucket.emplace(std::move(node), value);
        ++m_size;
    }
    bool lookup(Key_arg key, V*& value) const {
        if (!m_buckets)
            return false;
        const Bucket& b = m_buckets[bucket_of(key)];
        const auto it = b.find(Node_key{hash_of(key), key});
        if (it == b.end())
            return false;
        value = it->second;
        return true;
    }
    V* find(Key_arg key) const {
        V* value = nullptr;
        return lookup(key, value) ? value : nullptr;
    }
    bool remove_key(Key_arg key) {
        if (!m_buckets || m_buckets[bucket_of(key)].erase(Node_key{hash_of(key), key}) == 0)
            return false;
        --m_size;
        return true;
    }
    // Empties every bucket; the bucket array stays.
    void remove_all() noexcept {
        for (std::int32_t i = 0; m_buckets && i < m_bucket_count; ++i)
            m_buckets[i].clear();
        m_size = 0;
    }
    std::int32_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    // Every key and value, bucket by bucket.
    template <class Fn> void for_each(Fn fn) const {
        for (std::int32_t i = 0; m_buckets && i < m_bucket_count; ++i)
            for (const auto& [k, v] : m_buckets[i])
                fn(k.key, v);
    }
    void swap(vq_map_binary_tree& other) noexcept {
        std::swap(m_bucket_count, other.m_bucket_count);
        std::swap(m_buckets, other.m_buckets);
        std::swap(m_size, other.m_size);
    }

private:
    struct Node_key {
        std::int32_t hash;
        K key;
    };
    struct Node_less {
        bool operator()(const Node_key& a, const Node_key& b) const noexcept {
            if (a.hash != b.hash)
                return a.hash < b.hash;
            if constexpr (std::is_same_v<K, vq_string>) {
                // Equal: the same length and a collation of 0. Texts the collation holds equal that
                // differ in length stay two keys, ordered by length.
                if (const int c = string_collate_fun(a.key.c_str(), b.key.c_str()); c != 0)
                    return c < 0;
                return a.key.GetLength() < b.key.GetLength();
            } else if constexpr (std::is_pointer_v<K>)
                return reinterpret_cast<std::uintptr_t>(a.key) < reinterpret_cast<std::uintptr_t>(b.key);
            else
                return static_cast<std::make_unsigned_t<K>>(a.key) <
                       static_cast<std::make_unsigned_t<K>>(b.key);
        }
    };
    using Bucket = std::map<Node_key, V*, Node_less>;

    std::int32_t m_bucket_count = 7;
    std::unique_ptr<Bucket[]> m_buckets;
    std::int32_t m_size = 0;
};

// The signed instance: a tree of (key, value) pairs of signed 32-bit numbers, ordered by key, then by
// value. A key may hold several values; an equal pair is held once.
template <> class vq_map_binary_tree<std::int32_t, std::int32_t> {
public:
    struct Node {
        std::int32_t key;
        std::int32_t value;
    };
    // 1 when the first node is greater, -1 when it is smaller, 0 when both are equal.
    static int compare(const Node& a, const Node& b) noexcept {
        if (a.key != b.key)
            return a.key > b.key ? 1 : -1;
        if (a.value != b.value)
            return a.value > b.value ? 1 : -1;
        return 0;
    }

    vq_map_binary_tree() = default;

    // False when the pair is held already.
    bool insert(std::int32_t key, std::int32_t value) { return m_nodes.insert(Node{key, value}).second; }
    bool contains(std::int32_t key, std::int32_t value) const { return m_nodes.count(Node{key, value}) != 0; }
    // The smallest value of the key.
    bool lookup(std::int32_t key, std::int32_t& value) const {
        const auto it = m_nodes.lower_bound(Node{key, INT32_MIN});
        if (it == m_nodes.end() || it->key != key)
            return false;
        value = it->value;
        return true;
    }
    bool remove(std::int32_t key, std::int32_t value) { return m_nodes.erase(Node{key, value}) != 0; }
    void remove_all() noexcept { m_nodes.clear(); }
    std::int32_t size() const noexcept { return static_cast<std::int32_t>(m_nodes.size()); }
    bool empty() const noexcept { return m_nodes.empty(); }
    // Every pair in order.
    template <class Fn> void for_each(Fn fn) const {
        for (const Node& n : m_nodes)
            fn(n.key, n.value);
    }

private:
    struct Node_less {
        bool operator()(const Node& a, const Node& b) const noexcept { return compare(a, b) < 0; }
    };
    std::set<Node, Node_less> m_nodes;
};
