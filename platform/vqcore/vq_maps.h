#pragma once

#include <map>
#include <optional>

#include "vqcore/vq_string.h"

// Keyed lookups. Texts are keys by the process-wide collation, so a lookup agrees with text
// equality everywhere else.

class string_to_long_map {
public:
    void SetAt(const vq_string& key, long value) { m_map[key] = value; }
    // Answers false (value untouched) when the key is absent.
    bool Lookup(const vq_string& key, long& value) const;
    std::optional<long> find(const vq_string& key) const;
    bool RemoveKey(const vq_string& key) { return m_map.erase(key) != 0; }
    void RemoveAll() noexcept { m_map.clear(); }
    int GetCount() const noexcept { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const noexcept { return m_map.empty(); }
    auto begin() const noexcept { return m_map.begin(); }
    auto end() const noexcept { return m_map.end(); }

private:
    std::map<vq_string, long> m_map;
};

class long_to_long_map {
public:
    void SetAt(long key, long value) { m_map[key] = value; }
    bool Lookup(long key, long& value) const;
    std::optional<long> find(long key) const;
    bool RemoveKey(long key) { return m_map.erase(key) != 0; }
    void RemoveAll() noexcept { m_map.clear(); }
    int GetCount() const noexcept { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const noexcept { return m_map.empty(); }
    auto begin() const noexcept { return m_map.begin(); }
    auto end() const noexcept { return m_map.end(); }

private:
    std::map<long, long> m_map;
};

class long_to_string_map {
public:
    void SetAt(long key, const vq_string& value) { m_map[key] = value; }
    bool Lookup(long key, vq_string& value) const;
    // The empty text when absent.
    vq_string find(long key) const;
    bool RemoveKey(long key) { return m_map.erase(key) != 0; }
    void RemoveAll() noexcept { m_map.clear(); }
    int GetCount() const noexcept { return static_cast<int>(m_map.size()); }
    bool IsEmpty() const noexcept { return m_map.empty(); }
    auto begin() const noexcept { return m_map.begin(); }
    auto end() const noexcept { return m_map.end(); }

private:
    std::map<long, vq_string> m_map;
};
