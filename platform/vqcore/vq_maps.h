#pragma once

#include <map>
#include <optional>

#include "vqcore/vq_string.h"

// Keyed lookups. Texts are keys by the process-wide collation, so a lookup agrees with text
// equality everywhere else.

namespace vqcore::detail {

// The members every keyed map shares; the named maps add their own `find`.
template <class Key, class Value> class keyed_map {
public:
    void SetAt(const Key& key, const Value& value) { m_map[key] = value; }
    // Answers false (value untouched) when the key is absent.
    bool Lookup(const Key& key, Value& value) const {
        const auto it = m_map.find(key);
        if (it == m_map.end())
            return false;
        value = it->second;
        return true;
    }
    bool RemoveKey(const Key& key) { return m_map.erase(key) != 0; }
    void RemoveAll() noexcept { m_map.clear(); }
    int GetCount() const noexcept { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const noexcept { return m_map.empty(); }
    auto begin() const noexcept { return m_map.begin(); }
    auto end() const noexcept { return m_map.end(); }

protected:
    const Value* lookup(const Key& key) const {
        const auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : &it->second;
    }

private:
    std::map<Key, Value> m_map;
};

} // namespace vqcore::detail

class string_to_long_map : public vqcore::detail::keyed_map<vq_string, long> {
public:
    std::optional<long> find(const vq_string& key) const {
        const long* v = lookup(key);
        return v ? std::optional<long>(*v) : std::nullopt;
    }
};

class long_to_long_map : public vqcore::detail::keyed_map<long, long> {
public:
    std::optional<long> find(long key) const {
        const long* v = lookup(key);
        return v ? std::optional<long>(*v) : std::nullopt;
    }
};

class long_to_string_map : public vqcore::detail::keyed_map<long, vq_string> {
public:
    // The empty text when absent.
    vq_string find(long key) const {
        const vq_string* v = lookup(key);
        return v ? *v : vq_string();
    }
};
