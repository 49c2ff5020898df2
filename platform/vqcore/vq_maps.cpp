#include "vqcore/vq_maps.h"

bool string_to_long_map::Lookup(const vq_string& key, long& value) const {
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    value = it->second;
    return true;
}

std::optional<long> string_to_long_map::find(const vq_string& key) const {
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return std::nullopt;
    return it->second;
}

bool long_to_long_map::Lookup(long key, long& value) const {
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    value = it->second;
    return true;
}

std::optional<long> long_to_long_map::find(long key) const {
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return std::nullopt;
    return it->second;
}

bool long_to_string_map::Lookup(long key, vq_string& value) const {
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    value = it->second;
    return true;
}

vq_string long_to_string_map::find(long key) const {
    const auto it = m_map.find(key);
    return it == m_map.end() ? vq_string() : it->second;
}
